#pragma once
// A run's pointer input together with each frame's real time step, written while the run goes
// (in a window or headless) and played back later: the same frames with the same steps and the
// same events, so the replay gives the same trace line for line, on any machine and at any
// speed. What else a run depends on travels in the header (scene, seed, screen size); stored
// settings do not, so a replay that must match starts from a fresh data directory.
//
// File (JSON, one object per line):
//   {"recording": 1, "scene": "sample", "seed": 7, "width": 1280, "height": 720}
//   {"dt": 0.016667}                                                 a frame without input
//   {"dt": 0.016667, "events": [{"do": "down", "x": 640, "y": 360}, {"do": "scroll", "x": 640,
//    "y": 360, "scroll": [0, 1]}, {"do": "up", "x": 640, "y": 360, "touch": 2}]}
// Positions are pixels from the bottom left; "touch" is a finger id (none: the mouse). The
// recorder writes the events as the input system applies them and flushes every frame, so a
// run that crashes keeps its recording up to the frame before.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

namespace engine {

class InputRecording : public RuntimeSystem {
public:
    struct Header {
        std::string scene;
        int seed = 0;
        int width = 1280, height = 720;
    };

    // Starts recording into `path` (created or replaced). Null with `error` when it cannot be
    // written. Once the runtime runs, call Start() and add the recording to it.
    static std::unique_ptr<InputRecording> Record(const std::string& path, const Header& header,
                                                  std::string* error);
    // Reads a whole recording; null with `error` ("FILE:LINE: reason") when it is malformed.
    static std::unique_ptr<InputRecording> Replay(const std::string& path, std::string* error);
    // Replay from text (tests, fuzzing); `name` is used in errors.
    static std::unique_ptr<InputRecording> ReplayText(const std::string& text, const std::string& name,
                                                      std::string* error);

    ~InputRecording() override;

    // Hooks the recording into the running runtime's input, before its first frame: a recorder
    // taps the applied events, a replay shuts out the window's own. Either way events apply in
    // the frame they arrive in.
    void Start();

    const Header& header() const { return header_; }
    bool replaying() const { return replaying_; }
    // Replay: the real time step of the next frame; nothing once every recorded frame ran.
    std::optional<double> NextDelta() const;
    std::size_t frameCount() const { return frames_.size(); }

    void OnFrameStart() override;
    // Recording looks right after the input system applied the frame's events; a replay queues
    // its events before that.
    int order() const override { return replaying_ ? -1100 : -999; }

private:
    struct Frame {
        double dt = 0;
        std::vector<PointerEvent> events;
    };
    InputRecording() = default;
    void WriteFrame();

    Header header_;
    bool replaying_ = false;
    bool started_ = false;
    std::string path_;
    std::FILE* file_ = nullptr;
    std::vector<PointerEvent> applied_;  // recording: this frame's events
    std::vector<Frame> frames_;          // replay
    std::size_t next_ = 0;
};

}  // namespace engine
