#pragma once
// The delayed-call scheduler: runs a callback once, a number of real seconds from now (slow
// motion does not stretch it), in the scheduler's per-frame update, which runs at the start of
// every frame, before Start and Update.
//
// - A call runs in the first update at which real time has reached the time of scheduling plus
//   its delay. A delay of 0 runs in the next update, never inside the caller's call chain; a
//   call scheduled by a call that is running waits for the following update.
// - Calls that come due in the same update run in the order they were scheduled.
// - Cancel(tag) drops the first pending call with that tag, in scheduling order, and says
//   whether there was one. Calls scheduled since the last update are not pending yet, so a
//   Cancel right after a Schedule (before the next frame) does not find it.
// - The empty tag is for calls nobody cancels.
//
// The scheduler belongs to the running runtime: a fresh runtime starts with none pending.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Runtime.h"

class Scheduler : public engine::RuntimeSystem {
public:
    static void Schedule(std::function<void()> action, float delaySeconds, std::string tag = "");
    static bool Cancel(std::string_view tag);
    // Calls scheduled and not yet run or cancelled (pending or just added).
    static int count();

    void OnFrameStart() override { Tick(); }
    // After input has applied this frame's pointer events, before the other systems' frame start.
    int order() const override { return -100; }

private:
    struct Call {
        std::function<void()> action;
        double due = 0;
        std::string tag;
        bool done = false;
    };
    static Scheduler* Get();
    void Tick();

    std::vector<Call> pending_;
    std::vector<Call> added_;
};
