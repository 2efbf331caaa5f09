#pragma once
// What the outside SDK stand-ins share:
// - every call the program makes into one is written to the trace as an "outside" line
//   {"sdk": name, "call": operation, ...arguments}, so scenario tests can check what would have
//   reached the real SDKs and in which order;
// - their answers come later, as the real SDKs' do: at the next frame's scene operations, or
//   after some seconds of real time (the runtime's clock, so headless runs stay deterministic).

#include <nlohmann/json.hpp>

#include <functional>
#include <string_view>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"

namespace Outside {

inline void Record(std::string_view sdk, std::string_view call, nlohmann::json arguments = nlohmann::json::object()) {
    arguments["sdk"] = sdk;
    arguments["call"] = call;
    engine::Trace::Write("outside", std::move(arguments));
}

inline void NextFrame(std::function<void()> answer) {
    engine::Runtime::Current().QueueSceneOperation(std::move(answer));
}

inline void AfterRealSeconds(double seconds, std::function<void()> answer) {
    const double due = engine::Time::realtimeSinceStartupAsDouble() + seconds;
    engine::Runtime::Current().AddFrameStep([due, answer = std::move(answer)] {
        if (engine::Time::realtimeSinceStartupAsDouble() < due) return false;
        // Not from inside the step: the answer may add steps of its own.
        NextFrame(answer);
        return true;
    });
}

}  // namespace Outside
