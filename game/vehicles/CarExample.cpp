/*
 * Drives itself forward on the physics step and folds the steering wheel's value into a running
 * heading.
 */
#include "game/vehicles/CarExample.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "game/vehicles/SteeringWheel.h"

ENGINE_COMPONENT(CarExample, engine::Behaviour) {
    type.Field("rotate", &CarExample::rotate);
}

void CarExample::Start() {
    engine::Application::SetTargetFrameRate(300);
}

void CarExample::FixedUpdate() {
    const float dt = engine::Time::fixedDeltaTime();
    engine::Transform* t = transform();
    t->SetPosition(t->position() + t->forward() * (10 * dt));
    // DeltaAngle wraps into half a turn either way, so 350 adds -10; the sum grows per physics
    // step, unscaled by dt.
    rotate += engine::Mathf::DeltaAngle(0, SteeringWheel::axis);
    t->SetRotation(engine::Quaternion::AngleAxis(rotate, engine::Vector3::up()));
}
