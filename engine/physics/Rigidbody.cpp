/*
 * Holds a body's settings and passes them on to a Bullet body while one exists. Setters store the
 * value first and touch Bullet only if body_ is set, so they also work before the body is created;
 * velocities set that early are kept in initVelocity_ and initAngularVelocity_. Forces and move
 * targets are only queued here, and PhysicsWorld::SyncBodies applies them at the next step.
 * Bullet's body origin is the centre of mass, so poses are shifted by the rotated com_ on the way
 * in and out.
 */
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Vehicle.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

ENGINE_COMPONENT(Rigidbody, Component) { Rigidbody::DeclareFields(type); }

void Rigidbody::DeclareFields(TypeInfo& type) {
    type.Field("mass", &Rigidbody::mass_);
    type.Field("drag", &Rigidbody::drag_);
    type.Field("angularDrag", &Rigidbody::angularDrag_);
    type.Field("useGravity", &Rigidbody::useGravity_);
    type.Field("isKinematic", &Rigidbody::isKinematic_);
    type.Field("constraints", &Rigidbody::constraints_);
    type.Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity_);
    type.Field("sleepThreshold", &Rigidbody::sleepThreshold_);
}

// The tag leads from a Bullet collision object back to this component; contacts and queries read
// it through TagOf.
Rigidbody::Rigidbody() { tag_.body = this; }

Rigidbody::~Rigidbody() {
    // Find may return null, in which case there is no world left to unregister from.
    if (registered_)
        if (PhysicsWorld* w = PhysicsWorld::Find()) w->Unregister(this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().Register(this); }

void Rigidbody::OnDisable() {
    if (registered_)
        if (PhysicsWorld* w = PhysicsWorld::Find()) w->Unregister(this);
}

void Rigidbody::Activate() {
    if (body_ && !isKinematic_) body_->activate(true);
}

void Rigidbody::SetMass(float mass) {
    // Kept above zero because AddForce divides by the mass, and because Bullet treats mass 0 as
    // immovable.
    mass_ = std::max(1e-7f, mass);
    if (body_) ApplyMassProps();
}

void Rigidbody::ApplyMassProps() {
    btVector3 inertia(0, 0, 0);
    if (!isKinematic_) {
        // The compound's inertia is used only if it has children and is the shape in use.
        // Otherwise a mass of 10 gives 0.4 * 10 = 4 on each axis.
        if (compound_ && compound_->getNumChildShapes() > 0 && body_->getCollisionShape() == compound_.get())
            compound_->calculateLocalInertia(mass_, inertia);
        else
            inertia = btVector3(mass_, mass_, mass_) * 0.4f;  // a unit sphere's, for shapeless bodies
        body_->setMassProps(mass_, inertia);
    } else {
        // Zero mass makes Bullet ignore forces and impulses on the body.
        body_->setMassProps(0, inertia);
    }
    // The world-space tensor is cached, and AddTorque reads it for impulses, so it must follow the
    // new mass.
    body_->updateInertiaTensor();
}

namespace {
// Bullet scales velocities by (1 - damping)^dt per step; drag d should scale them by
// 1 / (1 + d·dt) per step, so the mapping depends on the step.
float BulletDamping(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    // Solves (1 - damping)^dt = 1 / (1 + d·dt) for damping. Drag 1 at dt 0.02 gives 1 - (1 /
    // 1.02)^50, about 0.628; one step then scales by 0.372^0.02, about 0.98 = 1 / 1.02.
    return std::clamp(1.f - std::pow(1.f / (1.f + drag * dt), 1.f / dt), 0.f, 1.f);
}
}  // namespace

void Rigidbody::ApplyDamping(float dt) {
    // Needs body_ to exist. The result fits only this dt, so OnPhysicsStep calls it again when the
    // step length changes.
    body_->setDamping(BulletDamping(drag_, dt), BulletDamping(angularDrag_, dt));
}

void Rigidbody::ApplyGravity(const Vector3& g) {
    if (useGravity_ && !isKinematic_) {
        body_->setFlags(body_->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body_->setGravity(ToBt(g));
    } else {
        // The flag keeps the world from giving the body its own gravity; the zero removes what was
        // set before.
        body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body_->setGravity(btVector3(0, 0, 0));
    }
}

void Rigidbody::SetDrag(float drag) {
    drag_ = std::max(0.f, drag);
    // Must happen here, since the step recomputes damping only when dt changes.
    if (body_) ApplyDamping(Time::fixedDeltaTime());
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = std::max(0.f, drag);
    if (body_) ApplyDamping(Time::fixedDeltaTime());
}

void Rigidbody::SetUseGravity(bool use) {
    if (useGravity_ == use) return;
    useGravity_ = use;
    if (body_) ApplyGravity(PhysicsWorld::Get().gravity());
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    if (body_) {
        // Drops the velocity Bullet derived from kinematic movement, so the body does not fly off
        // when it becomes dynamic.
        if (!kinematic) {
            body_->setLinearVelocity(btVector3(0, 0, 0));
            body_->setAngularVelocity(btVector3(0, 0, 0));
        }
        if (PhysicsWorld* w = PhysicsWorld::Find()) w->Refile(this);
    }
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    constraints_ = c;
    if (body_) ApplyConstraints();
}

bool Rigidbody::freezeRotation() const {
    // Compares with the whole mask, so the result is true only if every rotation axis is frozen.
    return (constraints_ & RigidbodyConstraints::FreezeRotation) == RigidbodyConstraints::FreezeRotation;
}

void Rigidbody::SetFreezeRotation(bool freeze) {
    int c = static_cast<int>(constraints_);
    int rot = static_cast<int>(RigidbodyConstraints::FreezeRotation);
    // Sets or clears only the rotation bits; frozen position axes stay as they were.
    SetConstraints(static_cast<RigidbodyConstraints>(freeze ? (c | rot) : (c & ~rot)));
}

void Rigidbody::ApplyConstraints() {
    int c = static_cast<int>(constraints_);
    // A frozen axis gets factor 0, a free one 1.
    auto free = [c](RigidbodyConstraints f) { return (c & static_cast<int>(f)) ? 0.f : 1.f; };
    body_->setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX), free(RigidbodyConstraints::FreezePositionY),
                                     free(RigidbodyConstraints::FreezePositionZ)));
    body_->setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                      free(RigidbodyConstraints::FreezeRotationY),
                                      free(RigidbodyConstraints::FreezeRotationZ)));
    // True if any rotation axis is frozen. The factor scales later impulses but not existing spin,
    // so spin about a frozen axis has to be removed here.
    if (c & static_cast<int>(RigidbodyConstraints::FreezeRotation)) {
        btVector3 w = body_->getAngularVelocity() * body_->getAngularFactor();
        body_->setAngularVelocity(w);
    }
}

