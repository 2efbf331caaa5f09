#include "engine/physics/Vehicle.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldDetail.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ObjectTag;
using physics_detail::ToBt;

namespace {
// Drive torque fades with the square of the wheel's surface speed: torque T keeps pushing until
// the surface speed reaches sqrt(|T| / kDriveFade) (9 units/s at 1,500 N·m).
constexpr float kDriveFade = 1500.f / 81.f;
// Below this ground speed, slips are measured against it (keeps them finite near rest).
constexpr float kSlipSpeedFloor = 1.f;

// The nearest solid collider below a wheel: never the wheel's own body, never a trigger, and only
// layers the wheel's layer collides with.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
    WheelRay(const btVector3& from, const btVector3& to, const PhysicsWorld& w, const Rigidbody* self, int layer,
             std::uint32_t collideMask)
        : ClosestRayResultCallback(from, to), world(w), self(self), layer(layer), collideMask(collideMask) {}
    const PhysicsWorld& world;
    const Rigidbody* self;
    int layer;
    // The layers `layer` collides with, asked of every proxy the ray's path touches.
    std::uint32_t collideMask;
    Collider* collider = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectTag* tag = TagOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!tag || tag->trigger || (self && tag->body == self)) return false;
        return (tag->layerBits & collideMask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const ObjectTag* tag = TagOf(r.m_collisionObject);
        Collider* c = tag->collider;
        if (!c && tag->body) {
            const auto& solids = PhysicsWorld::SolidsOf(*tag->body);
            int i = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            if (i < 0 || static_cast<size_t>(i) >= solids.size()) i = 0;
            c = solids.empty() ? nullptr : solids[static_cast<size_t>(i)];
        }
        if (!c || !world.LayersCollide(layer, c->gameObject()->layer())) return m_closestHitFraction;
        collider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// Inverse of the mass a unit impulse along `dir` at `rel` (from the centre of mass) meets.
float InverseMassAt(const btRigidBody& body, const btVector3& rel, const btVector3& dir) {
    btVector3 arm = rel.cross(dir);
    return body.getInvMass() + arm.dot(body.getInvInertiaTensorWorld() * arm);
}
}  // namespace

