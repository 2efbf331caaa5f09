/*
 * Writes a run's applied input to a file, one JSON line per frame after a header line, and feeds
 * such a file back frame by frame. A recorder taps the input system through the observer, gathers
 * the events in applied_ and writes them out with the frame's time step in OnFrameStart. A replay
 * is parsed completely before it is returned; NextDelta then gives the coming frame's step, and
 * OnFrameStart queues that frame's events and advances. Both modes need Start, which installs the
 * hooks that the destructor removes again.
 */
#include "engine/input/InputRecording.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
constexpr int kFormat = 1;
// Nesting deeper than a frame line's events is never valid.
constexpr int kMaxDepth = 8;

// These words are part of the file format: ReadEvent accepts exactly these four, so a new kind has
// to be added in both places.
const char* KindName(PointerEvent::Kind k) {
    switch (k) {
        case PointerEvent::Kind::Down: return "down";
        case PointerEvent::Kind::Move: return "move";
        case PointerEvent::Kind::Up: return "up";
        case PointerEvent::Kind::Scroll: return "scroll";
    }
    return "move";
}

nlohmann::json EventJson(const PointerEvent& e) {
    nlohmann::json j = {{"do", KindName(e.kind)}, {"x", e.position.x}, {"y", e.position.y}};
    // The mouse's id of -1 is left out of the file, and ReadEvent restores it when "touch" is
    // absent.
    if (e.touchId >= 0) j["touch"] = e.touchId;
    if (e.kind == PointerEvent::Kind::Scroll) j["scroll"] = {e.scroll.x, e.scroll.y};
    return j;
}

// The type test comes first because get<double> throws on a value that is not a number.
bool Finite(const nlohmann::json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

// Fills e from one JSON event, or sets why and returns false through the comma operator. After a
// failure e may be partly filled, so the caller discards it.
bool ReadEvent(const nlohmann::json& j, PointerEvent& e, std::string& why) {
    if (!j.is_object()) return why = "an event is an object {\"do\": ..., \"x\": ..., \"y\": ...}", false;
    auto kind = j.find("do");
    if (kind == j.end() || !kind->is_string()) return why = "an event needs \"do\"", false;
    const std::string k = kind->get<std::string>();
    if (k == "down") e.kind = PointerEvent::Kind::Down;
    else if (k == "move") e.kind = PointerEvent::Kind::Move;
    else if (k == "up") e.kind = PointerEvent::Kind::Up;
    else if (k == "scroll") e.kind = PointerEvent::Kind::Scroll;
    else return why = "unknown event \"" + k + "\"", false;
    if (!j.contains("x") || !j.contains("y") || !Finite(j["x"]) || !Finite(j["y"]))
        return why = "an event needs finite \"x\" and \"y\" in pixels", false;
    e.position = Vector2(j["x"].get<float>(), j["y"].get<float>());
    e.touchId = -1;
    if (auto t = j.find("touch"); t != j.end()) {
        if (!t->is_number_integer() || t->get<std::int64_t>() < 0 || t->get<std::int64_t>() > 1000)
            return why = "\"touch\" is a finger id 0..1000", false;
        e.touchId = t->get<int>();
    }
    e.scroll = Vector2();
    if (e.kind == PointerEvent::Kind::Scroll) {
        auto s = j.find("scroll");
        if (s == j.end() || !s->is_array() || s->size() != 2 || !Finite((*s)[0]) || !Finite((*s)[1]))
            return why = "a scroll needs \"scroll\": [x, y]", false;
        e.scroll = Vector2((*s)[0].get<float>(), (*s)[1].get<float>());
    }
    return true;
}

// A scalar counts 0 and a container one more than its deepest child. A frame with a scroll event
// reaches 4: the scroll pair, the event, the list and the frame object.
int Depth(const nlohmann::json& j) {
    if (!j.is_structured()) return 0;
    int d = 0;
    for (auto& v : j) d = std::max(d, Depth(v));
    return d + 1;
}
}  // namespace

std::unique_ptr<InputRecording> InputRecording::Record(const std::string& path, const Header& header,
                                                       std::string* error) {
    std::unique_ptr<InputRecording> r(new InputRecording());
    r->header_ = header;
    r->path_ = path;
    r->file_ = std::fopen(path.c_str(), "wb");
    if (!r->file_) {
        if (error) *error = "cannot write the recording '" + path + "'";
        return nullptr;
    }
    const nlohmann::json head = {{"recording", kFormat}, {"scene", header.scene}, {"seed", header.seed},
                                 {"width", header.width}, {"height", header.height}};
    const std::string line = head.dump() + "\n";
    // Writing and flushing the header here lets an unwritable target, such as a full disk, show up
    // before the run begins.
    if (std::fwrite(line.data(), 1, line.size(), r->file_) != line.size() || std::fflush(r->file_) != 0) {
        if (error) *error = "cannot write the recording '" + path + "'";
        return nullptr;  // the destructor closes the file
    }
    return r;
}

std::unique_ptr<InputRecording> InputRecording::Replay(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read the recording '" + path + "'";
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ReplayText(text.str(), path, error);
}

