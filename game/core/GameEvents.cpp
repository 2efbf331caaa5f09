/*
 * Acts as the hub through which game modes announce what happened: an Enter call updates the state
 * where needed, writes a trace line and invokes the subscribers. Calls that own a state return
 * early when it is already set, which makes repeats harmless. They set the state before invoking,
 * so a listener that calls back in meets the same guard. Delayed steps and slow motion go through
 * the Scheduler, and EnterReset starts a new attempt.
 */
#include "game/core/GameEvents.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "game/cameras/CameraManager.h"
#include "game/core/NumberText.h"
#include "game/core/Scheduler.h"
#include "game/vehicles/TriggerPhysicsObject.h"

namespace {
// A 32-bit value as the decimal it was written as (0.02, not 0.0199999995529), for the trace.
double Decimal(float v) {
    double d = v;
    NumberText::Parse(NumberText::FromFloat(v), d);
    return d;
}

void Raise(const char* name, const engine::Event<>& ev) {
    // The trace line comes before the subscribers run, so events they raise in turn appear after
    // their cause.
    engine::Trace::Write("hub", {{"event", name}});
    ev.Invoke();
}
}  // namespace

void GameEvents::ResetAllTriggers() { TriggerPhysicsObject::ResetAll(); }

// The reset list is never just empty: the trigger reset is its first entry, ahead of whatever
// subscribes later.
engine::Event<> GameEvents::MakeResetList() {
    engine::Event<> list;
    list.Add(&GameEvents::ResetAllTriggers);
    return list;
}

void GameEvents::ResetStatics() {
    state = State::INIT;
    resetCount = 0;
    // Rebuilt instead of cleared, because clearing would also drop the trigger reset. An event
    // added to the hub needs its own line below, or its subscribers survive this call.
    onReset = MakeResetList();
    onEnterGameplay.Clear();
    onLevelLoaded.Clear();
    onEnterFailTrigger.Clear();
    onVehicleUnlocked.Clear();
    onVehicleActivated.Clear();
    onCreatePlayerCar.Clear();
    onSlingshotStart.Clear();
    onSlingshotLaunch.Clear();
    onSlingshotReset.Clear();
    onInitialCrash.Clear();
    onBombReady.Clear();
    onCrashEnding.Clear();
    onFinalCameraPanComplete.Clear();
    onBombExploded.Clear();
    onCarCrash.Clear();
    onRoadRageLevelLoaded.Clear();
    onRoadRageCarDestroyed.Clear();
    onRoadRagePlayerCrash.Clear();
    onRoadRagePlayerPositionChange.Clear();
    onRoadRageFinished.Clear();
    onRoadRageBoostBegin.Clear();
    onRoadRageBoostEnd.Clear();
    onTrafficLevelLoaded.Clear();
    onTrafficStopCarCrashed.Clear();
    onTrafficStopCarPassed.Clear();
    onTrafficStopEarnMoney.Clear();
    onTrafficStopLevelComplete.Clear();
    onTrafficStopLevelFail.Clear();
}

const char* GameEvents::StateName(State s) {
    switch (s) {
        case State::INIT:
            return "INIT";
        case State::MENU:
            return "MENU";
        case State::PLAYING:
            return "PLAYING";
        case State::INITIAL_CRASH:
            return "INITIAL_CRASH";
        case State::CRASH_ENDING:
            return "CRASH_ENDING";
        case State::COMPLETE:
            return "COMPLETE";
    }
    return "?";
}

const char* GameEvents::FinishStateName(FinishState s) {
    switch (s) {
        case FinishState::WIN:
            return "WIN";
        case FinishState::FAIL:
            return "FAIL";
    }
    return "?";
}

GameEvents::StateField& GameEvents::StateField::operator=(State s) {
    // Only a real change is traced, and it must be written before value_ is overwritten, or "from"
    // would show the new state.
    if (s != value_) engine::Trace::Write("state", {{"from", StateName(value_)}, {"to", StateName(s)}});
    value_ = s;
    return *this;
}

