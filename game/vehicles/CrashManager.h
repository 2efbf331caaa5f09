#pragma once
// Decides that the crash is over: from the initial crash on, it counts game time since the last
// crash of any car or bomb blast, and once `targetIdleTime` seconds have passed in quiet it
// raises the hub's crash ending, once per attempt. Game time, so slow motion stretches the wait
// (3 real seconds at 0.2 count 0.6 s). Every reset starts it over.
//
// Trace: "crash_monitor" {"action": "start"} at the initial crash, {"action": "quiet", "idle": s}
// when the quiet period ends.

#include "engine/core/Behaviour.h"

struct CarDestructionCrashEvent;

class CrashManager : public engine::Behaviour {
public:
    bool isMonitoringCrashEnd = false;
    bool hasCalledEndEvent = false;
    float idleTime = 0;
    float targetIdleTime = 3;

    void Awake() override;
    void Update() override;

private:
    void OnReset();
    void OnInitialCrash();
    void OnCarCrash(const CarDestructionCrashEvent& evt);
    void OnBombExploded();
};
