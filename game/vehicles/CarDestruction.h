#pragma once
// The crash response of a car. A new contact with another car (or, where allowed, the world)
// that is hard enough becomes a CrashEvent: which zones of the car were hit, how hard (forceDt,
// 0 at `minForceToDeform`, 1 at `maxForceToDeform`) and by whom. The response then dents the
// parts within `deformRadius` of the impact, breaks off those hit hard, knocks off the wheels of
// a hit corner, cuts the engine, starts smoke and fire, kicks the car up once, measures the
// share of parts gone (`destructionAmount`) and announces the crash: first through the hub
// (GameEvents::EnterCarCrash, its onCarCrash), then through the car's own onTakeCrashDamage.
//
// Accepted crashes are at least 0.25 s of game time apart, so one impact is one crash even when
// physics reports several contacts. Delayed smoke and fire go through the Scheduler (real time).
// State goes one way: intact, damaged (at the first crash), exploded (no contact counts after).
//
// Trace lines: "crash" {"car", "hitBy" (a car's object name or null), "world", "forceDt",
// "left", "right", "back", "front"} for every accepted crash, before the hub's line;
// "car_exploded" {"car", "effect"}.

#include <array>
#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "game/vehicles/CarData.h"

class CarController;
class CarDestruction;

// CarDestruction::CrashEvent (the hub declares it under this name).
struct CarDestructionCrashEvent {
    engine::Ref<CarData> carData;
    engine::Ref<CarDestruction> destruction;
    // Empty for a world hit or a hit by something that is not a car.
    engine::Ref<CarData> carThatHitUs;
    bool isWorldHit = false;
    float forceDt = 0;
    bool leftHit = false;
    bool rightHit = false;
    bool backHit = false;
    bool frontHit = false;
};

class CarDestruction : public engine::Behaviour {
public:
    using CrashEvent = CarDestructionCrashEvent;

    // The relative velocity of every contact with the world, before any other test.
    engine::Event<engine::Vector3> onHitWorld;
    // When set and answering false, the crash is ignored entirely.
    std::function<bool(const CrashEvent&)> queryAllowCrashResponse;
    engine::Event<const CrashEvent&> onTakeCrashDamage;
    float minForceToDeform = 5;
    float maxForceToDeform = 10;
    float deformRadius = 1.5f;
    // (enabled, from Behaviour: false means the car takes no damage; onHitWorld still fires)
    bool worldCanDamage = false;
    bool useUpwardsForceOnCrash = true;
    bool disableEngineOnCrash = true;
    bool explodeOnWorldHit = false;
    engine::Ref<CarData> carData;
    engine::Ref<CarController> controller;
    float lastDeform = 0;
    std::array<engine::Collider*, 32> hits{};
    bool hasTakenDamage = false;
    bool hasExploded = false;
    float destructionAmount_ = 0;
    int layerCar = -1;
    int layerWorld = -1;

    bool isDamaged() const { return hasTakenDamage; }
    float destructionAmount() const { return destructionAmount_; }

    // The 0..1 force share of a contact at relative speed v.
    float ForceDt(float v) const;
    // Fills the four zone flags from the impact point in the car's local frame.
    void ZonesOf(const engine::Vector3& localPoint, CrashEvent& evt) const;

    // The response to a contact, as a collision callback receives it.
    void OnCollisionEnter(const engine::Collision& collision) override;

    // Smoke and fire (and the blast when `withEffect`), then Destroy(). Once only.
    void Explode(bool withEffect);
    // Wrecks the car: every part off (the roof too), wheels off, engine cut. Once only.
    void Destroy();

    void Awake() override;

private:
    void Respond(const engine::Collision& collision);
    void SwitchOn(const engine::Ref<engine::GameObject>& effect) const;
    // Engine fire after a random 1..3 real seconds, on a fair coin, when `forceDt` allows.
    void ScheduleFire();
    void BreakWheels(bool frontLeft, bool frontRight, bool backLeft, bool backRight);
    void UpdateDestructionAmount();
    void CutEngine();
};