void GameEvents::SetTime(float scale, float fixedStep, const char* reason) {
    // The engine ignores a negative scale and a step of 0 or less; the trace shows what holds.
    engine::Time::SetTimeScale(scale);
    engine::Time::SetFixedDeltaTime(fixedStep);
    engine::Trace::Write("time_scale", {{"scale", Decimal(engine::Time::timeScale())},
                                        {"fixed_step", Decimal(engine::Time::fixedDeltaTime())},
                                        {"reason", reason}});
}

void GameEvents::SetSlowMo(float time, float slow) {
    // The physics step shrinks with the time scale, so the number of steps per real second stays
    // the same. A normal step of 0.02 at a scale of 0.2 becomes 0.004.
    SetTime(slow, slow * kFixedStep, "slow_mo");
    Scheduler::Schedule([] { SetTime(1.f, kFixedStep, "restore"); }, time, "");
}

void GameEvents::EnterReset(bool force) {
    // A reset while already in the menu does nothing unless forced, so listeners don't count an
    // extra attempt.
    if (!force && state == State::MENU) return;
    state = State::MENU;
    // Raised before the listeners run, so a bomb-ready callback from the previous attempt no
    // longer matches.
    ++resetCount;
    Raise("onReset", onReset);
    // Normal time is set after the listeners, so it also overrides a time scale one of them has
    // set.
    SetTime(1.f, kFixedStep, "reset");
    Scheduler::Cancel(kBombReadyTag);
}

void GameEvents::EnterGameplay() {
    if (state == State::PLAYING) return;
    state = State::PLAYING;
    Raise("onEnterGameplay", onEnterGameplay);
}

void GameEvents::EnterLevelLoaded() {
    Raise("onLevelLoaded", onLevelLoaded);
}
void GameEvents::VehicleUnlocked() {
    Raise("onVehicleUnlocked", onVehicleUnlocked);
}
void GameEvents::VehicleActivated() {
    Raise("onVehicleActivated", onVehicleActivated);
}

void GameEvents::EnterCreatePlayerCar(engine::GameObject* car) {
    // A null car is traced with an empty name and still passed on, so subscribers have to handle
    // null.
    engine::Trace::Write("hub", {{"event", "onCreatePlayerCar"}, {"car", car ? car->name() : std::string()}});
    onCreatePlayerCar.Invoke(car);
}

void GameEvents::SlingshotStart() {
    Raise("onSlingshotStart", onSlingshotStart);
}
void GameEvents::EnterSlingshotLaunch() {
    Raise("onSlingshotLaunch", onSlingshotLaunch);
}
void GameEvents::SlingshotReset() {
    Raise("onSlingshotReset", onSlingshotReset);
}

// Opens the crash phase in a fixed order: listeners first, then slow motion at a fifth of normal
// speed, then the crash camera, and last the delayed bomb-ready event. A second impact in the same
// phase stops at the guard and restarts none of these.
void GameEvents::EnterInitialCrash() {
    if (state == State::INITIAL_CRASH) return;
    state = State::INITIAL_CRASH;
    Raise("onInitialCrash", onInitialCrash);
    SetSlowMo(3.f, 0.2f);
    CameraManager::SwitchFromHub("Crash", 0.5f);
    Scheduler::Schedule(
        [attempt = resetCount] {
            // EnterReset cancels this callback by its tag; the comparison also stops one that runs
            // regardless after a reset.
            if (attempt == resetCount) Raise("onBombReady", onBombReady);
        },
        1.f, kBombReadyTag);
}

void GameEvents::EnterCrashEnding() {
    if (state == State::CRASH_ENDING) return;
    // Set before the event goes out, since DynamicCrashCamera's delayed activation checks for this
    // state.
    state = State::CRASH_ENDING;
    Raise("onCrashEnding", onCrashEnding);
}

// Called by PostCrashCamera when its pan has run to the end; a pan stopped by a reset does not get
// here.
void GameEvents::EnterFinalCameraPanComplete() {
    if (state == State::COMPLETE) return;
    state = State::COMPLETE;
    Raise("onFinalCameraPanComplete", onFinalCameraPanComplete);
}

