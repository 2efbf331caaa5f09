#pragma once
// Game time, real time and the fixed physics step, as the game code reads them. Inside the
// fixed loop (FixedUpdate, physics callbacks) `time` and `deltaTime` give the fixed clock.

namespace engine {

class Time {
public:
    static float time();
    static double timeAsDouble();
    static float deltaTime();
    static float fixedTime();
    static double fixedTimeAsDouble();
    static float fixedDeltaTime();
    static float unscaledTime();
    static float unscaledDeltaTime();
    static float fixedUnscaledTime();
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    static int frameCount();
    static float timeScale();
    static float maximumDeltaTime();
    static bool inFixedTimeStep();

    // Negative scales are ignored. A change takes effect from the next frame's time advance.
    static void SetTimeScale(float scale);
    // Scaled game seconds per physics step (default 0.02); not changed by the time scale.
    static void SetFixedDeltaTime(float seconds);
    static void SetMaximumDeltaTime(float seconds);
};

class Application {
public:
    // Frames per second the windowed loop paces itself to; -1 = as fast as vsync allows.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    // Asks the program to end after the current frame.
    static void Quit();
    static bool isQuitting();
    static bool isHeadless();
};

namespace detail {
// The clock state the runtime advances. Kept in one place so that a fresh runtime starts at 0.
struct TimeState {
    double time = 0, deltaTime = 0;
    double fixedTime = 0, fixedDeltaTime = 0.02;
    double unscaledTime = 0, unscaledDeltaTime = 0;
    double fixedUnscaledTime = 0;
    double realtime = 0;
    double maximumDeltaTime = 0.33333334;
    float timeScale = 1.f;
    int frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1;
    bool quitRequested = false;
    bool headless = true;
};
TimeState& timeState();
}  // namespace detail

}  // namespace engine