void Vehicle::Update(btCollisionWorld* cw, btScalar dt) {
    Rigidbody& b = body_;
    btRigidBody* rb = b.body_.get();
    if (!rb || b.wheels_.empty() || !(dt > 0)) return;
    const bool kinematic = b.isKinematic_;
    if (!kinematic && !rb->isActive()) {
        bool driven = false;
        for (WheelCollider* w : b.wheels_) driven = driven || w->motorTorque != 0;
        if (!driven) return;  // a parked car sleeps; its wheels keep their state
        rb->activate(true);
    }

    const btTransform& tr = rb->getWorldTransform();
    const btVector3 com = tr.getOrigin();
    const Quaternion bodyRot = FromBt(tr.getRotation());
    const btVector3 origin = com - tr.getBasis() * ToBt(b.com_);

    // Rays first, so every wheel knows how many share the chassis. A car's wheels share a
    // layer as a rule: its mask is folded from the layer matrix once.
    int grounded = 0;
    int maskLayer = -1;
    std::uint32_t mask = 0;
    for (WheelCollider* w : b.wheels_) {
        const Quaternion q = bodyRot * w->localRotation_;
        const btVector3 up = ToBt(q * Vector3::up());
        const btVector3 from = origin + tr.getBasis() * ToBt(w->localPosition_);
        const float radius = std::max(1e-3f, w->radius);
        const float travel = std::max(0.f, w->suspensionDistance);
        const btVector3 to = from - up * (travel + radius);
        const int layer = w->gameObject()->layer();
        if (layer != maskLayer) {
            maskLayer = layer;
            mask = world_.CollideMaskOf(1u << static_cast<unsigned>(layer));
        }
        WheelRay ray(from, to, world_, &b, layer, mask);
        // The default convex ray cast is off by millimetres, which the spring turns into jitter.
        ray.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        cw->rayTest(from, to, ray);
        w->grounded_ = ray.hasHit() && ray.collider;
        if (w->grounded_) {
            w->rayDistance_ = ray.m_closestHitFraction * (travel + radius);
            w->extension_ = std::clamp(w->rayDistance_ - radius, 0.f, travel);
            w->groundObject_ = ray.m_collisionObject;
            w->hit_.collider = ray.collider;
            w->hit_.point = FromBt(ray.m_hitPointWorld);
            w->hit_.normal = FromBt(ray.m_hitNormalWorld.normalized());
            ++grounded;
        } else {
            w->extension_ = travel;
            w->groundObject_ = nullptr;
            w->hit_ = WheelHit{};
        }
    }

    for (WheelCollider* w : b.wheels_) {
        const float radius = std::max(1e-3f, w->radius);
        const float inertia = std::max(1e-3f, 0.5f * w->mass * radius * radius);
        const Quaternion q = bodyRot * w->localRotation_;
        const Vector3 up = q * Vector3::up();
        const Vector3 heading = q * (Quaternion::AngleAxis(w->steerAngle, Vector3::up()) * Vector3::forward());

        // Drive: the motor pushes the spin, fading as the surface speed nears its limit.
        float torque = w->motorTorque;
        float surface = w->omega_ * radius;
        if (torque != 0 && surface * torque > 0)
            torque = std::copysign(std::max(0.f, std::fabs(torque) - kDriveFade * surface * surface), torque);
        if (!kinematic) w->omega_ += torque / inertia * dt;
        w->omega_ /= 1.f + std::max(0.f, w->wheelDampingRate) * dt / inertia;
        // The brake holds the spin with at most this angular impulse per step.
        const float brakeLimit = std::max(0.f, w->brakeTorque) * dt;

        w->impulse_ = Vector3::zero();
        if (!w->grounded_) {
            w->omega_ = std::fabs(w->omega_) * inertia <= brakeLimit
                            ? 0.f
                            : w->omega_ - std::copysign(brakeLimit / inertia, w->omega_);
            w->hit_.forwardSlip = w->hit_.sidewaysSlip = 0;
            w->spinAngle_ = std::fmod(w->spinAngle_ + w->omega_ * dt * Mathf::Rad2Deg, 360.f);
            continue;
        }

        const ObjectTag* groundTag = TagOf(static_cast<const btCollisionObject*>(w->groundObject_));
        Rigidbody* groundBody = groundTag ? groundTag->body : nullptr;
        btRigidBody* ground = groundBody && groundBody->body_ ? groundBody->body_.get() : nullptr;
        const bool pushGround = ground && !groundBody->isKinematic_;

        const Vector3 n = w->hit_.normal;
        Vector3 f = Vector3::ProjectOnPlane(heading, n).normalized();
        if (f == Vector3::zero()) f = Vector3::ProjectOnPlane(q * Vector3::forward(), n).normalized();
        const Vector3 s = Vector3::Cross(n, f).normalized();
        const Vector3 contact = w->hit_.point;
        const Vector3 apply = contact + up * w->forceAppPointDistance;
        const btVector3 rel = ToBt(apply) - com;

        Vector3 vRel = FromBt(rb->getVelocityInLocalPoint(ToBt(contact) - com));
        if (ground) vRel -= FromBt(ground->getVelocityInLocalPoint(ToBt(contact) - ground->getWorldTransform().getOrigin()));
        const float vLong = Vector3::Dot(vRel, f);
        const float vSide = Vector3::Dot(vRel, s);
        const float speedRef = std::max(std::fabs(vLong), kSlipSpeedFloor);

        // Suspension: spring toward the target extension, damper against the closing speed.
        const float travel = std::max(0.f, w->suspensionDistance);
        const float target = travel * (1.f - std::clamp(w->suspensionSpring.targetPosition, 0.f, 1.f));
        const float closing = Vector3::Dot(vRel, up);
        float load = w->suspensionSpring.spring * (target - w->extension_) - w->suspensionSpring.damper * closing;
        load = std::max(0.f, load);
        w->hit_.force = load;

        if (kinematic) {
            w->omega_ = vLong / radius;
            w->hit_.forwardDir = f;
            w->hit_.sidewaysDir = s;
            w->hit_.forwardSlip = 0;
            w->hit_.sidewaysSlip = vSide / speedRef;
            w->spinAngle_ = std::fmod(w->spinAngle_ + w->omega_ * dt * Mathf::Rad2Deg, 360.f);
            continue;
        }

        const float share = static_cast<float>(std::max(1, grounded));
        const btVector3 gRel = ground ? ToBt(apply) - ground->getWorldTransform().getOrigin() : btVector3(0, 0, 0);
        auto inverseMass = [&](const Vector3& dir) {
            float k = share * InverseMassAt(*rb, rel, ToBt(dir));
            if (pushGround) k += InverseMassAt(*ground, gRel, ToBt(dir));
            return k;
        };

        const float impulseN = load * dt;
        btVector3 total = ToBt(up) * impulseN;

        // Tyre and brake together: the tyre impulse jf pulls ground and wheel speeds together
        // within what the forward curve allows, the brake's angular impulse holds the spin within
        // its torque. A few rounds of projected iterations settle both.
        const float slipVel = vLong - w->omega_ * radius;
        const float capF = w->forwardFriction.Evaluate(slipVel / speedRef) * impulseN;
        const float capS = w->sidewaysFriction.Evaluate(vSide / speedRef) * impulseN;
        const float kf = inverseMass(f);
        float v = vLong, omega = w->omega_, jf = 0, brake = 0;
        for (int it = 0; it < 4; ++it) {
            float next = std::clamp(jf - (v - omega * radius) / (kf + radius * radius / inertia), -capF, capF);
            float d = next - jf;
            jf = next;
            v += kf * d;
            omega -= d * radius / inertia;
            if (brakeLimit > 0) {
                float held = std::clamp(brake - omega * inertia, -brakeLimit, brakeLimit);
                omega += (held - brake) / inertia;
                brake = held;
            }
        }
        float js = std::clamp(-vSide / inverseMass(s), -capS, capS);
        const float jfSolved = jf;
        const float peakF = std::max(1e-6f, w->forwardFriction.extremumValue * w->forwardFriction.stiffness * impulseN);
        const float peakS = std::max(1e-6f, w->sidewaysFriction.extremumValue * w->sidewaysFriction.stiffness * impulseN);
        const float ellipse = (jf / peakF) * (jf / peakF) + (js / peakS) * (js / peakS);
        if (ellipse > 1.f) {
            float k = 1.f / std::sqrt(ellipse);
            jf *= k;
            js *= k;
        }
        total += ToBt(f) * jf + ToBt(s) * js;
        w->omega_ = omega + (jf - jfSolved) * radius / inertia;
        // Applied after every wheel has looked at the same velocities (no order bias).
        w->impulse_ = FromBt(total);
        w->applyPoint_ = apply;

        w->hit_.forwardDir = f;
        w->hit_.sidewaysDir = s;
        w->hit_.forwardSlip = (vLong - w->omega_ * radius) / speedRef;
        w->hit_.sidewaysSlip = vSide / speedRef;
        w->spinAngle_ = std::fmod(w->spinAngle_ + w->omega_ * dt * Mathf::Rad2Deg, 360.f);
    }

    if (kinematic) return;
    for (WheelCollider* w : b.wheels_) {
        if (!w->grounded_ || w->impulse_ == Vector3::zero()) continue;
        const btVector3 impulse = ToBt(w->impulse_);
        rb->applyImpulse(impulse, ToBt(w->applyPoint_) - com);
        const ObjectTag* groundTag = TagOf(static_cast<const btCollisionObject*>(w->groundObject_));
        Rigidbody* groundBody = groundTag ? groundTag->body : nullptr;
        if (groundBody && groundBody->body_ && !groundBody->isKinematic_) {
            btRigidBody* ground = groundBody->body_.get();
            ground->applyImpulse(-impulse, ToBt(w->applyPoint_) - ground->getWorldTransform().getOrigin());
            ground->activate(true);
        }
    }
}

}  // namespace engine