// Leaves the state alone and has no guard, so each call reaches the subscribers.
void GameEvents::EnterBombExploded() {
    Raise("onBombExploded", onBombExploded);
}

void GameEvents::EnterCarCrash(const CarDestructionCrashEvent& evt) {
    // Events with an argument are traced and invoked by hand, because Raise only takes events
    // without one.
    engine::Trace::Write("hub", {{"event", "onCarCrash"}});
    onCarCrash.Invoke(evt);
}

void GameEvents::EnterRoadRageLevelLoaded() {
    Raise("onRoadRageLevelLoaded", onRoadRageLevelLoaded);
}

void GameEvents::EnterRoadRageCarDestroyed(const CarDestructionCrashEvent& evt) {
    engine::Trace::Write("hub", {{"event", "onRoadRageCarDestroyed"}});
    onRoadRageCarDestroyed.Invoke(evt);
}

// Shares INITIAL_CRASH with the arena crash but starts no slow motion, camera switch or bomb
// timer.
void GameEvents::EnterRoadRagePlayerCrash() {
    if (state == State::INITIAL_CRASH) return;
    state = State::INITIAL_CRASH;
    Raise("onRoadRagePlayerCrash", onRoadRagePlayerCrash);
}

void GameEvents::EnterRoadRagePlayerPositionChange(int n) {
    engine::Trace::Write("hub", {{"event", "onRoadRagePlayerPositionChange"}, {"position", n}});
    onRoadRagePlayerPositionChange.Invoke(n);
}

void GameEvents::EnterRoadRageFinished(FinishState s) {
    // The first result stands: a FAIL that follows a WIN is dropped while the state is still
    // COMPLETE.
    if (state == State::COMPLETE) return;
    state = State::COMPLETE;
    engine::Trace::Write("hub", {{"event", "onRoadRageFinished"}, {"result", FinishStateName(s)}});
    onRoadRageFinished.Invoke(s);
}

void GameEvents::EnterRoadRageBoostBegin() {
    Raise("onRoadRageBoostBegin", onRoadRageBoostBegin);
}
void GameEvents::EnterRoadRageBoostEnd() {
    Raise("onRoadRageBoostEnd", onRoadRageBoostEnd);
}
void GameEvents::EnterTrafficLevelLoaded() {
    Raise("onTrafficLevelLoaded", onTrafficLevelLoaded);
}

void GameEvents::EnterTrafficStopCarCrashed(TrafficStopAICar* car) {
    if (state == State::COMPLETE) return;
    // COMPLETE is set at the crash itself, not at the failure 4 seconds later. Further crashes and
    // a level completion arriving in between are refused by their own guards.
    state = State::COMPLETE;
    engine::Trace::Write("hub", {{"event", "onTrafficStopCarCrashed"}});
    onTrafficStopCarCrashed.Invoke(car);
    Scheduler::Schedule([] { EnterTrafficStopLevelFail(); }, 4.f, "");
}

void GameEvents::EnterTrafficStopCarPassed() {
    Raise("onTrafficStopCarPassed", onTrafficStopCarPassed);
}

void GameEvents::EnterTrafficStopEarnMoney(double amt) {
    engine::Trace::Write("hub", {{"event", "onTrafficStopEarnMoney"}, {"amount", amt}});
    onTrafficStopEarnMoney.Invoke(amt);
}

void GameEvents::EnterTrafficStopLevelComplete() {
    // Works the other way round too: once the level is complete, a later crash no longer schedules
    // a failure.
    if (state == State::COMPLETE) return;
    state = State::COMPLETE;
    Raise("onTrafficStopLevelComplete", onTrafficStopLevelComplete);
}

// Has no state guard, because the crash has already set COMPLETE when the delayed call arrives,
// and a guard like the one above would swallow the failure.
void GameEvents::EnterTrafficStopLevelFail() {
    Raise("onTrafficStopLevelFail", onTrafficStopLevelFail);
}
