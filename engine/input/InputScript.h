#pragma once
// Scripted pointer input for headless runs and scenario tests: a file of JSON objects, one per
// line, each an action at a real time or after a traced event:
//   {"at":1.5,"do":"tap","x":0.5,"y":0.3}                       x, y in 0..1 from the bottom left
//   {"at":2,"do":"drag","from":[0.5,0.5],"to":[0.5,0.3],"duration":0.4}
//   {"on":"onBombReady","delay":0.2,"do":"tap","x":0.5,"y":0.5}  after each such trace event
//   {"on":"onReset","do":"tap","target":"TapToStart"}           at a UI object's centre
// "do" is one of tap, down, up, move, drag; "times" limits how often an "on" line fires
// (default: every time); "touch" picks a finger id (default: the mouse). An "on" line matches
// a trace line whose "event" (or else "type") equals its text.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/math/Vector2.h"

namespace engine {

class InputScript : public RuntimeSystem {
public:
    InputScript();
    ~InputScript() override;

    // Parses the script; false with `error` ("FILE:LINE: reason") on the first bad line.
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
        Action action;
    };

private:
    struct Running {
        Action action;
        double start = 0;
        int frame = 0;  // frames since it began
        bool began = false;
    };
    void Begin(const Action& a, double when);
    bool Step(Running& r, double now);
    std::optional<Vector2> Resolve(const Action& a, const std::optional<Vector2>& point);

    std::vector<Line> lines_;
    std::vector<bool> fired_;
    std::vector<int> firedCount_;
    std::vector<Running> pending_;  // actions waiting for their start time or in progress
    int observer_ = 0;
};

}  // namespace engine
