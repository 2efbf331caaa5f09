/*
 * Runs a one-shot bomb through the flags `armed` and `exploded`. Game events arm and disarm it,
 * and Update watches for the tap that calls Explode. Explode throws and wrecks the cars in range,
 * then stores the place and time of the blast, from which later Updates throw latecomers until the
 * duration is over. `hitCars` is shared by both stages so that no car is thrown twice, and `hits`
 * is a scratch buffer that each overlap query overwrites.
 */
#include "game/vehicles/CarBomb.h"

#include <algorithm>

#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/core/math/Random.h"
#include "engine/data/FieldCodec.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameEvents.h"
#include "game/core/HapticUtil.h"
#include "game/economy/UpgradeManager.h"
#include "game/ui/UIHudScreen.h"

ENGINE_COMPONENT(CarBomb, engine::Behaviour) {
    type.Field("explosionIndicatorTemplate", &CarBomb::explosionIndicatorTemplate);
    type.Field("radius", &CarBomb::radius);
    type.Field("power", &CarBomb::power);
    type.Field("explosionDuration", &CarBomb::explosionDuration);
}

using engine::Mathf;
using engine::Vector3;

std::string CarBomb::Message(int otherCars) {
    return otherCars <= 1 ? "1 Car Exploded!" : std::to_string(otherCars) + " Cars Exploded!";
}

void CarBomb::Awake() {
    carData = GetComponent<CarData>();
    carDestruction = GetComponent<CarDestruction>();
    upgrade = UpgradeManager::Get("bomb");
    if (upgrade) upgrade->onBuyUpgrade.Add(this, &CarBomb::Refresh);
    Refresh();
    GameEvents::onLevelLoaded.Add(this, &CarBomb::Refresh);
    GameEvents::onBombReady.Add(this, &CarBomb::Arm);
    GameEvents::onCrashEnding.Add(this, &CarBomb::Disarm);
}

void CarBomb::OnDestroy() {
    if (upgrade) upgrade->onBuyUpgrade.Remove(this, &CarBomb::Refresh);
    GameEvents::onLevelLoaded.Remove(this, &CarBomb::Refresh);
    GameEvents::onBombReady.Remove(this, &CarBomb::Arm);
    GameEvents::onCrashEnding.Remove(this, &CarBomb::Disarm);
}

float CarBomb::UpgradeShare() const {
    if (!upgrade || upgrade->maxLevel <= 0) return 0;
    // Both sides are cast because a whole-number division would drop the fraction: level 3 of 10
    // must give 0.3, not 0.
    return static_cast<float>(upgrade->level) / static_cast<float>(upgrade->maxLevel);
}

// Overwrites the three values from the upgrade share, so what the fields held before is lost. A
// share of 0.5 gives radius 11.5, power 4.5 and duration 0.625. It runs again after each purchase
// and level load.
void CarBomb::Refresh() {
    const float r = UpgradeShare();
    radius = Mathf::Lerp(5, 18, r);
    power = Mathf::Lerp(1, 8, r);
    explosionDuration = Mathf::Lerp(0.25f, 1, r);
}

void CarBomb::Arm() {
    armed = true;
    engine::Trace::Write("bomb", {{"action", "armed"}, {"radius", radius}});
    if (!explosionIndicatorTemplate) return;
    engine::GameObject* marker = engine::Object::Instantiate(explosionIndicatorTemplate.get(), transform(), false);
    marker->transform()->SetLocalPosition(Vector3::zero());
    // The scale is a diameter, hence twice the radius: a radius of 5 gives 10, which fits a
    // template one unit wide.
    marker->transform()->SetLocalScale(Vector3::one() * (2 * radius));
    explosionIndicator = marker;
}

void CarBomb::Disarm() {
    // After an explosion `armed` is already false, so the crash ending then leaves no "disarmed"
    // line in the trace.
    if (!armed) return;
    armed = false;
    engine::Trace::Write("bomb", {{"action", "disarmed"}});
}

