/*
 * A small latch driven by hub events: OnInitialCrash arms it, crashes and blasts set the idle
 * clock back, and Update fires the ending when the clock runs out. OnReset disarms it for the next
 * attempt.
 */
#include "game/vehicles/CrashManager.h"

#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "game/core/GameEvents.h"

ENGINE_COMPONENT(CrashManager, engine::Behaviour) {
    type.Field("targetIdleTime", &CrashManager::targetIdleTime);
}

void CrashManager::Awake() {
    GameEvents::onReset.Add(this, &CrashManager::OnReset);
    GameEvents::onInitialCrash.Add(this, &CrashManager::OnInitialCrash);
    GameEvents::onCarCrash.Add(this, &CrashManager::OnCarCrash);
    GameEvents::onBombExploded.Add(this, &CrashManager::OnBombExploded);
}

void CrashManager::OnReset() {
    isMonitoringCrashEnd = false;
    hasCalledEndEvent = false;
    idleTime = 0;
}

void CrashManager::OnInitialCrash() {
    isMonitoringCrashEnd = true;
    engine::Trace::Write("crash_monitor", {{"action", "start"}});
}

// The wait starts over in full: a crash after 2.9 of 3 quiet seconds costs another 3.
void CrashManager::OnCarCrash(const CarDestructionCrashEvent&) { idleTime = 0; }

void CrashManager::OnBombExploded() { idleTime = 0; }

void CrashManager::Update() {
    if (!isMonitoringCrashEnd || hasCalledEndEvent) return;
    idleTime += engine::Time::deltaTime();
    if (idleTime >= targetIdleTime) {
        // Set before the event goes out, so the latch already holds while listeners run; Update
        // then stays idle until OnReset.
        hasCalledEndEvent = true;
        engine::Trace::Write("crash_monitor", {{"action", "quiet"}, {"idle", idleTime}});
        GameEvents::EnterCrashEnding();
    }
}