// Only stored; it takes effect in the next SetAngularVelocity and in the clamp of WriteBack.
void Rigidbody::SetMaxAngularVelocity(float v) { maxAngularVelocity_ = std::max(0.f, v); }

void Rigidbody::SetSleepThreshold(float t) {
    sleepThreshold_ = std::max(0.f, t);
    if (body_) ApplySleeping();
}

void Rigidbody::ApplySleeping() {
    // Energy per unit mass e = v²/2, so the speed threshold is sqrt(2e).
    float v = std::sqrt(2.f * sleepThreshold_);
    // A threshold of 0.005 gives sqrt(0.01) = 0.1, used for both linear and angular speed.
    body_->setSleepingThresholds(v, v);
}

Vector3 Rigidbody::velocity() const { return body_ ? FromBt(body_->getLinearVelocity()) : initVelocity_; }

void Rigidbody::SetVelocity(const Vector3& v) {
    if (!body_) {
        initVelocity_ = v;
        return;
    }
    if (isKinematic_) return;
    // The factor keeps a velocity along a frozen axis from getting in.
    body_->setLinearVelocity(ToBt(v) * body_->getLinearFactor());
    // Setting a velocity does not wake a Bullet body by itself; a zero velocity leaves a sleeping
    // body asleep.
    if (v.sqrMagnitude() > 0) Activate();
}

Vector3 Rigidbody::angularVelocity() const {
    return body_ ? FromBt(body_->getAngularVelocity()) : initAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (!body_) {
        initAngularVelocity_ = w;
        return;
    }
    if (isKinematic_) return;
    // Clamped to the limit first, then stripped of frozen axes, so the result can be shorter than
    // the limit.
    body_->setAngularVelocity(ToBt(Vector3::ClampMagnitude(w, maxAngularVelocity_)) * body_->getAngularFactor());
    if (w.sqrMagnitude() > 0) Activate();
}

Vector3 Rigidbody::position() const {
    if (!body_) return transform()->position();
    const btTransform& t = body_->getWorldTransform();
    return FromBt(t.getOrigin() - t.getBasis() * ToBt(com_));
}

Quaternion Rigidbody::rotation() const {
    if (!body_) return transform()->rotation();
    return FromBt(body_->getWorldTransform().getRotation());
}

