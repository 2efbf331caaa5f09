#pragma once
// A rigid body: puts its object under the physics simulation. The colliders on the object and
// on its child objects (down to the next body) form the body's shape. After every physics step
// the body writes its pose to its Transform; moving the Transform from game code teleports it.
//
// Forces added with AddForce/AddTorque are applied at the next physics step; velocity reads and
// writes the simulated body directly. A kinematic body is moved only by game code (MovePosition,
// MoveRotation or its Transform) and pushes dynamic bodies without being pushed.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/physics/Collider.h"

class btRigidBody;
class btCompoundShape;

namespace engine {

class WheelCollider;
class Vehicle;

enum class ForceMode {
    Force = 0,           // Δv = F·dt/m
    Impulse = 1,         // Δv = F/m
    VelocityChange = 2,  // Δv = F
    Acceleration = 5,    // Δv = F·dt
};

enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float mass);
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints c);
    bool freezeRotation() const;
    void SetFreezeRotation(bool freeze);
    // Radians per second; the simulation clamps the angular speed to this (default 7).
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float v);
    // Mass-normalised kinetic energy below which the body may fall asleep.
    float sleepThreshold() const { return sleepThreshold_; }
    void SetSleepThreshold(float t);

    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    // Radians per second, world space.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& w);

    // The body's pose in the simulation (its object's origin). Setting teleports the body and
    // its Transform.
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);

    // Local space of the object. Computed from the colliders until set.
    Vector3 centerOfMass() const { return com_; }
    void SetCenterOfMass(const Vector3& local);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;
    // Velocity of the body at a world point (linear plus angular part).
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);

    // Moves the body to a pose at the next physics step (kinematic bodies carry others along).
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

    static void DeclareFields(TypeInfo& type);

private:
    friend class PhysicsWorld;
    friend class Vehicle;
    friend class WheelCollider;

    void Activate();
    void ApplyMassProps();
    void ApplyConstraints();
    void ApplyDamping(float dt);
    void ApplyGravity(const Vector3& g);
    void ApplySleeping();
    bool inSim() const { return body_ && inWorld_; }

    // Configuration (declared fields).
    float mass_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    float maxAngularVelocity_ = 7.f;
    float sleepThreshold_ = 0.005f;

    // --- state kept by the physics world ---
    bool registered_ = false;
    int listIndex_ = -1;
    bool inWorld_ = false;
    bool shapeDirty_ = false;    // the compound must be rebuilt (listed in the dirty list)
    bool refile_ = false;        // triggers riding on it must be re-filtered too
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    physics_detail::ObjectTag tag_;
    std::vector<Collider*> solids_;    // compound children, in child order
    std::vector<Collider*> triggers_;  // own objects that follow the body
    std::vector<WheelCollider*> wheels_;
    std::unique_ptr<Vehicle> vehicle_;
    Vector3 com_;
    Vector3 comAuto_;
    bool comSet_ = false;
    std::uint64_t poseVersion_ = 0;
    Vector3 prevVelocity_;  // linear velocity before the current step (contact reports)

    // Applied at the next step.
    Vector3 pendingForce_, pendingDeltaV_, pendingTorque_, pendingDeltaW_, pendingAngularAccel_;
    bool hasPending_ = false;
    bool moved_ = false;  // moved by MovePosition/MoveRotation in the current step
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vector3 movePosition_;
    Quaternion moveRotation_ = Quaternion::identity();
    // Velocities set before the body joined the world.
    Vector3 initVelocity_, initAngularVelocity_;
};

}  // namespace engine
