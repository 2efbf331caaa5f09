#pragma once
// The wheels of one body. At the start of every simulation step (before gravity, contacts and
// integration, so the step's solver sees the wheel forces) it casts the wheel rays, applies
// suspension and tyre impulses to the chassis (and to a dynamic ground body) and advances the
// wheels' spin. See WheelCollider.h for the model. Internal to engine/physics.

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine {

class Rigidbody;
class WheelCollider;
class PhysicsWorld;

class Vehicle final {
public:
    Vehicle(PhysicsWorld& world, Rigidbody& body) : world_(world), body_(body) {}

    void Update(btCollisionWorld* world, btScalar dt);

private:
    PhysicsWorld& world_;
    Rigidbody& body_;
};

}  // namespace engine
