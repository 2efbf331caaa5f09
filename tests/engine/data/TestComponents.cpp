/*
 * Implements the hooks shared by the counting probes and registers, for each component type, the
 * fields that can be reached by name. Each hook updates the instance's own counter and the static
 * HookCounts, then appends an entry to one shared order list, so a test can compare the sequence
 * across objects.
 */
#include "tests/engine/data/TestComponents.h"

#include "engine/data/FieldCodec.h"

namespace enginetest {

void Probe::Awake() {
    ++awakeCount;
    ++HookCounts::awakes;
    // Linked() is virtual: Target and Spawner test their own references at this moment, while a
    // probe without an override records true.
    linkedAtAwake = Linked();
    HookCounts::order.push_back(gameObject()->name() + ".Awake");
}
void Probe::OnEnable() {
    ++enableCount;
    ++HookCounts::enables;
    HookCounts::order.push_back(gameObject()->name() + ".OnEnable");
}

}  // namespace enginetest

using enginetest::CarBody;
using enginetest::Spawner;
using enginetest::Tag;
using enginetest::Target;
using enginetest::Wheel;

ENGINE_COMPONENT(Target, enginetest::Probe) {
    type.Field("hp", &Target::hp);
    type.Field("owner", &Target::owner);
}
ENGINE_COMPONENT(Spawner, enginetest::Probe) {
    type.Field("carTemplate", &Spawner::carTemplate);
    type.Field("spawnPoint", &Spawner::spawnPoint);
    type.Field("target", &Spawner::target);
    type.Field("waypoints", &Spawner::waypoints);
    type.Field("interval", &Spawner::interval);
    type.Field("count", &Spawner::count);
    type.Field("label", &Spawner::label);
}
ENGINE_COMPONENT(Wheel, enginetest::Probe) {
    type.Field("radius", &Wheel::radius);
}
ENGINE_COMPONENT(CarBody, enginetest::Probe) {
    type.Field("body", &CarBody::body);
    type.Field("frontWheel", &CarBody::frontWheel);
    type.Field("self", &CarBody::self);
    type.Field("debris", &CarBody::debris);
    type.Field("target", &CarBody::target);
    type.Field("topSpeed", &CarBody::topSpeed);
}
ENGINE_COMPONENT(Tag, engine::Component) {
    type.Field("text", &Tag::text);
}
