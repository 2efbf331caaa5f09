#pragma once
// The wheels of one body as a Bullet action: after each integration step it casts the wheel
// rays, applies suspension and tyre impulses to the chassis (and to a dynamic ground body) and
// advances the wheels' spin. See WheelCollider.h for the model. Internal to engine/physics.

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine {

class Rigidbody;
class WheelCollider;
class PhysicsWorld;

class Vehicle final : public btActionInterface {
public:
    Vehicle(PhysicsWorld& world, Rigidbody& body) : world_(world), body_(body) {}

    void updateAction(btCollisionWorld* world, btScalar dt) override;
    void debugDraw(btIDebugDraw*) override {}

    bool inWorld = false;

private:
    PhysicsWorld& world_;
    Rigidbody& body_;
};

}  // namespace engine
