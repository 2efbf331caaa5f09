#pragma once
// The event hub of a game scene: one callback list per happening, one raise operation each, and
// the game state. Everything is class-wide and runs on the main thread; every callback has run
// when a raise returns, except for the delayed steps named below (they go through the Scheduler,
// in real time).
//
// Raises that move the state guard against raising twice; a raise whose guard fails has no
// effect at all. Three raises also drive time:
// - SetSlowMo(time, slow): time scale `slow`, physics step slow x 0.02 s, both restored to
//   1 and 0.02 s after `time` real seconds. Not counted: each pending restore still runs.
// - EnterInitialCrash(): slow motion 0.2 for 3 real s, the crash camera, onBombReady 1 real s
//   later (tag "BOMB_READY"; a reset cancels it). The scheduler cannot yet cancel a call made
//   since its last update, so a reset in the crash's own frame would miss it: the arming also
//   checks that no reset came in between, and a reset always leaves no arming behind.
// - EnterTrafficStopCarCrashed(): onTrafficStopLevelFail 4 real s later.
//
// Trace lines (engine::Trace; frame, real and game time are added by the trace):
//   "hub"        {"event": name, ...payload}   every raised event, before its callbacks run;
//                payload: "car" (onCreatePlayerCar), "position" (onRoadRagePlayerPositionChange),
//                "result" (onRoadRageFinished), "amount" (onTrafficStopEarnMoney)
//   "state"      {"from": name, "to": name}    every change of `state`, the direct ones included
//   "time_scale" {"scale": s, "fixed_step": dt, "reason": "slow_mo" | "restore" | "reset"}
//
// onReset's first callback (set up with the list, before any subscriber) puts every
// TriggerPhysicsObject back, so props are asleep again before anyone else sees the reset.
//
// The crash record `CarDestruction::CrashEvent` is the type CarDestructionCrashEvent: the
// vehicles module defines it and aliases it inside CarDestruction, so this header needs no
// vehicle header.

#include <cstdint>
#include <string>

#include "engine/core/ClassState.h"
#include "engine/core/Event.h"

namespace engine {
class GameObject;
}
struct CarDestructionCrashEvent;
class TrafficStopAICar;

class GameEvents {
    // onReset's first callback, put there at set-up and after every runtime teardown.
    static void ResetAllTriggers();
    static engine::Event<> MakeResetList();

public:
    enum class State : std::int32_t {
        INIT = 0,
        MENU = 1,
        PLAYING = 2,
        INITIAL_CRASH = 3,
        CRASH_ENDING = 4,
        COMPLETE = 5,
    };
    enum class FinishState : std::int32_t { WIN = 0, FAIL = 1 };

    static const char* StateName(State s);
    static const char* FinishStateName(FinishState s);

    // The game state. Reads convert to State; every assignment that changes the value writes a
    // "state" trace line (the slingshot sets MENU directly).
    class StateField {
    public:
        operator State() const { return value_; }
        StateField& operator=(State s);

    private:
        State value_ = State::INIT;
    };
    static StateField state;  // defined below the class

    // Events, in declaration order.
    static inline engine::Event<> onReset = MakeResetList();
    static inline engine::Event<> onEnterGameplay;
    static inline engine::Event<> onLevelLoaded;
    static inline engine::Event<> onEnterFailTrigger;
    static inline engine::Event<> onVehicleUnlocked;
    static inline engine::Event<> onVehicleActivated;
    static inline engine::Event<engine::GameObject*> onCreatePlayerCar;
    static inline engine::Event<> onSlingshotStart;
    static inline engine::Event<> onSlingshotLaunch;
    static inline engine::Event<> onSlingshotReset;
    static inline engine::Event<> onInitialCrash;
    static inline engine::Event<> onBombReady;
    static inline engine::Event<> onCrashEnding;
    static inline engine::Event<> onFinalCameraPanComplete;
    static inline engine::Event<> onBombExploded;
    static inline engine::Event<const CarDestructionCrashEvent&> onCarCrash;
    static inline engine::Event<> onRoadRageLevelLoaded;
    static inline engine::Event<const CarDestructionCrashEvent&> onRoadRageCarDestroyed;
    static inline engine::Event<> onRoadRagePlayerCrash;
    static inline engine::Event<int> onRoadRagePlayerPositionChange;
    static inline engine::Event<FinishState> onRoadRageFinished;
    static inline engine::Event<> onRoadRageBoostBegin;
    static inline engine::Event<> onRoadRageBoostEnd;
    static inline engine::Event<> onTrafficLevelLoaded;
    static inline engine::Event<TrafficStopAICar*> onTrafficStopCarCrashed;
    static inline engine::Event<> onTrafficStopCarPassed;
    static inline engine::Event<double> onTrafficStopEarnMoney;
    static inline engine::Event<> onTrafficStopLevelComplete;
    static inline engine::Event<> onTrafficStopLevelFail;

    // Raise operations.
    static void SetSlowMo(float time, float slow);
    static void EnterReset(bool force);
    static void EnterGameplay();
    static void EnterLevelLoaded();
    static void VehicleUnlocked();
    static void VehicleActivated();
    static void EnterCreatePlayerCar(engine::GameObject* car);
    static void SlingshotStart();
    static void EnterSlingshotLaunch();
    static void SlingshotReset();
    static void EnterInitialCrash();
    static void EnterCrashEnding();
    static void EnterFinalCameraPanComplete();
    static void EnterBombExploded();
    static void EnterCarCrash(const CarDestructionCrashEvent& evt);
    static void EnterRoadRageLevelLoaded();
    static void EnterRoadRageCarDestroyed(const CarDestructionCrashEvent& evt);
    static void EnterRoadRagePlayerCrash();
    static void EnterRoadRagePlayerPositionChange(int n);
    static void EnterRoadRageFinished(FinishState s);
    static void EnterRoadRageBoostBegin();
    static void EnterRoadRageBoostEnd();
    static void EnterTrafficLevelLoaded();
    static void EnterTrafficStopCarCrashed(TrafficStopAICar* car);
    static void EnterTrafficStopCarPassed();
    static void EnterTrafficStopEarnMoney(double amt);
    static void EnterTrafficStopLevelComplete();
    static void EnterTrafficStopLevelFail();

    // The normal physics step, restored by resets and by the end of slow motion.
    static constexpr float kFixedStep = 0.02f;
    static constexpr const char* kBombReadyTag = "BOMB_READY";


private:
    static void SetTime(float scale, float fixedStep, const char* reason);
    static void ResetStatics();
    // Counts resets, so that a bomb arming scheduled before one never raises after it.
    static inline std::uint64_t resetCount = 0;
    static inline engine::ClassState resetStatics{[] { ResetStatics(); }};
};

inline GameEvents::StateField GameEvents::state;
