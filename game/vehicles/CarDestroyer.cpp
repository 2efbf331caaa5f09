/*
 * Clears traffic at the end of a road: a car entering the trigger is destroyed if intact and
 * halted if damaged. It works only while isActive is set, and each reset event sets it again.
 */
#include "game/vehicles/CarDestroyer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameEvents.h"
#include "game/vehicles/AICar.h"

ENGINE_COMPONENT(CarDestroyer, engine::Behaviour) {
    type.Field("isActive", &CarDestroyer::isActive);
    type.Field("collider", &CarDestroyer::collider);
}

void CarDestroyer::Awake() {
    if (!collider) collider = GetComponent<engine::Collider>();
    GameEvents::onReset.Add(this, &CarDestroyer::OnReset);
}

void CarDestroyer::OnDestroy() { GameEvents::onReset.Remove(this, &CarDestroyer::OnReset); }

void CarDestroyer::OnReset() { isActive = true; }

void CarDestroyer::OnTriggerEnter(engine::Collider* other) {
    if (!isActive || !other) return;
    AICar* car = other->GetComponentInParent<AICar>();
    if (!car) return;
    // A car without a destruction component counts as undamaged and is removed too.
    if (!car->destruction || !car->destruction->isDamaged()) {
        engine::Trace::Write("road_end", {{"car", car->gameObject()->name()}, {"action", "removed"}});
        engine::Object::Destroy(car->gameObject());
        return;
    }
    // Only the current motion is zeroed; the body stays dynamic, so a later hit can still push the
    // wreck.
    if (car->body) {
        car->body->SetVelocity(engine::Vector3::zero());
        car->body->SetAngularVelocity(engine::Vector3::zero());
    }
    engine::Trace::Write("road_end", {{"car", car->gameObject()->name()}, {"action", "stopped"}});
}
