/*
 * Turns physics contacts into damage on one car. OnCollisionEnter passes contacts to Respond,
 * which filters them, builds a CrashEvent, dents and breaks parts, refreshes the destruction share
 * and only then tells listeners, so they see the finished state. Explode and Destroy wreck the car
 * outright, and Respond may call Explode itself after a hard world hit. The hasExploded flag
 * closes the whole path, while lastDeform spaces out accepted crashes. Delayed effects hold a Ref
 * to the car and check it when they run, since the car may be gone by then.
 */
#include "game/vehicles/CarDestruction.h"

#include <algorithm>
#include <span>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Mathf.h"
#include "engine/core/math/Random.h"
#include "engine/data/FieldCodec.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameEvents.h"
#include "game/core/Scheduler.h"
#include "game/vehicles/CarController.h"
#include "game/vehicles/DeformedMesh.h"

ENGINE_COMPONENT(CarDestruction, engine::Behaviour) {
    type.Field("minForceToDeform", &CarDestruction::minForceToDeform);
    type.Field("maxForceToDeform", &CarDestruction::maxForceToDeform);
    type.Field("deformRadius", &CarDestruction::deformRadius);
    type.Field("worldCanDamage", &CarDestruction::worldCanDamage);
    type.Field("useUpwardsForceOnCrash", &CarDestruction::useUpwardsForceOnCrash);
    type.Field("disableEngineOnCrash", &CarDestruction::disableEngineOnCrash);
    type.Field("explodeOnWorldHit", &CarDestruction::explodeOnWorldHit);
}

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {
// Accepted crashes of one car, and dents of one part, are at least this far apart (game time).
constexpr float kCrashInterval = 0.25f;

std::string NameOf(const CarData* car) {
    return car ? car->gameObject()->name() : std::string();
}
}  // namespace

void CarDestruction::Awake() {
    carData = GetComponent<CarData>();
    controller = GetComponent<CarController>();
    layerCar = engine::Layers::NameToLayer("Car");
    layerWorld = engine::Layers::NameToLayer("World");
}

// With limits 5 and 10, a speed of 7.5 gives 0.5, and 10 or more gives 1.
float CarDestruction::ForceDt(float v) const {
    return engine::Mathf::InverseLerp(minForceToDeform, maxForceToDeform, v);
}

// The zones are the outer quarters of the car, and the middle half sets no flag. With carSize (2,
// 4) the limits are 0.5 sideways and 1 lengthwise, so a hit at x 0.6, z 1.5 is right and front,
// while x 0.3, z 0.8 is neither.
void CarDestruction::ZonesOf(const Vector3& local, CrashEvent& evt) const {
    const engine::Vector2 size = carData ? carData->carSize : engine::Vector2();
    evt.frontHit = local.z > size.y * 0.25f;
    evt.backHit = local.z < -size.y * 0.25f;
    evt.leftHit = local.x < -size.x * 0.25f;
    evt.rightHit = local.x > size.x * 0.25f;
}

void CarDestruction::OnCollisionEnter(const engine::Collision& collision) {
    if (hasExploded) return;
    Respond(collision);
}

