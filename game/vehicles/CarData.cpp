/*
 * Holds the rules for breaking, denting and painting a car's parts, and carries them out. Awake
 * registers the car, takes the wheels out of the part list and ties each dentable part to its
 * entry by index, so the list must keep its order from then on. ObjectPart::Break turns a part
 * into loose debris and reports it back to its car, which owns the debris until OnDestroy. Breaks
 * are also noted in a static list shared by all cars, through which a crash response can still
 * trace a fresh piece of debris to its car.
 */
#include "game/vehicles/CarData.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Random.h"
#include "engine/physics/PhysicsWorld.h"  // complete shape types for adding colliders
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/RenderAssets.h"
#include "game/vehicles/CarDestruction.h"
#include "game/vehicles/DeformedMesh.h"

ENGINE_STRUCT(CarDataColorPair) {
    s.Field("primary", &CarDataColorPair::primary);
    s.Field("secondary", &CarDataColorPair::secondary);
}

ENGINE_STRUCT(CarData::ObjectPart) {
    s.Field("obj", &CarData::ObjectPart::obj);
    s.Field("mesh", &CarData::ObjectPart::mesh);
    s.Field("collisionMesh", &CarData::ObjectPart::collisionMesh);
    s.Field("body", &CarData::ObjectPart::body);
    s.Field("renderer", &CarData::ObjectPart::renderer);
    s.Field("partType", &CarData::ObjectPart::partType);
    s.Field("car", &CarData::ObjectPart::car);
    s.Field("isDestroyed", &CarData::ObjectPart::isDestroyed);
}

ENGINE_COMPONENT(CarData, engine::Behaviour) {
    type.Field("detachedParts", &CarData::detachedParts);
    type.Field("vehicleType", &CarData::vehicleType);
    type.Field("parts", &CarData::parts);
    type.Field("wheelFrontLeft", &CarData::wheelFrontLeft);
    type.Field("wheelFrontRight", &CarData::wheelFrontRight);
    type.Field("wheelBackLeft", &CarData::wheelBackLeft);
    type.Field("wheelBackRight", &CarData::wheelBackRight);
    type.Field("carBody", &CarData::carBody);
    type.Field("carSize", &CarData::carSize);
    type.Field("brokenGlassMaterial", &CarData::brokenGlassMaterial);
    type.Field("crashParticlesTemplate", &CarData::crashParticlesTemplate);
    type.Field("engineSmokeParticles", &CarData::engineSmokeParticles);
    type.Field("engineFireParticles", &CarData::engineFireParticles);
    type.Field("bombExplosion", &CarData::bombExplosion);
    type.Field("boosterParticles", &CarData::boosterParticles);
    type.Field("carName", &CarData::carName);
    type.Field("carValue", &CarData::carValue);
    type.Field("colors", &CarData::colors);
}

using engine::GameObject;
using engine::Ref;

const char* CarData::PartTypeName(PartType type) {
    switch (type) {
        case PartType::BODY: return "BODY";
        case PartType::DASH: return "DASH";
        case PartType::PANEL: return "PANEL";
        case PartType::ROOF: return "ROOF";
        case PartType::DOOR: return "DOOR";
        case PartType::HOOD: return "HOOD";
        case PartType::WINDOW: return "WINDOW";
        case PartType::WHEEL: return "WHEEL";
        case PartType::LIGHT: return "LIGHT";
        case PartType::BRAKE: return "BRAKE";
        case PartType::STEERING_WHEEL: return "STEERING_WHEEL";
    }
    return "";
}

bool CarData::IsDeformable(PartType type) {
    return type != PartType::WINDOW && type != PartType::WHEEL && type != PartType::LIGHT;
}

// Only the first gate: Break adds further conditions for roofs and wheels.
bool CarData::CanBreakOff(PartType type) {
    return type != PartType::BODY && type != PartType::DASH;
}

bool CarData::IsRepainted(PartType type) {
    switch (type) {
        case PartType::BODY:
        case PartType::PANEL:
        case PartType::ROOF:
        case PartType::DOOR:
        case PartType::HOOD: return true;
        default: return false;
    }
}

CarDestruction* CarData::destruction() {
    if (!destruction_) destruction_ = GetComponent<CarDestruction>();
    return destruction_.get();
}

CarData::ObjectPart* CarData::FindPart(const GameObject* obj) {
    for (auto& p : parts)
        if (p.obj.get() == obj) return &p;
    return nullptr;
}

// Looks at the part list only, so after Awake a count for WHEEL is 0 even when wheels are off.
int CarData::CountDestroyedParts(PartType type) const {
    int n = 0;
    for (const auto& p : parts) n += p.partType == type && p.isDestroyed;
    return n;
}

// The result depends on list order, because an unforced roof counts the doors already off when its
// turn comes: DOOR, DOOR, ROOF loses all three, while ROOF, DOOR, DOOR keeps the roof.
void CarData::Explode() {
    // Breaking never adds or removes entries, so the loop may index.
    for (size_t i = 0; i < parts.size(); ++i) parts[i].Break(false);
}

