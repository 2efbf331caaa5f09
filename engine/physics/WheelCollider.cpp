/*
 * Holds a wheel's settings and reports its state, while Vehicle::Update does the simulation.
 * Vehicle reads the torques, steering and suspension settings, takes its grip limits from the
 * friction curves' Evaluate, and writes contact, extension and spin back into the wheel. The
 * getters read that stored state, so the contact and spin they report date from the last step
 * Vehicle ran.
 */
#include "engine/physics/WheelCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

ENGINE_STRUCT(JointSpring) {
    s.Field("spring", &JointSpring::spring);
    s.Field("damper", &JointSpring::damper);
    s.Field("targetPosition", &JointSpring::targetPosition);
}

ENGINE_STRUCT(WheelFrictionCurve) {
    s.Field("extremumSlip", &WheelFrictionCurve::extremumSlip);
    s.Field("extremumValue", &WheelFrictionCurve::extremumValue);
    s.Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip);
    s.Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue);
    s.Field("stiffness", &WheelFrictionCurve::stiffness);
}

ENGINE_COMPONENT(WheelCollider, Collider) {
    WheelCollider::DeclareFields(type);
}

void WheelCollider::DeclareFields(TypeInfo& type) {
    type.Field("center", &WheelCollider::center);
    type.Field("radius", &WheelCollider::radius);
    type.Field("suspensionDistance", &WheelCollider::suspensionDistance);
    type.Field("suspensionSpring", &WheelCollider::suspensionSpring);
    type.Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance);
    type.Field("mass", &WheelCollider::mass);
    type.Field("wheelDampingRate", &WheelCollider::wheelDampingRate);
    type.Field("forwardFriction", &WheelCollider::forwardFriction);
    type.Field("sidewaysFriction", &WheelCollider::sidewaysFriction);
    type.Field("motorTorque", &WheelCollider::motorTorque);
    type.Field("brakeTorque", &WheelCollider::brakeTorque);
    type.Field("steerAngle", &WheelCollider::steerAngle);
}

float WheelFrictionCurve::Evaluate(float slip) const {
    slip = std::fabs(slip);
    float value;
    if (extremumSlip <= 0) {
        value = slip <= asymptoteSlip ? extremumValue : asymptoteValue;
    } else if (slip <= extremumSlip) {
        // Rises with a finite slope from 0 and flattens at the extremum.
        float t = slip / extremumSlip;
        // With the default curve, slip 0.2 gives t = 0.5 and a value of 0.75.
        value = extremumValue * t * (2.f - t);
    } else if (slip < asymptoteSlip) {
        // The branch tests guarantee asymptoteSlip > extremumSlip here, so the divisor is
        // positive. The blend is level at both ends: default slip 0.6 gives u = 0.5 and 0.75.
        float u = (slip - extremumSlip) / (asymptoteSlip - extremumSlip);
        value = extremumValue + (asymptoteValue - extremumValue) * u * u * (3.f - 2.f * u);
    } else {
        value = asymptoteValue;
    }
    // Vehicle clamps tyre impulses between minus and plus a cap built from this, so a negative
    // result would invert that range.
    return std::max(0.f, value * stiffness);
}

WheelCollider::WheelCollider() {
    sidewaysFriction.extremumSlip = 0.2f;
    sidewaysFriction.extremumValue = 1.f;
    sidewaysFriction.asymptoteSlip = 0.5f;
    sidewaysFriction.asymptoteValue = 0.75f;
    extension_ = suspensionDistance;
}

std::unique_ptr<btCollisionShape> WheelCollider::MakeShape(const Vector3&) const { return nullptr; }

float WheelCollider::rpm() const { return omega_ * 60.f / (2.f * Mathf::PI); }

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    Transform* t = transform();
    Quaternion q = t->rotation();
    // Until filed_ is set, extension_ may still hold the constructor's default, so the wheel hangs
    // at the full current suspensionDistance.
    float ext = filed_ ? extension_ : suspensionDistance;
    position = t->TransformPoint(center) - (q * Vector3::up()) * ext;
    // Rightmost applies first: the wheel spins about its own axle, then steers, then follows the
    // object. Swapping spin and steering would tilt the steering axis as the wheel rolls.
    rotation = q * Quaternion::AngleAxis(steerAngle, Vector3::up()) * Quaternion::AngleAxis(spinAngle_, Vector3::right());
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_) {
        hit = WheelHit{};
        return false;
    }
    hit = hit_;
    return true;
}

}  // namespace engine
