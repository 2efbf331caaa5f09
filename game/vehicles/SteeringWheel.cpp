/*
 * Turns pointer movement around a wheel graphic into a clamped rotation, and that into axis.
 * OnPointerDown records the grip in zRot, RotateWheel adds the change since the last event, and
 * OnDragEnd enables the component that springs back. A press disables that component first, so the
 * two do not both turn the wheel.
 */
#include "game/vehicles/SteeringWheel.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "game/vehicles/SteeringWheelRotateBack.h"

ENGINE_COMPONENT(SteeringWheel, engine::Behaviour) {
    type.Field("steeringWheel", &SteeringWheel::steeringWheel);
    type.Field("backToZeroDegreeRotation", &SteeringWheel::backToZeroDegreeRotation);
    type.Field("maxAngle", &SteeringWheel::maxAngle);
    type.Field("returnValue", &SteeringWheel::returnValue);
    type.Field("spinBackToCenter", &SteeringWheel::spinBackToCenter);
    type.Field("spinBackToCenterPositionSpeed", &SteeringWheel::spinBackToCenterPositionSpeed);
}

namespace {
constexpr float kRadToDeg = 57.29578f;
}

void SteeringWheel::SetWheelAngle(float degrees) {
    if (steeringWheel)
        steeringWheel->transform()->SetRotation(engine::Quaternion::AngleAxis(degrees, engine::Vector3::forward()));
}

float SteeringWheel::WheelAngle() const {
    return steeringWheel ? steeringWheel->transform()->eulerAngles().z : 0.f;
}

// Measured from straight below the wheel and growing clockwise: a pointer below gives 0, one to
// the left pi / 2.
float SteeringWheel::PointerAngle(const engine::PointerEventData& event) const {
    const engine::Vector3 wheel = steeringWheel ? steeringWheel->transform()->position() : engine::Vector3::zero();
    return std::atan2(wheel.x - event.position.x, wheel.y - event.position.y);
}

void SteeringWheel::OnPointerDown(engine::PointerEventData& event) {
    if (backToZeroDegreeRotation) backToZeroDegreeRotation->SetEnabled(false);
    angle = PointerAngle(event);
    // Stored so that zRot minus the pointer angle gives the present wheel angle: the press itself
    // turns nothing.
    zRot = WheelAngle() + angle * kRadToDeg;
    SetWheelAngle(zRot - angle * kRadToDeg);
}

void SteeringWheel::RotateWheel(engine::PointerEventData& event) {
    const float target = WheelAngle();
    angle = PointerAngle(event);
    // The graphic's angle wraps at 360, so turns are summed from small wrapped steps, with the
    // opposite sign to the graphic. Moving the pointer from below the wheel to its left takes the
    // graphic from 0 to -90, rotation to 90 and, with the defaults, axis to 180 / 360 * 90 = 45.
    rotation += engine::Mathf::DeltaAngle(zRot - angle * kRadToDeg, target);
    if (-maxAngle < rotation && rotation < maxAngle) {
        SetWheelAngle(zRot - angle * kRadToDeg);
    } else if (rotation >= maxAngle) {
        // Exactly at full lock counts as full lock on that side (not as the opposite one).
        rotation = maxAngle;
        SetWheelAngle(-maxAngle);
    } else {
        rotation = -maxAngle;
        SetWheelAngle(maxAngle);
    }
    // Takes the grip anew after clamping, so that turning back from full lock responds at once.
    zRot = WheelAngle() + angle * kRadToDeg;
    axis = returnValue / maxAngle * rotation;
}

void SteeringWheel::OnDragEnd() {
    if (spinBackToCenter && backToZeroDegreeRotation) backToZeroDegreeRotation->SetEnabled(true);
}
