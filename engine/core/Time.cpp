/*
 * Answers clock and application queries from one shared TimeState; nothing here advances the
 * clocks. Where a value differs between the frame and the fixed loop, the getter picks it by the
 * inFixedStep flag, so callers use the same call in both. Most clocks are held as doubles and
 * narrowed to float only on return. The time setters silently keep the old value when given one
 * out of range.
 */
#include "engine/core/Time.h"

namespace engine {

namespace detail {
// Built on the first call, so initialisers of statics in other files can already use it.
TimeState& timeState() {
    static TimeState state;
    return state;
}
}  // namespace detail

using detail::timeState;

float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
    auto& s = timeState();
    return s.inFixedStep ? s.fixedTime : s.time;
}
float Time::deltaTime() {
    auto& s = timeState();
    return static_cast<float>(s.inFixedStep ? s.fixedDeltaTime : s.deltaTime);
}
float Time::fixedTime() { return static_cast<float>(timeState().fixedTime); }
double Time::fixedTimeAsDouble() { return timeState().fixedTime; }
float Time::fixedDeltaTime() { return static_cast<float>(timeState().fixedDeltaTime); }
float Time::unscaledTime() {
    auto& s = timeState();
    return static_cast<float>(s.inFixedStep ? s.fixedUnscaledTime : s.unscaledTime);
}
float Time::unscaledDeltaTime() {
    auto& s = timeState();
    // With a step of 0.02 and a scale of 0.5 this gives 0.04 real seconds; a scale of 0 gives 0
    // instead of a division by zero.
    if (s.inFixedStep) {
        // One fixed step measured in real seconds.
        return s.timeScale > 0 ? static_cast<float>(s.fixedDeltaTime / s.timeScale) : 0.f;
    }
    return static_cast<float>(s.unscaledDeltaTime);
}
float Time::fixedUnscaledTime() { return static_cast<float>(timeState().fixedUnscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(timeState().realtime); }
double Time::realtimeSinceStartupAsDouble() { return timeState().realtime; }
int Time::frameCount() { return timeState().frameCount; }
float Time::timeScale() { return timeState().timeScale; }
float Time::maximumDeltaTime() { return static_cast<float>(timeState().maximumDeltaTime); }
bool Time::inFixedTimeStep() { return timeState().inFixedStep; }

void Time::SetTimeScale(float scale) {
    // Zero passes, and unscaledDeltaTime() allows for it.
    if (scale < 0.f) return;
    timeState().timeScale = scale;
}
void Time::SetFixedDeltaTime(float seconds) {
    // Unlike the time scale, zero is refused too, so the step stays positive.
    if (seconds <= 0.f) return;
    timeState().fixedDeltaTime = seconds;
}
void Time::SetMaximumDeltaTime(float seconds) {
    if (seconds <= 0.f) return;
    timeState().maximumDeltaTime = seconds;
}

int Application::targetFrameRate() { return timeState().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { timeState().targetFrameRate = fps; }
void Application::Quit() { timeState().quitRequested = true; }
bool Application::isQuitting() { return timeState().quitRequested; }
bool Application::isHeadless() { return timeState().headless; }

}  // namespace engine
