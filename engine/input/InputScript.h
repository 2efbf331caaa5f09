#pragma once
// Scripted pointer input for headless runs and scenario tests: a file of JSON objects, one per
// line, each an action at a real time or after a traced event:
//   {"at":1.5,"do":"tap","x":0.5,"y":0.3}                       x, y in 0..1 from the bottom left
//   {"at":2,"do":"drag","from":[0.5,0.5],"to":[0.5,0.3],"duration":0.4}
//   {"on":"onBombReady","delay":0.2,"do":"tap","x":0.5,"y":0.5}  after each such trace event
//   {"on":"onReset","do":"tap","target":"TapToStart"}           at a UI object's centre
// "do" is one of tap, down, up, move, drag; "times" limits how often an "on" line fires
// (default: every time) and "skip" lets that many of its events pass first, so a script can
// act on the second complete screen differently from the first; "touch" picks a finger id
// (default: the mouse). An "on" line matches a trace line whose "event" (or else "type")
// equals its text; what the script's own actions trace (a warning about a missing target)
// sets off nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/math/Vector2.h"

namespace engine {

class InputScript : public RuntimeSystem {
public:
    InputScript();
    ~InputScript() override;

    // Reads and parses a script file (at most kMaxFileSize bytes); false with `error` ("FILE:LINE:
    // reason", or why the file cannot be read) on the first problem.
    bool Load(const std::string& path, std::string* error);
    bool Parse(const std::string& text, const std::string& name, std::string* error);

    // Finds the screen position (pixels) of a named target for "target" actions.
    using TargetResolver = std::function<std::optional<Vector2>(const std::string& name)>;
    static void SetTargetResolver(TargetResolver resolver);
    // The screen size in pixels that 0..1 positions scale to (default 1280 x 720).
    static void SetScreenSize(std::function<Vector2()> size);

    void OnFrameStart() override;
    int order() const override { return -1100; }  // before the input system applies events

    struct Action {
        std::string verb;  // tap, down, up, move, drag
        std::optional<Vector2> point;  // 0..1 of the screen
        std::string target;
        Vector2 from, to;
        double duration = 0;
        int touch = -1;
    };
    struct Line {
        int number = 0;
        std::optional<double> at;
        std::string on;
        double delay = 0;
        int times = -1;
        int skip = 0;
        Action action;
    };

    static constexpr std::size_t kMaxFileSize = 64u << 20;
    // Actions started by "on" lines that may wait at once; more means lines that keep setting
    // each other off, and further triggers are refused.
    static constexpr std::size_t kMaxTriggeredPending = 10000;

private:
    struct Running {
        std::size_t line = 0;  // index into lines_
        double start = 0;
        std::uint64_t order = 0;  // ties on start keep the order actions were begun in
        bool began = false;
        bool triggered = false;  // begun by an "on" line
    };
    struct LaterFirst {
        bool operator()(const Running& a, const Running& b) const {
            return a.start != b.start ? a.start > b.start : a.order > b.order;
        }
    };
    void Begin(std::size_t line, double when, bool triggered);
    bool Step(Running& r, double now);
    std::optional<Vector2> Resolve(const Action& a, const std::optional<Vector2>& point);
    void OnTraceLine(const std::string& key);

    std::vector<Line> lines_;
    std::vector<std::size_t> timed_;  // the "at" lines by time (stable)
    std::size_t nextTimed_ = 0;
    std::vector<int> firedCount_;
    std::vector<int> skippedCount_;
    // Actions not due yet, soonest first, and actions under way in the order they became due:
    // a frame touches only what is due or running.
    std::priority_queue<Running, std::vector<Running>, LaterFirst> waiting_;
    std::vector<Running> running_;
    std::uint64_t begun_ = 0;
    std::size_t triggeredPending_ = 0;
    bool refusedTriggers_ = false;
    // Trace lines seen by the observer (possibly on another thread), taken on the next frame.
    std::mutex triggersMutex_;
    std::vector<std::pair<std::size_t, double>> triggers_;  // line index, real time seen
    int observer_ = 0;
};

}  // namespace engine