void CarDestruction::Respond(const engine::Collision& collision) {
    engine::Collider* other = collision.collider();
    if (!other) return;
    // A part the other car lost to this same contact a moment ago still counts as that car.
    CarData* brokenFrom = CarData::BrokenOffThisStep(other->gameObject());
    const int otherLayer = brokenFrom ? layerCar : other->gameObject()->layer();
    const bool worldHit = otherLayer == layerWorld;
    if (worldHit) onHitWorld.Invoke(collision.relativeVelocity());
    if (!enabled()) return;
    // lastDeform starts at 0, so contacts in the first 0.25 s of game time are turned away as
    // well.
    if (engine::Time::time() - lastDeform < kCrashInterval) return;
    if (!(otherLayer == layerCar || (worldCanDamage && worldHit))) return;

    const float v = collision.relativeVelocity().magnitude();
    if (v < minForceToDeform) return;
    // A contact reported without points has nowhere to dent.
    if (collision.contactCount() == 0 || !carData) return;

    Vector3 p;
    // All contact points are averaged into one impact point, which then serves for the zones, the
    // dents and the particles.
    for (const auto& c : collision.contacts()) p += c.point;
    p = p / static_cast<float>(collision.contactCount());
    const Vector3 local = transform()->InverseTransformPoint(p);

    CrashEvent evt;
    evt.carData = carData;
    evt.destruction = this;
    evt.isWorldHit = worldHit;
    evt.forceDt = ForceDt(v);
    // A part that has just broken off sits at the scene root, where a search through its parents
    // no longer finds the car; the noted car is used instead.
    if (!worldHit)
        evt.carThatHitUs = brokenFrom ? brokenFrom : other->gameObject()->GetComponentInParent<CarData>(true);
    ZonesOf(local, evt);

    if (queryAllowCrashResponse && !queryAllowCrashResponse(evt)) return;
    // Set only after every filter and the query have passed, so a refused contact does not hold
    // back the next one.
    lastDeform = engine::Time::time();

    // Dentable parts of this car near the impact.
    const int found = engine::Physics::OverlapSphereNonAlloc(p, deformRadius, std::span(hits), 1 << layerCar);
    // Collected in full before anything breaks, because Break changes a part's layer. The search
    // returns parts of every car in range, hence the owner check, and a part with several
    // colliders is listed once.
    std::vector<DeformedMesh*> dents;
    for (int i = 0; i < found; ++i) {
        for (DeformedMesh* d : hits[static_cast<size_t>(i)]->gameObject()->GetComponents<DeformedMesh>()) {
            if (d->carData.get() != carData.get()) continue;
            if (std::find(dents.begin(), dents.end(), d) == dents.end()) dents.push_back(d);
        }
    }
    // These are raw pointers, and breaking parts or wheels can destroy colliders, so none is kept
    // past the search.
    hits.fill(nullptr);
    // Listeners called at the end may destroy this car; the Ref shows whether it still exists.
    const Ref<CarDestruction> self(this);
    for (DeformedMesh* d : dents) {
        CarData::ObjectPart* part = d->carPart();
        if (!part) continue;
        const CarData::PartType type = part->partType;
        // The dent radius grows from half to all of deformRadius: at 1.5 and forceDt 0.5 it is 1.5
        // x 0.75 = 1.125.
        if (type != CarData::PartType::WINDOW && type != CarData::PartType::WHEEL)
            d->Deform(p, deformRadius * (evt.forceDt * 0.5f + 0.5f));
        // With limits 5 and 10, parts start to come off above a speed of 7.5. Wheels are left to
        // BreakWheels.
        if (evt.forceDt > 0.5f && type != CarData::PartType::WHEEL) part->Break(false);
    }

    // A wheel needs both flags of its corner, so a square frontal hit costs none. Force plays no
    // part: any accepted crash on a corner will do.
    BreakWheels(evt.leftHit && evt.frontHit, evt.rightHit && evt.frontHit, evt.leftHit && evt.backHit,
                evt.rightHit && evt.backHit);
    if (disableEngineOnCrash) CutEngine();

    // Smoke starts 0 to 3 s after a frontal hit, and the fire delay of 1 to 3 s is added to that,
    // so fire can appear 1 to 6 s after the crash.
    if (evt.frontHit) {
        const float forceDt = evt.forceDt;
        Scheduler::Schedule(
            [self, forceDt] {
                if (!self) return;
                self->SwitchOn(self->carData ? self->carData->engineSmokeParticles : Ref<GameObject>());
                if (forceDt > 0.5f) self->ScheduleFire();
            },
            engine::Random::Range(0.f, 3.f));
    }

    // The kick and the particles belong to the first accepted crash only. VelocityChange ignores
    // mass: forceDt 0.5 with a draw of 2 adds 1 to the upward speed of a light or heavy car alike.
    if (!hasTakenDamage) {
        hasTakenDamage = true;
        if (useUpwardsForceOnCrash && carData->carBody) {
            const float up = engine::Random::Range(1.5f, 3.f);
            carData->carBody->AddForce(Vector3::up() * (evt.forceDt * up), engine::ForceMode::VelocityChange);
            const Vector3 axis = engine::Random::onUnitSphere();
            const float spin = engine::Random::Range(2.f, 8.f);
            carData->carBody->AddTorque(axis * (evt.forceDt * spin), engine::ForceMode::VelocityChange);
        }
        if (carData->crashParticlesTemplate)
            engine::Object::Instantiate(carData->crashParticlesTemplate.get(), p, engine::Quaternion::identity());
    }

    UpdateDestructionAmount();
    // Needs the fresh share: 2 of 10 parts gone is 0.2 and explodes, 1 of 10 is not enough.
    // Listeners below then already see an exploded car with a share of 1.
    if (worldHit && hasTakenDamage && destructionAmount_ > 0.15f && explodeOnWorldHit) Explode(true);

    engine::Trace::Write("crash", {{"car", NameOf(carData.get())},
                                   {"hitBy", evt.carThatHitUs ? nlohmann::json(NameOf(evt.carThatHitUs.get()))
                                                              : nlohmann::json(nullptr)},
                                   {"world", evt.isWorldHit},
                                   {"forceDt", evt.forceDt},
                                   {"left", evt.leftHit},
                                   {"right", evt.rightHit},
                                   {"back", evt.backHit},
                                   {"front", evt.frontHit}});
    GameEvents::EnterCarCrash(evt);
    if (self) onTakeCrashDamage.Invoke(evt);
}

