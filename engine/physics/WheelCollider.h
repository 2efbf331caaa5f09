#pragma once
// A wheel of a vehicle, on an object under a Rigidbody (usually a child of the car's body).
// Each physics step the wheel casts a ray from `center` down its object's −Y axis over
// `suspensionDistance` + `radius`, pushes the body up with a spring-damper suspension and turns
// motor and brake torque and the tyre's slip into forces at the contact point. The ray never
// sees the wheel's own body, triggers, or layers the wheel's layer ignores.
//
// Model (our own, calibrated by tests):
// - suspension: force = spring·(x_target − x) − damper·(closing speed), never pulling, where x
//   is the extension (0 fully compressed .. suspensionDistance fully extended) and x_target =
//   suspensionDistance·(1 − targetPosition);
// - the wheel spins with inertia ½·mass·radius²; motor torque fades with the square of the
//   wheel's surface speed (the drivetrain runs out of power), brake torque stops the spin;
// - tyre forces cancel the contact's slip velocity, limited by the friction curves times the
//   suspension load, and together by a friction ellipse;
// - forwardSlip = (ground speed − wheel surface speed) / max(|ground speed|, 1): negative when
//   accelerating, positive when braking; sidewaysSlip = sideways speed / max(|ground speed|, 1).

#include <cstdint>

#include "engine/data/FieldCodec.h"
#include "engine/physics/Collider.h"

namespace engine {

struct JointSpring {
    float spring = 35000.f;  // N/m
    float damper = 4500.f;   // N·s/m
    float targetPosition = 0.5f;  // 0 fully extended .. 1 fully compressed
};

// Friction coefficient against slip: (0,0) → (extremumSlip, extremumValue) →
// (asymptoteSlip, asymptoteValue), flat beyond; multiplied by `stiffness`.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.f;

    float Evaluate(float slip) const;
};

struct WheelHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    Vector3 forwardDir;
    Vector3 sidewaysDir;
    float force = 0.f;
    float forwardSlip = 0.f;
    float sidewaysSlip = 0.f;
};

class WheelCollider : public Collider {
public:
    WheelCollider();

    Vector3 center;
    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    JointSpring suspensionSpring;
    // Height above the bottom of the resting wheel at which tyre forces act.
    float forceAppPointDistance = 0.f;
    float mass = 20.f;
    float wheelDampingRate = 0.25f;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction;

    // Inputs, read at every physics step.
    float motorTorque = 0.f;  // N·m; the sign gives the direction
    float brakeTorque = 0.f;  // N·m, positive
    float steerAngle = 0.f;   // degrees about the wheel's local Y; positive turns right

    bool isGrounded() const { return grounded_; }
    // Revolutions per minute of the wheel.
    float rpm() const;
    // Centre and rotation of the visible wheel: suspension, steering and spin included.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    // The current ground contact; false (and `hit` cleared) in the air.
    bool GetGroundHit(WheelHit& hit) const;

    static void DeclareFields(TypeInfo& type);

protected:
    bool HasShape() const override { return false; }
    std::unique_ptr<btCollisionShape> MakeShape(const Vector3&) const override;
    Vector3 ShapeCenter() const override { return center; }
    std::uint64_t ConfigHash() const override { return 0; }
    float Volume(const Vector3&) const override { return 0.f; }

private:
    friend class Vehicle;
    friend class PhysicsWorld;

    // --- simulation state ---
    bool grounded_ = false;
    float extension_ = 0.f;   // current suspension extension
    float omega_ = 0.f;       // spin, rad/s
    float spinAngle_ = 0.f;   // degrees
    WheelHit hit_;
    int wheelIndex_ = -1;     // index in the owner's wheel list
    // This step's ray result (between the ray pass and the force pass).
    float rayDistance_ = 0.f;
    const void* groundObject_ = nullptr;
    Vector3 impulse_;
    Vector3 applyPoint_;
};

}  // namespace engine

ENGINE_STRUCT_DECLARE(engine::JointSpring);
ENGINE_STRUCT_DECLARE(engine::WheelFrictionCurve);
