/*
 * Keeps a physics prop dormant until something on the wake layer touches it, and can put it back.
 * Awake registers the prop in the shared objects list, collects its colliders if none were
 * assigned and puts it to sleep; OnTriggerEnter wakes it. Start records the pose that ResetObject
 * restores, and ResetAll does this for the live props.
 */
#include "game/vehicles/TriggerPhysicsObject.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"

ENGINE_COMPONENT(TriggerPhysicsObject, engine::Behaviour) {
    type.Field("body", &TriggerPhysicsObject::body);
    type.Field("triggers", &TriggerPhysicsObject::triggers);
    type.Field("colliders", &TriggerPhysicsObject::colliders);
}

void TriggerPhysicsObject::Awake() {
    objects.push_back(this);
    // Lists filled in the data are kept as they are; Setup would append to them.
    if (triggers.empty() && colliders.empty()) Setup();
    SetAsleep(true);
}

void TriggerPhysicsObject::Setup() {
    if (!body) body = GetComponent<engine::Rigidbody>();
    for (engine::Collider* c : GetComponentsInChildren<engine::Collider>(true)) {
        if (c->isTrigger)
            triggers.emplace_back(c);
        else
            colliders.emplace_back(c);
    }
    // A sleeping prop has its solid colliders off, so without a trigger nothing could wake it.
    if (triggers.empty()) {
        auto* box = gameObject()->AddComponent<engine::BoxCollider>();
        box->size = engine::Vector3::one() * 1.5f;
        box->isTrigger = true;
        triggers.emplace_back(box);
    }
}

void TriggerPhysicsObject::Start() {
    position = transform()->position();
    rotation = transform()->rotation();
}

void TriggerPhysicsObject::OnDestroy() {
    auto it = std::find(objects.begin(), objects.end(), this);
    if (it != objects.end()) objects.erase(it);
}

// Triggers and solid colliders are opposites: asleep, the triggers are on and the body is
// kinematic; awake, the solid colliders are on and physics moves the body.
void TriggerPhysicsObject::SetAsleep(bool asleep) {
    for (auto& t : triggers)
        if (t) t->SetEnabled(asleep);
    for (auto& c : colliders)
        if (c) c->SetEnabled(!asleep);
    if (body) body->SetIsKinematic(asleep);
}

void TriggerPhysicsObject::OnTriggerEnter(engine::Collider* other) {
    if (!other || other->gameObject()->layer() != kWakeLayer) return;
    engine::Trace::Write("prop", {{"action", "wake"}, {"name", gameObject()->name()}});
    SetAsleep(false);
}

void TriggerPhysicsObject::ResetObject() {
    // Motion is cleared before the body turns kinematic, so none is left over for the next wake.
    if (body) {
        body->SetVelocity(engine::Vector3::zero());
        body->SetAngularVelocity(engine::Vector3::zero());
    }
    SetAsleep(true);
    transform()->SetPositionAndRotation(position, rotation);
    if (body) {
        body->SetPosition(position);
        body->SetRotation(rotation);
    }
}

// OnDestroy erases from objects, which would break a loop running over it directly; a prop
// destroyed midway leaves an empty Ref and is skipped.
void TriggerPhysicsObject::ResetAll() {
    // A reset may destroy props (a level's world is swapped): work on a snapshot of live ones.
    std::vector<engine::Ref<TriggerPhysicsObject>> live(objects.begin(), objects.end());
    for (auto& p : live)
        if (p) p->ResetObject();
}