// Moves the Bullet body and the Transform together, so position() is right at once and not only
// after the next sync.
void Rigidbody::SetPosition(const Vector3& p) {
    Transform* t = transform();
    if (body_) {
        btTransform tr = body_->getWorldTransform();
        tr.setOrigin(ToBt(p) + tr.getBasis() * ToBt(com_));
        body_->setWorldTransform(tr);
        if (!isKinematic_) body_->setInterpolationWorldTransform(tr);
        Activate();
    }
    t->SetPosition(p);
    // Marks the new pose as known, so SyncBodies does not apply it a second time.
    poseVersion_ = t->worldVersion();
}

void Rigidbody::SetRotation(const Quaternion& q) {
    Transform* t = transform();
    Quaternion n = q.normalized();
    if (body_) {
        // Read before the body turns, because the rotation is about the Transform's origin and the
        // centre of mass swings around it. With com_ (0, 1, 0), a quarter turn about z moves it to
        // origin + (-1, 0, 0).
        Vector3 origin = position();
        btTransform tr(ToBt(n), ToBt(origin + n * com_));
        body_->setWorldTransform(tr);
        if (!isKinematic_) body_->setInterpolationWorldTransform(tr);
        Activate();
    }
    t->SetRotation(n);
    poseVersion_ = t->worldVersion();
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
    com_ = local;
    // Records that com_ was set explicitly; ResetCenterOfMass clears only this flag and leaves the
    // value itself alone.
    comSet_ = true;
    if (PhysicsWorld* w = PhysicsWorld::Find(); w && body_) w->Refile(this);
}

void Rigidbody::ResetCenterOfMass() {
    comSet_ = false;
    if (PhysicsWorld* w = PhysicsWorld::Find(); w && body_) w->Refile(this);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (body_) return FromBt(body_->getWorldTransform().getOrigin());
    return transform()->TransformPoint(com_);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    if (!body_) return initVelocity_;
    // Bullet expects the offset from the centre of mass in world axes and returns v + w × r. At
    // rest with spin (0, 2, 0), a point 3 along x moves at (0, 0, -6).
    return FromBt(body_->getVelocityInLocalPoint(ToBt(worldPoint) - body_->getWorldTransform().getOrigin()));
}

// Reduces four modes to two sums, a force that acts over the step and a change of velocity. With
// mass 2, an input of 10 queues force 10 as Force, force 20 as Acceleration, velocity 5 as Impulse
// and velocity 10 as VelocityChange.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force: pendingForce_ += force; break;
        case ForceMode::Acceleration: pendingForce_ += force * mass_; break;
        case ForceMode::Impulse: pendingDeltaV_ += force / mass_; break;
        case ForceMode::VelocityChange: pendingDeltaV_ += force; break;
    }
    // The step looks at the sums only if this is set, and wakes the body when it applies them.
    hasPending_ = true;
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force: pendingTorque_ += torque; break;
        // Kept apart from torque because it ignores inertia; SyncBodies multiplies it by dt and
        // adds it to the spin.
        case ForceMode::Acceleration: pendingAngularAccel_ += torque; break;
        case ForceMode::Impulse:
            // An impulse changes spin by the inverse inertia in world axes. Without a body there
            // is no tensor yet, so the mass is used in its place.
            if (body_)
                pendingDeltaW_ += FromBt(body_->getInvInertiaTensorWorld() * ToBt(torque));
            else
                pendingDeltaW_ += torque / mass_;
            break;
        case ForceMode::VelocityChange: pendingDeltaW_ += torque; break;
    }
    hasPending_ = true;
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    if (isKinematic_) return;
    AddForce(force, mode);
    Vector3 arm = position - worldCenterOfMass();
    // The same mode for the turning part: a force gives a torque, an impulse an angular impulse.
    Vector3 f = (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) ? force * mass_ : force;
    // The arm runs from the centre of mass, so a force through that point gives no torque. Arm (2,
    // 0, 0) and force (0, 0, 5) give (0, -10, 0).
    Vector3 torque = Vector3::Cross(arm, f);
    // The mass-independent modes were already multiplied by the mass above, so they go on as Force
    // or Impulse and the inertia is applied just once.
    bool impulse = mode == ForceMode::Impulse || mode == ForceMode::VelocityChange;
    AddTorque(torque, impulse ? ForceMode::Impulse : ForceMode::Force);
}

// Stores a target for the next step; a second call before then replaces the first. Position and
// rotation have separate flags, so either can be requested alone.
void Rigidbody::MovePosition(const Vector3& p) {
    movePosition_ = p;
    hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    moveRotation_ = q.normalized();
    hasMoveRotation_ = true;
}

bool Rigidbody::IsSleeping() const { return body_ && body_->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::Sleep() {
    if (!body_ || isKinematic_) return;
    // Without this the body would resume its old motion when woken. Forces already queued are
    // kept, and the next step wakes the body to apply them.
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() { Activate(); }

}  // namespace engine
