/*
 * Plays a script of pointer actions, one JSON object per line, as if a user had made them. Load
 * reads the text and Parse checks it into lines that start either at a time or when a named trace
 * event appears. OnTraceLine only notes the matching line and the time under a mutex; OnFrameStart
 * collects those notes, moves due actions from waiting_ to running_ and lets Step advance each by
 * one frame. Step emits into the input queue, so the script has to run before the input system for
 * its events to count in the same frame.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"

namespace engine {
namespace {
InputScript::TargetResolver& Resolver() {
    static InputScript::TargetResolver r;
    return r;
}
const ClassState resetResolver{[] { Resolver() = nullptr; }};

// Set while the script performs its actions on this thread: what they trace (a warning about a
// missing target, say) was caused by the script itself and must not set off its own lines, or two
// such lines would double each other every frame.
thread_local bool performing = false;

bool ReadPoint(const nlohmann::json& j, Vector2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = Vector2(j[0].get<float>(), j[1].get<float>());
    return true;
}

std::function<Vector2()>& ScreenSize() {
    static std::function<Vector2()> size;
    return size;
}
const ClassState resetScreenSize{[] { ScreenSize() = nullptr; }};

// Script positions are fractions of the screen: with the fallback size of 1280 by 720, (0.5, 0.25)
// becomes (640, 180). The size is asked for on each call, so a resize takes effect in mid-action.
Vector2 ToPixels(Vector2 p) {
    Vector2 size = ScreenSize() ? ScreenSize()() : Vector2(1280, 720);
    return Vector2(p.x * size.x, p.y * size.y);
}

void Emit(PointerEvent::Kind kind, Vector2 pixels, int touch) {
    PointerEvent e;
    e.kind = kind;
    e.position = pixels;
    e.touchId = touch;
    Input::QueueEvent(e, InputSource::Scripted);
}
}  // namespace

InputScript::InputScript() {
    // Events the script queues at a frame's start must be applied in that same frame.
    if (Runtime::Exists()) Runtime::Current().RequireSystem<InputSystem>();
}

InputScript::~InputScript() {
    if (observer_) Trace::RemoveObserver(observer_);
}

void InputScript::SetTargetResolver(TargetResolver resolver) { Resolver() = std::move(resolver); }

void InputScript::SetScreenSize(std::function<Vector2()> size) { ScreenSize() = std::move(size); }

bool InputScript::Load(const std::string& path, std::string* error) {
    auto refuse = [&](const std::string& why) {
        if (error) *error = "cannot read input script '" + path + "'" + why;
        return false;
    };
    std::error_code ec;
    // Opening a directory as a stream succeeds on some platforms, so it is refused explicitly
    // here.
    if (std::filesystem::is_directory(path, ec)) return refuse(" (it is a directory)");
    // Devices and pipes are read too (a script may come from another program), so the limit is
    // enforced while reading rather than from the file's size.
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse("");
    std::string text;
    char buffer[1 << 16];
    // The last read usually comes up short and sets the fail state, yet gcount still tells how
    // many bytes arrived: a file of 70000 bytes comes as 65536 and then 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (text.size() + static_cast<std::size_t>(in.gcount()) > kMaxFileSize)
            return refuse(" (larger than " + std::to_string(kMaxFileSize >> 20) + " MB)");
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return refuse("");
    return Parse(text, path, error);
}

// Reads every line into a local list first, so a script with an error leaves the lines loaded
// before untouched. On success it replaces them and drops the actions still waiting or running.
bool InputScript::Parse(const std::string& text, const std::string& name, std::string* error) {
    std::vector<Line> parsed;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = name + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        if (raw.find_first_not_of(" \t\r") == std::string::npos) continue;
        nlohmann::json j = nlohmann::json::parse(raw, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
        Line line;
        line.number = number;
        if (j.contains("at")) {
            if (!j["at"].is_number() || j["at"].get<double>() < 0) return fail("\"at\" must be a time in seconds");
            line.at = j["at"].get<double>();
        }
        if (j.contains("on")) {
            if (!j["on"].is_string() || j["on"].get<std::string>().empty()) return fail("\"on\" must name an event");
            line.on = j["on"].get<std::string>();
        }
        // The two sides are equal when both or neither are given; "at" alone compares true with
        // false and passes.
        if (line.at.has_value() == !line.on.empty()) return fail("give exactly one of \"at\" and \"on\"");
        if (j.contains("delay")) {
            if (!j["delay"].is_number() || j["delay"].get<double>() < 0) return fail("\"delay\" must be seconds");
            line.delay = j["delay"].get<double>();
        }
        if (j.contains("times")) {
            if (!j["times"].is_number_integer() || j["times"].get<int>() < 1) return fail("\"times\" must be a count");
            line.times = j["times"].get<int>();
        }
        if (j.contains("skip")) {
            if (line.on.empty()) return fail("\"skip\" counts events: it needs \"on\"");
            if (!j["skip"].is_number_integer() || j["skip"].get<int>() < 0) return fail("\"skip\" must be a count");
            line.skip = j["skip"].get<int>();
        }
        Action& a = line.action;
        if (!j.contains("do") || !j["do"].is_string()) return fail("missing \"do\"");
        a.verb = j["do"].get<std::string>();
        if (a.verb != "tap" && a.verb != "down" && a.verb != "up" && a.verb != "move" && a.verb != "drag")
            return fail("unknown action \"" + a.verb + "\"");
        if (j.contains("touch")) {
            if (!j["touch"].is_number_integer()) return fail("\"touch\" must be a finger id");
            a.touch = j["touch"].get<int>();
        }
        if (a.verb == "drag") {
            if (!j.contains("from") || !ReadPoint(j["from"], a.from) || !j.contains("to") || !ReadPoint(j["to"], a.to))
                return fail("a drag needs \"from\" and \"to\" as [x, y]");
            if (j.contains("duration")) {
                if (!j["duration"].is_number() || j["duration"].get<double>() < 0) return fail("bad \"duration\"");
                a.duration = j["duration"].get<double>();
            }
        } else if (j.contains("target")) {
            if (!j["target"].is_string()) return fail("\"target\" must be an object name");
            a.target = j["target"].get<std::string>();
        } else {
            if (!j.contains("x") || !j.contains("y") || !j["x"].is_number() || !j["y"].is_number())
                return fail("needs \"x\" and \"y\" (0..1) or a \"target\"");
            a.point = Vector2(j["x"].get<float>(), j["y"].get<float>());
        }
        parsed.push_back(std::move(line));
    }
    lines_ = std::move(parsed);
    // The counts run parallel to lines_, and the entries in waiting_, running_ and triggers_ hold
    // indices into it, so none may survive the exchange.
    firedCount_.assign(lines_.size(), 0);
    skippedCount_.assign(lines_.size(), 0);
    waiting_ = {};
    running_.clear();
    triggeredPending_ = 0;
    {
        std::lock_guard lock(triggersMutex_);
        triggers_.clear();
    }
    timed_.clear();
    nextTimed_ = 0;
    bool anyOn = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].at)
            timed_.push_back(i);
        else
            anyOn = true;
    }
    // The sort is stable, so lines with the same time begin in file order. OnFrameStart walks this
    // list once with nextTimed_ and relies on it being ascending.
    std::stable_sort(timed_.begin(), timed_.end(),
                     [this](std::size_t a, std::size_t b) { return *lines_[a].at < *lines_[b].at; });
    if (anyOn && !observer_) {
        observer_ = Trace::AddObserver([this](const nlohmann::json& line) {
            if (performing) return;
            if (line.contains("event") && line["event"].is_string())
                OnTraceLine(line["event"].get<std::string>());
            else if (line.contains("type") && line["type"].is_string())
                OnTraceLine(line["type"].get<std::string>());
        });
    }
    return true;
}

void InputScript::OnTraceLine(const std::string& key) {
    // Timed lines have an empty on, so an empty key would match all of them.
    if (key.empty()) return;
    // The time is noted here because a delay counts from the event, not from the frame that picks
    // it up.
    const double real = Time::realtimeSinceStartupAsDouble();
    std::lock_guard lock(triggersMutex_);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].on == key) triggers_.emplace_back(i, real);
    }
}

// Gives a position in pixels: a fixed point is scaled, while a resolver's answer is used as it is.
// Targets are looked up again on every call, so the release of a tap follows an object that moves.
std::optional<Vector2> InputScript::Resolve(const Action& a, const std::optional<Vector2>& point) {
    if (point) return ToPixels(*point);
    if (!a.target.empty()) {
        if (Resolver()) {
            if (auto p = Resolver()(a.target)) return p;
        }
        Debug::LogWarning("input script: no target named '" + a.target + "' on screen");
    }
    return std::nullopt;
}

// when is the planned start, and Step measures a drag from it even if the frame comes later.
// triggeredPending_ goes up here and comes down in OnFrameStart once the action is complete.
void InputScript::Begin(std::size_t line, double when, bool triggered) {
    Running r;
    r.line = line;
    r.start = when;
    r.order = begun_++;
    r.triggered = triggered;
    if (triggered) ++triggeredPending_;
    waiting_.push(r);
}

// Advances one action by a frame; true once it is complete.
bool InputScript::Step(Running& r, double now) {
    const Action& a = lines_[r.line].action;
    if (a.verb == "drag") {
        // A drag started at 2.0 with a duration of 0.5 is at t = 0.5 when now is 2.25. A duration
        // of 0 gives 1, which avoids the division.
        double t = a.duration > 0 ? (now - r.start) / a.duration : 1.0;
        if (t > 1) t = 1;
        Vector2 p = Vector2::Lerp(a.from, a.to, static_cast<float>(t));
        // The first frame presses at from whatever t is, so even a drag of no duration takes two
        // frames.
        if (!r.began) {
            r.began = true;
            Emit(PointerEvent::Kind::Down, ToPixels(a.from), a.touch);
            return false;
        }
        if (t < 1) {
            Emit(PointerEvent::Kind::Move, ToPixels(p), a.touch);
            return false;
        }
        // Frames seldom land exactly on the end time, so the last move goes to a.to itself before
        // the release.
        Emit(PointerEvent::Kind::Move, ToPixels(a.to), a.touch);
        Emit(PointerEvent::Kind::Up, ToPixels(a.to), a.touch);
        return true;
    }
    auto where = Resolve(a, a.point);
    if (!where) return true;
    if (a.verb == "tap") {
        // Down on one frame, up on the next: the game sees a press and a release.
        if (!r.began) {
            r.began = true;
            Emit(PointerEvent::Kind::Down, *where, a.touch);
            return false;
        }
        Emit(PointerEvent::Kind::Up, *where, a.touch);
        return true;
    }
    Emit(a.verb == "down" ? PointerEvent::Kind::Down : a.verb == "up" ? PointerEvent::Kind::Up : PointerEvent::Kind::Move,
         *where, a.touch);
    return true;
}

void InputScript::OnFrameStart() {
    const double now = Time::realtimeSinceStartupAsDouble();
    // The slack lets a start count as reached when rounding leaves the clock a hair short:
    // 0.9999999995 is due for 1.0.
    auto due = [now](double start) { return now + 1e-9 >= start; };
    for (; nextTimed_ < timed_.size() && due(*lines_[timed_[nextTimed_]].at); ++nextTimed_) {
        Begin(timed_[nextTimed_], *lines_[timed_[nextTimed_]].at, false);
    }
    std::vector<std::pair<std::size_t, double>> triggered;
    {
        // Taking the list by swap keeps the lock short; events noted after this wait for the next
        // frame.
        std::lock_guard lock(triggersMutex_);
        triggered.swap(triggers_);
    }
    for (auto& [i, real] : triggered) {
        const Line& l = lines_[i];
        // With skip 2 and times 1, the first two events are only counted, the third starts the
        // action and later ones do nothing. A negative times means no limit.
        if (skippedCount_[i] < l.skip) {
            ++skippedCount_[i];
            continue;
        }
        if (l.times >= 0 && firedCount_[i] >= l.times) continue;
        // The limit covers triggered actions both waiting and running. A refused event is not
        // added to firedCount_, so it uses up none of the line's times.
        if (triggeredPending_ >= kMaxTriggeredPending) {
            if (!refusedTriggers_) {
                refusedTriggers_ = true;
                performing = true;
                Debug::LogError("input script: more than " + std::to_string(kMaxTriggeredPending) +
                                " actions set off by events are waiting (lines that set each other off?); "
                                "further events are ignored until they are done");
                performing = false;
            }
            continue;
        }
        ++firedCount_[i];
        Begin(i, real + l.delay, true);
    }
    // Relies on the top of waiting_ being the earliest start. Actions begun above whose start has
    // already come take their first step in this same frame.
    while (!waiting_.empty() && due(waiting_.top().start)) {
        running_.push_back(waiting_.top());
        waiting_.pop();
    }
    performing = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < running_.size(); ++i) {
        if (!Step(running_[i], now)) {
            // Unfinished actions move down in place and keep their order; kept never passes i, so
            // no entry is overwritten before it has been stepped.
            running_[kept++] = running_[i];
        } else if (running_[i].triggered) {
            --triggeredPending_;
        }
    }
    running_.resize(kept);
    performing = false;
}

}  // namespace engine