void CarBomb::Update() {
    // On the frame of the tap Explode runs first and the blast window opens straight away. The
    // cars it has just hit are in `hitCars`, so the loop below passes over them.
    if (armed && !exploded && engine::Input::GetMouseButtonDown(0)) Explode();
    if (!exploded || engine::Time::time() - explosionTime >= explosionDuration) return;
    // Cars that come into range during the blast are thrown, not wrecked.
    const int n = CarsInRange(explosionPosition);
    for (int i = 0; i < n; ++i) {
        CarData* car = hits[static_cast<size_t>(i)]->GetComponentInParent<CarData>();
        if (!car || std::any_of(hitCars.begin(), hitCars.end(), [car](auto& c) { return c.get() == car; })) continue;
        if (engine::Rigidbody* body = car->carBody.get()) {
            Vector3 v = body->velocity();
            // Latecomers get half the lift of the first blast, so power 8 gives 4 here. Only the
            // vertical speed is replaced; the car keeps its horizontal motion.
            v.y = power * 0.5f;
            body->SetVelocity(v);
            body->AddTorque(engine::Random::onUnitSphere() * power, engine::ForceMode::VelocityChange);
        }
        hitCars.emplace_back(car);
    }
}

// Fills `hits`, which has room for 256 colliders, and returns how many entries count. Entries past
// that number are left over from earlier queries, and the next query replaces them all.
int CarBomb::CarsInRange(const Vector3& at) {
    return engine::Physics::OverlapSphereNonAlloc(at, radius, hits, 1 << engine::Layers::NameToLayer("Car"));
}

void CarBomb::Explode() {
    if (exploded) return;
    if (explosionIndicator) engine::Object::Destroy(explosionIndicator.get());
    hitCars.clear();
    const Vector3 here = transform()->position();
    const int n = CarsInRange(here);
    for (int i = 0; i < n; ++i) {
        CarData* car = hits[static_cast<size_t>(i)]->GetComponentInParent<CarData>();
        // A car can have several colliders in range that all lead to the same CarData. Without
        // this check it would be spun and counted once for each of them.
        if (!car || std::any_of(hitCars.begin(), hitCars.end(), [car](auto& c) { return c.get() == car; })) continue;
        if (engine::Rigidbody* body = car->carBody.get()) {
            Vector3 v = body->velocity();
            v.y = power;
            body->SetVelocity(v);
            body->AddTorque(engine::Random::onUnitSphere() * power * 2, engine::ForceMode::VelocityChange);
        }
        if (CarDestruction* d = car->destruction()) d->Destroy();
        hitCars.emplace_back(car);
    }
    // Takes off the player's own car, which sits at the centre of the blast: four cars hit means
    // three others. An empty list would give -1, which Message words as one car and the trace
    // writes as 0.
    const int others = static_cast<int>(hitCars.size()) - 1;
    const std::string message = Message(others);
    if (UIHudScreen::instance) UIHudScreen::instance->ShowBombMessage(message);

    // Reuses the buffer, which is possible because the car loop has finished with its entries.
    const int debris = engine::Physics::OverlapSphereNonAlloc(here, radius, hits,
                                                              1 << engine::Layers::NameToLayer("CarDebris"));
    for (int i = 0; i < debris; ++i) {
        engine::Rigidbody* body = hits[static_cast<size_t>(i)]->GetComponentInParent<engine::Rigidbody>();
        if (!body) continue;
        // A velocity change ignores mass, so light and heavy parts are thrown up at the same
        // speed.
        body->AddForce(Vector3::up() * power, engine::ForceMode::VelocityChange);
        body->AddTorque(engine::Random::onUnitSphere() * power * 5, engine::ForceMode::VelocityChange);
    }
    explosionPosition = here;
    explosionTime = engine::Time::time();
    GameEvents::SetSlowMo(1, 0.2f);
    if (carData && carData->bombExplosion) {
        // The effect's size follows the upgrade as well: a share of 0 gives scale 2, 0.5 gives 5
        // and 1 gives 8.
        carData->bombExplosion->transform()->SetLocalScale(Vector3::one() * Mathf::Lerp(2, 8, UpgradeShare()));
        carData->bombExplosion->SetActive(true);
    }
    armed = false;
    // Opens the throw window in Update and blocks any second blast, since nothing in this class
    // clears it again.
    exploded = true;
    engine::Trace::Write("bomb", {{"action", "exploded"}, {"cars", others < 0 ? 0 : others}, {"message", message}});
    HapticUtil::Haptic(HapticTypes::MediumImpact);
    GameEvents::EnterBombExploded();
}
