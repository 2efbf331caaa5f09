#include "engine/input/InputScript.h"

#include <fstream>
#include <mutex>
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

// Triggers seen by the trace observer (possibly on another thread), taken on the next frame.
struct Triggered {
    std::mutex mutex;
    std::vector<std::pair<size_t, double>> lines;  // line index, real time seen
};
Triggered& Fired() {
    static Triggered t;
    return t;
}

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
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read input script '" + path + "'";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, error);
}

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
        if (line.at.has_value() == !line.on.empty()) return fail("give exactly one of \"at\" and \"on\"");
        if (j.contains("delay")) {
            if (!j["delay"].is_number() || j["delay"].get<double>() < 0) return fail("\"delay\" must be seconds");
            line.delay = j["delay"].get<double>();
        }
        if (j.contains("times")) {
            if (!j["times"].is_number_integer() || j["times"].get<int>() < 1) return fail("\"times\" must be a count");
            line.times = j["times"].get<int>();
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
    fired_.assign(lines_.size(), false);
    firedCount_.assign(lines_.size(), 0);
    bool anyOn = false;
    for (auto& l : lines_) anyOn |= !l.on.empty();
    if (anyOn && !observer_) {
        observer_ = Trace::AddObserver([this](const nlohmann::json& line) {
            std::string key;
            if (line.contains("event") && line["event"].is_string())
                key = line["event"].get<std::string>();
            else if (line.contains("type") && line["type"].is_string())
                key = line["type"].get<std::string>();
            if (key.empty()) return;
            const double real = Time::realtimeSinceStartupAsDouble();
            for (size_t i = 0; i < lines_.size(); ++i) {
                if (lines_[i].on != key) continue;
                std::lock_guard lock(Fired().mutex);
                Fired().lines.emplace_back(i, real);
            }
        });
    }
    return true;
}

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

void InputScript::Begin(const Action& a, double when) {
    Running r;
    r.action = a;
    r.start = when;
    pending_.push_back(std::move(r));
}

// Advances one action by a frame; true once it is complete.
bool InputScript::Step(Running& r, double now) {
    const Action& a = r.action;
    if (now + 1e-9 < r.start) return false;
    if (a.verb == "drag") {
        double t = a.duration > 0 ? (now - r.start) / a.duration : 1.0;
        if (t > 1) t = 1;
        Vector2 p = Vector2::Lerp(a.from, a.to, static_cast<float>(t));
        if (!r.began) {
            r.began = true;
            Emit(PointerEvent::Kind::Down, ToPixels(a.from), a.touch);
            return false;
        }
        if (t < 1) {
            Emit(PointerEvent::Kind::Move, ToPixels(p), a.touch);
            return false;
        }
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
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.at && !fired_[i] && now + 1e-9 >= *l.at) {
            fired_[i] = true;
            Begin(l.action, *l.at);
        }
    }
    std::vector<std::pair<size_t, double>> triggered;
    {
        std::lock_guard lock(Fired().mutex);
        triggered.swap(Fired().lines);
    }
    for (auto& [i, real] : triggered) {
        Line& l = lines_[i];
        if (l.times >= 0 && firedCount_[i] >= l.times) continue;
        ++firedCount_[i];
        Begin(l.action, real + l.delay);
    }
    for (size_t i = 0; i < pending_.size();) {
        if (Step(pending_[i], now))
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

}  // namespace engine
