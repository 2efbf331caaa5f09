/*
 * Steps the wheel's rotation towards 0 in each enabled frame, turns its own transform to match and
 * refreshes SteeringWheel::axis, then switches itself off at centre.
 */
#include "game/vehicles/SteeringWheelRotateBack.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "game/vehicles/SteeringWheel.h"

ENGINE_COMPONENT(SteeringWheelRotateBack, engine::Behaviour) {
    type.Field("steeringWheel", &SteeringWheelRotateBack::steeringWheel);
}

void SteeringWheelRotateBack::Update() {
    SteeringWheel* wheel = steeringWheel.get();
    if (!wheel) return;
    const float s = static_cast<float>(wheel->spinBackToCenterPositionSpeed) * engine::Time::deltaTime();
    auto turn = [this](float degrees) {
        transform()->SetRotation(engine::Quaternion::AngleAxis(degrees, engine::Vector3::forward()));
    };
    if (wheel->rotation < 0) {
        wheel->rotation += s;
        turn(-wheel->rotation);
    }
    if (wheel->rotation > 0) {
        wheel->rotation -= s;
        turn(-wheel->rotation);
    }
    // Catches overshoot in the same frame: with s = 8, a rotation of -3 goes to 5, back to -3 in
    // the second step, and then to 0 here.
    if (-s < wheel->rotation && wheel->rotation < s) {
        wheel->rotation = 0;
        turn(0);
        SetEnabled(false);
    }
    SteeringWheel::axis = wheel->returnValue / wheel->maxAngle * wheel->rotation;
}
