/*
 * Registers Rotator's fields and turns the object on each Update by rate times frame time: 90
 * degrees per second over 0.02 s gives 1.8 degrees.
 */
#include "engine/data/Rotator.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"

namespace engine {

ENGINE_COMPONENT(Rotator, Behaviour) {
    ENGINE_FIELD(degreesPerSecond);
    ENGINE_FIELD(worldSpace);
}

void Rotator::Update() {
    transform()->Rotate(degreesPerSecond * Time::deltaTime(), worldSpace ? Space::World : Space::Self);
}

}  // namespace engine