void CarDestruction::UpdateDestructionAmount() {
    if (!carData) return;
    const auto& parts = carData->parts;
    // A car without breakable parts stays at 0 rather than 0/0.
    if (parts.empty()) {
        destructionAmount_ = 0;
        return;
    }
    // Wheels left the list in CarData::Awake, so losing them does not raise the share.
    const auto gone = std::count_if(parts.begin(), parts.end(), [](const auto& p) { return p.isDestroyed; });
    destructionAmount_ = static_cast<float>(gone) / static_cast<float>(parts.size());
}

void CarDestruction::SwitchOn(const Ref<GameObject>& effect) const {
    if (effect) effect->SetActive(true);
}

void CarDestruction::ScheduleFire() {
    const Ref<CarDestruction> self(this);
    Scheduler::Schedule(
        [self] {
            if (!self || !self->carData || !self->carData->engineFireParticles) return;
            // The integer range excludes its upper end, so this draws 0 or 1. Each scheduled call
            // tosses its own coin.
            if (engine::Random::Range(0, 2) == 0) self->SwitchOn(self->carData->engineFireParticles);
        },
        engine::Random::Range(1.f, 3.f));
}

void CarDestruction::BreakWheels(bool frontLeft, bool frontRight, bool backLeft, bool backRight) {
    if (!carData) return;
    CarData& car = *carData;
    if (frontLeft && car.wheelFrontLeft.obj) car.wheelFrontLeft.Break(false);
    if (frontRight && car.wheelFrontRight.obj) car.wheelFrontRight.Break(false);
    if (backLeft && car.wheelBackLeft.obj) car.wheelBackLeft.Break(false);
    if (backRight && car.wheelBackRight.obj) car.wheelBackRight.Break(false);
}

void CarDestruction::CutEngine() {
    // Zeroing the limit, not the input, keeps the engine dead whatever the owner goes on writing;
    // the steering and braking limits stay as they are.
    if (controller) controller->maxMotorTorque = 0;
}

// Must leave hasExploded unset, because Destroy returns at once when it finds the flag and no part
// would come off.
void CarDestruction::Explode(bool withEffect) {
    if (hasExploded) return;
    if (carData) {
        SwitchOn(carData->engineSmokeParticles);
        SwitchOn(carData->engineFireParticles);
        if (withEffect) SwitchOn(carData->bombExplosion);
    }
    engine::Trace::Write("car_exploded", {{"car", NameOf(carData.get())}, {"effect", withEffect}});
    Destroy();
}

void CarDestruction::Destroy() {
    if (hasExploded) return;
    hasTakenDamage = true;
    // Raised before the parts fly off, so contacts they cause are no longer answered as crashes.
    hasExploded = true;
    if (disableEngineOnCrash) CutEngine();
    if (!carData) return;
    SwitchOn(carData->engineSmokeParticles);
    ScheduleFire();
    auto& parts = carData->parts;
    // Forced, so the roof goes wherever it stands relative to the doors in the list.
    for (size_t i = 0; i < parts.size(); ++i) parts[i].Break(true);
    // Written directly, not counted: body and dash never come off, so a car of 10 parts with both
    // would only reach 0.8.
    destructionAmount_ = 1;
    BreakWheels(true, true, true, true);
}