std::unique_ptr<InputRecording> InputRecording::ReplayText(const std::string& text, const std::string& name,
                                                           std::string* error) {
    std::unique_ptr<InputRecording> r(new InputRecording());
    r->replaying_ = true;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // number is the current line, counted from 1 with blank lines included, so errors match what
    // an editor shows.
    auto fail = [&](const std::string& why) {
        if (error) *error = name + ":" + std::to_string(number) + ": " + why;
        return nullptr;
    };
    bool headerRead = false;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        // With exceptions turned off, a syntax error comes back as a discarded value.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
        if (Depth(j) > kMaxDepth) return fail("nested too deeply");
        if (!headerRead) {
            auto v = j.find("recording");
            if (v == j.end() || !v->is_number_integer()) return fail("not a recording (the first line names its format)");
            if (v->get<std::int64_t>() != kFormat)
                return fail("recording format " + v->dump() + " is not known (this program reads " +
                            std::to_string(kFormat) + ")");
            auto scene = j.find("scene");
            if (scene == j.end() || !scene->is_string() || scene->get<std::string>().empty())
                return fail("the header needs \"scene\"");
            r->header_.scene = scene->get<std::string>();
            // The values are compared in 64 bits before they are stored as int, so a seed of
            // 4294967303 is refused instead of wrapping to 7.
            for (auto [key, slot, lo, hi] : {std::tuple{"seed", &r->header_.seed, INT32_MIN, INT32_MAX},
                                             std::tuple{"width", &r->header_.width, 16, 8192},
                                             std::tuple{"height", &r->header_.height, 16, 8192}}) {
                auto f = j.find(key);
                if (f == j.end() || !f->is_number_integer() || f->get<std::int64_t>() < lo || f->get<std::int64_t>() > hi)
                    return fail(std::string("the header needs \"") + key + "\" (a whole number " + std::to_string(lo) +
                                ".." + std::to_string(hi) + ")");
                *slot = f->get<int>();
            }
            headerRead = true;
            continue;
        }
        Frame f;
        auto dt = j.find("dt");
        if (dt == j.end() || !Finite(*dt) || dt->get<double>() < 0 || dt->get<double>() > 3600)
            return fail("a frame needs \"dt\", its real time step in seconds");
        f.dt = dt->get<double>();
        if (auto ev = j.find("events"); ev != j.end()) {
            if (!ev->is_array()) return fail("\"events\" is a list");
            for (auto& e : *ev) {
                PointerEvent p;
                std::string why;
                if (!ReadEvent(e, p, why)) return fail(why);
                f.events.push_back(p);
            }
        }
        r->frames_.push_back(std::move(f));
    }
    if (!headerRead) return fail("empty recording");
    return r;
}

// Before Start no hook exists, so only the file needs closing. Afterwards a recorder must remove
// its observer, because that lambda holds a pointer to this object, and a replay lets device
// events in again.
InputRecording::~InputRecording() {
    if (!started_) {
        if (file_) std::fclose(file_);
        return;
    }
    if (file_) {
        Input::SetAppliedEventsObserver(nullptr);
        std::fclose(file_);
    }
    if (replaying_) Input::SetDeviceEventsIgnored(false);
}

void InputRecording::Start() {
    if (started_) return;
    started_ = true;
    // The input system runs from the first frame on, in the recorded run as in the replay, so
    // that events apply in the frame they arrive in.
    if (Runtime::Exists()) Runtime::Current().RequireSystem<InputSystem>();
    if (replaying_) {
        Input::SetDeviceEventsIgnored(true);
    } else {
        Input::SetAppliedEventsObserver([this](const std::vector<PointerEvent>& events) {
            // Events are appended, and WriteFrame empties the list once it has put them into a
            // line.
            applied_.insert(applied_.end(), events.begin(), events.end());
        });
    }
}

// Has to be asked before the frame's OnFrameStart, which moves next_ on to the following frame.
std::optional<double> InputRecording::NextDelta() const {
    if (!replaying_ || next_ >= frames_.size()) return std::nullopt;
    return frames_[next_].dt;
}

void InputRecording::OnFrameStart() {
    if (replaying_) {
        if (next_ >= frames_.size()) return;
        // Queued as Scripted, because Start has the queue drop Device events. At order -1100 this
        // runs before the input system at -1000, which applies them in the same frame.
        for (const PointerEvent& e : frames_[next_].events) Input::QueueEvent(e, InputSource::Scripted);
        ++next_;
        return;
    }
    WriteFrame();
}

void InputRecording::WriteFrame() {
    if (!file_) return;
    // A line is written for frames without events too; the replay uses up one line per frame, so
    // leaving one out would shift all later input.
    nlohmann::json j = {{"dt", detail::timeState().unscaledDeltaTime}};
    if (!applied_.empty()) {
        nlohmann::json events = nlohmann::json::array();
        for (const PointerEvent& e : applied_) events.push_back(EventJson(e));
        j["events"] = std::move(events);
        applied_.clear();
    }
    const std::string line = j.dump() + "\n";
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
        Debug::LogError("recording '" + path_ + "': write failed; the recording stops here");
        // Removing the observer stops applied_ from growing with events that would not be written,
        // and the null file_ keeps the destructor from closing the file twice.
        Input::SetAppliedEventsObserver(nullptr);
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace engine