void CarData::SetColor(const ColorPair& color) {
    for (auto& p : parts) {
        if (!IsRepainted(p.partType) || !p.renderer) continue;
        // Covers a repaint that comes before Awake has made the block.
        if (!propBlock) {
            engine::Debug::Log("propBlock is Null for" + carName);
            propBlock = std::make_unique<engine::MaterialPropertyBlock>();
        }
        // The one block is scratch space reused for each part. Loading the renderer's current
        // overrides first keeps those other than the two colors when the block is written back.
        p.renderer->GetPropertyBlock(*propBlock);
        propBlock->SetColor("_Color", color.primary);
        propBlock->SetColor("_Color2", color.secondary);
        p.renderer->SetPropertyBlock(*propBlock);
    }
}

void CarData::Awake() {
    objects.push_back(this);
    propBlock = std::make_unique<engine::MaterialPropertyBlock>();
    engine::Debug::Log("propBlock created for" + carName);

    // Wheels leave the list first: the dent components below keep the index of their entry,
    // which must not move afterwards. Wheels never dent, so the order changes nothing else.
    std::erase_if(parts, [](const ObjectPart& p) { return p.partType == PartType::WHEEL; });
    // Break reaches the debris list, the broken-off note and the trace name through this
    // reference, so a wheel without it would come off but never be cleaned up with the car.
    for (ObjectPart* wheel : {&wheelFrontLeft, &wheelFrontRight, &wheelBackLeft, &wheelBackRight})
        if (!wheel->car) wheel->car = this;

    for (size_t i = 0; i < parts.size(); ++i) {
        ObjectPart& p = parts[i];
        // The back reference is the designer's; a part listed without one still belongs here.
        if (!p.car) p.car = this;
        if (!IsDeformable(p.partType) || !p.obj) continue;
        // A DeformedMesh already placed on the part is reused, so the part does not end up with
        // two.
        DeformedMesh* dent = p.obj->GetComponent<DeformedMesh>();
        if (!dent) dent = p.obj->AddComponent<DeformedMesh>();
        dent->carData = this;
        dent->partIndex = static_cast<int>(i);
    }

    for (const Ref<GameObject>* fx : {&bombExplosion, &engineSmokeParticles, &engineFireParticles})
        if (*fx) (*fx)->SetActive(false);
    for (auto& booster : boosterParticles)
        if (booster) booster->SetActive(false);
}

void CarData::OnDestroy() {
    // Broken parts were moved to the scene root, so destroying the car's own object does not take
    // them along.
    for (auto& part : detachedParts)
        if (part) engine::Object::Destroy(part.get());
    std::erase(objects, this);
}

// The list is emptied at the first break of a new physics step, not at the end of the old one, so
// stale entries stay in it until then.
void CarData::NoteBrokenOff(GameObject* obj) {
    const double now = engine::Time::fixedTimeAsDouble();
    if (now != brokenStepTime) {
        brokenThisStep.clear();
        brokenStepTime = now;
    }
    brokenThisStep.push_back({obj, this});
}

CarData* CarData::BrokenOffThisStep(const GameObject* obj) {
    // Rejects those stale entries. Comparing doubles exactly works because both sides are readings
    // of the same step clock, not computed values.
    if (engine::Time::fixedTimeAsDouble() != brokenStepTime) return nullptr;
    for (auto& b : brokenThisStep)
        if (b.obj.get() == obj) return b.car.get();
    return nullptr;
}

// Every refusal comes before the first change, so a part that may not come off yet is left intact
// and can be tried again later.
void CarData::ObjectPart::Break(bool forceFullDestruction) {
    if (isDestroyed || !obj) return;
    if (!CanBreakOff(partType)) return;
    // With one door off an unforced roof stays; with two it goes. A roof without a car reference
    // has no doors to count and comes off only when forced.
    if (partType == PartType::ROOF && !forceFullDestruction) {
        if (!car || car->CountDestroyedParts(PartType::DOOR) < 2) return;
    }
    if (partType == PartType::WHEEL) {
        auto* wheel = obj->GetComponent<engine::WheelCollider>();
        if (!wheel) return;
        // The ball takes over the wheel's radius and center, which have to be read before the
        // wheel collider is destroyed.
        auto* ball = obj->AddComponent<engine::SphereCollider>();
        ball->radius = wheel->radius;
        ball->center = wheel->center;
        engine::Object::Destroy(wheel);
    }
    if (partType == PartType::WINDOW && renderer && car && car->brokenGlassMaterial)
        renderer->SetSharedMaterial(car->brokenGlassMaterial);

    // Crash responses look for the "Car" layer, so from here on the part neither counts as a car
    // in a contact nor turns up in the search for dentable parts. NoteBrokenOff below makes the
    // exception for the current step.
    obj->SetLayer(engine::Layers::NameToLayer("CarDebris"));
    auto* rb = obj->AddComponent<engine::Rigidbody>();
    body = rb;
    // Passing true keeps the world pose, so the part starts falling from where it sat on the car.
    obj->transform()->SetParent(nullptr, true);
    rb->SetIsKinematic(false);
    rb->SetVelocity(engine::Vector3(0, engine::Random::Range(1.f, 4.f), 0));

    // Set only once the part is really loose: CountDestroyedParts and the car's destruction share
    // both count this flag.
    isDestroyed = true;
    if (car) {
        car->detachedParts.push_back(obj);
        car->NoteBrokenOff(obj.get());
    }
    engine::Trace::Write("part_off", {{"car", car ? car->gameObject()->name() : std::string()},
                                      {"part", obj->name()},
                                      {"partType", PartTypeName(partType)}});
}
