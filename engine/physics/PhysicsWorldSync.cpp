/*
 * Runs the fixed physics step and carries poses between Transforms and Bullet bodies in both
 * directions. OnPhysicsStep refiles changed colliders, pushes poses and queued forces into Bullet,
 * steps, writes the results back and then reports contacts. A stored poseVersion_ that differs
 * from the Transform's worldVersion means game code moved the object, so physics records the
 * version after its own moves. SyncTransforms does only the inbound half, for use between steps.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/PhysicsWorldDetail.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Step

void PhysicsWorld::CheckColliders() {
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        if (!c->filed_) continue;
        bool wheel = !c->HasShape();
        // Checked before the pose version, since a changed setting need not move the Transform.
        // The collider goes to pendingColliders_; both callers of CheckColliders run Update right
        // after it.
        if (!wheel && (c->isTrigger != c->shapeTrigger_ || c->ConfigHash() != c->configHash_)) {
            Unfile(c);
            pendingColliders_.push_back(c);
            continue;
        }
        Transform* t = c->transform();
        if (t->worldVersion() == c->poseVersion_) continue;
        c->poseVersion_ = t->worldVersion();
        // Moved by game code: maybe re-parented under another body, rescaled, or shifted.
        Rigidbody* owner = FindOwnerBody(c);
        // Scale is part of the built shape, so a new scale needs a new shape. A wheel has none, so
        // only a change of body matters for it.
        if (owner != c->owner_ || (!wheel && !(t->lossyScale() == c->builtScale_))) {
            Unfile(c);
            pendingColliders_.push_back(c);
            continue;
        }
        if (!owner) {
            // A collider without a body has its own collision object. Its bounding box must be
            // refreshed too, or the broadphase would go on finding it at the old place.
            if (c->object_) {
                c->object_->setWorldTransform(MakeTransform(t->rotation(), t->TransformPoint(c->ShapeCenter())));
                world_->updateSingleAabb(c->object_.get());
            }
            continue;
        }
        // Compares the pose relative to the body before and after. If body and collider moved
        // together it is unchanged, and the body need not be marked dirty.
        Vector3 p = c->localPosition_;
        Quaternion q = c->localRotation_;
        ComputeLocalPose(c, owner);
        bool changed = !(p == c->localPosition_) || !(q == c->localRotation_);
        if (changed && c->childIndex_ >= 0) MarkBodyDirty(owner);
    }
}

void PhysicsWorld::SyncTransforms() {
    CheckColliders();
    Update();
    // With stepping false, queued forces and move targets stay queued for the next real step.
    SyncBodies(0.f, false);
}

void PhysicsWorld::SyncBodies(float dt, bool stepping) {
    for (Rigidbody* b : bodies_) {
        if (!b->inWorld_) continue;
        btRigidBody* rb = b->body_.get();
        Transform* t = b->transform();
        bool placed = false;
        if (t->worldVersion() != b->poseVersion_) {
            btTransform tr = MakeTransform(t->rotation(), t->position());
            // Bullet places a body by its centre of mass, the Transform by its origin. Position
            // (0, 2, 0) with com_ (0, -0.5, 0) and no rotation gives (0, 1.5, 0).
            tr.setOrigin(tr.getOrigin() + tr.getBasis() * ToBt(b->com_));
            rb->setWorldTransform(tr);
            // For a kinematic body the interpolation transform keeps the old pose, since Bullet
            // derives the body's velocity from the difference. On a dynamic body the jump must not
            // count as motion.
            if (!b->isKinematic_) {
                rb->setInterpolationWorldTransform(tr);
                rb->activate(true);
            }
            b->poseVersion_ = t->worldVersion();
            placed = true;
        }
        if (stepping) {
            b->moved_ = false;
            // Runs after the Transform sync, so a requested move wins over it. The part that was
            // not requested comes from the current pose.
            if (b->hasMovePosition_ || b->hasMoveRotation_) {
                btTransform tr = rb->getWorldTransform();
                btQuaternion q = b->hasMoveRotation_ ? ToBt(b->moveRotation_) : tr.getRotation();
                btVector3 originNow = tr.getOrigin() - tr.getBasis() * ToBt(b->com_);
                btVector3 origin = b->hasMovePosition_ ? ToBt(b->movePosition_) : originNow;
                btTransform next(q, origin + btMatrix3x3(q) * ToBt(b->com_));
                rb->setWorldTransform(next);
                if (!b->isKinematic_) {
                    rb->setInterpolationWorldTransform(next);
                    rb->activate(true);
                }
                b->hasMovePosition_ = b->hasMoveRotation_ = false;
                b->moved_ = true;
                placed = true;
            }
            if (b->hasPending_) {
                // Cleared for kinematic bodies as well, so what was queued is dropped instead of
                // acting later.
                b->hasPending_ = false;
                if (!b->isKinematic_) {
                    rb->applyCentralForce(ToBt(b->pendingForce_));
                    rb->applyTorque(ToBt(b->pendingTorque_));
                    // Forces are left to Bullet to integrate, but velocity changes are added
                    // directly and must be multiplied by the factors to keep frozen axes still. An
                    // angular acceleration of 10 over dt 0.02 adds 0.2.
                    btVector3 dv = ToBt(b->pendingDeltaV_) * rb->getLinearFactor();
                    btVector3 dw = ToBt(b->pendingDeltaW_ + b->pendingAngularAccel_ * dt) * rb->getAngularFactor();
                    rb->setLinearVelocity(rb->getLinearVelocity() + dv);
                    rb->setAngularVelocity(rb->getAngularVelocity() + dw);
                    rb->activate(true);
                }
                b->pendingForce_ = b->pendingDeltaV_ = b->pendingTorque_ = b->pendingDeltaW_ =
                    b->pendingAngularAccel_ = Vector3::zero();
            }
            // Saved after the queued changes and before the solver runs; CollectContacts uses it
            // as the velocity at impact.
            b->prevVelocity_ = FromBt(rb->getLinearVelocity());
        }
        if ((placed || rb->isActive()) && !b->triggers_.empty())
            for (Collider* c : b->triggers_) PlaceFollower(c);
    }
}

void PhysicsWorld::OnPhysicsStep(float dt) {
    if (dt <= 0) return;
    stepping_ = true;
    CheckColliders();
    Update();
    // The damping values depend on the step length, so a new dt means recomputing them for each
    // body.
    if (dt != lastDt_) {
        lastDt_ = dt;
        for (Rigidbody* b : bodies_)
            if (b->body_) b->ApplyDamping(dt);
    }
    SyncBodies(dt, true);
    // Zero substeps makes Bullet advance by exactly dt in one step, without its own accumulator.
    world_->stepSimulation(dt, 0);
    WriteBack();
    // Cleared before Dispatch, so callbacks do not run as part of the step.
    stepping_ = false;
    CollectContacts();
    Dispatch();
}

void PhysicsWorld::WriteBack() {
    for (Rigidbody* b : bodies_) {
        if (!b->inWorld_) continue;
        btRigidBody* rb = b->body_.get();
        // A kinematic body is written back only if a requested move placed it in this step; a
        // dynamic one only while it is active.
        if (b->isKinematic_ ? !b->moved_ : !rb->isActive()) continue;
        if (!b->isKinematic_) {
            btVector3 w = rb->getAngularVelocity();
            float max = b->maxAngularVelocity_;
            // Scales the vector and keeps its axis: a spin of 14 with a limit of 7 is multiplied
            // by 0.5.
            if (w.length2() > max * max) rb->setAngularVelocity(w * (max / w.length()));
        }
        const btTransform& tr = rb->getWorldTransform();
        Vector3 origin = FromBt(tr.getOrigin() - tr.getBasis() * ToBt(b->com_));
        Transform* t = b->transform();
        t->SetPositionAndRotation(origin, FromBt(tr.getRotation()));
        // Without this the next SyncBodies would take the write-back for a move by game code and
        // wake the body.
        b->poseVersion_ = t->worldVersion();
        // The body's own move shifted its colliders' Transforms; that is not a game-code move.
        for (Collider* c : b->solids_) c->poseVersion_ = c->transform()->worldVersion();
        for (Collider* c : b->triggers_) c->poseVersion_ = c->transform()->worldVersion();
        for (WheelCollider* c : b->wheels_) c->poseVersion_ = c->transform()->worldVersion();
    }
}

}  // namespace engine
