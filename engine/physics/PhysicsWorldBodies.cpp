/*
 * Moves colliders and bodies into and out of the Bullet world. Registering only queues them;
 * Update() files the pending colliders first and then rebuilds the dirty bodies, because filing a
 * solid marks its body dirty. A usable collider ends up as a child of its body's compound, as a
 * collision object of its own (static scenery or a trigger), or as a wheel of a vehicle. Each list
 * entry stores its own index, which has to be corrected whenever the list shrinks. Bullet keeps a
 * body's transform at the centre of mass, so code here converts between that and the body's
 * origin.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/PhysicsWorldDetail.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Filing

void PhysicsWorld::AddObject(btCollisionObject* co, bool isBody) {
    // Every object gets the same group and mask, because the overlap filter installed on the pair
    // cache decides instead. Removing an object also drops its cached pairs, which is why a remove
    // followed by an add filters it afresh.
    if (isBody)
        world_->addRigidBody(static_cast<btRigidBody*>(co), btBroadphaseProxy::DefaultFilter,
                             btBroadphaseProxy::AllFilter);
    else
        world_->addCollisionObject(co, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::RemoveObject(btCollisionObject* co, bool isBody) {
    if (isBody)
        world_->removeRigidBody(static_cast<btRigidBody*>(co));
    else
        world_->removeCollisionObject(co);
}

void PhysicsWorld::Register(Collider* c) {
    if (c->registered_) return;
    c->registered_ = true;
    if (freeSlots_.empty()) {
        c->slot_ = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    } else {
        c->slot_ = freeSlots_.back();
        freeSlots_.pop_back();
    }
    // Slots are reused but serials are not, so the two together name one registration. If slot 4
    // is freed with serial 9 and handed out again with serial 12, a record of (4, 9) no longer
    // matches.
    c->serial_ = ++nextSerial_;
    slots_[c->slot_] = {c, c->serial_};
    c->globalIndex_ = static_cast<int>(colliders_.size());
    colliders_.push_back(c);
    pendingColliders_.push_back(c);
}

void PhysicsWorld::Unregister(Collider* c) {
    if (!c->registered_) return;
    // Must come first: it still needs the owner, the object and the shape to take the collider out
    // of its lists.
    Unfile(c);
    std::erase(pendingColliders_, c);
    slots_[c->slot_] = {};
    freeSlots_.push_back(c->slot_);
    auto gi = static_cast<size_t>(c->globalIndex_);
    // The last entry fills the gap: with five colliders, removing index 1 moves the one at 4 to 1.
    // If c is itself the last, it is copied onto itself, so its index may be set to -1 only
    // afterwards.
    colliders_[gi] = colliders_.back();
    colliders_[gi]->globalIndex_ = static_cast<int>(gi);
    colliders_.pop_back();
    c->globalIndex_ = -1;
    c->object_.reset();
    c->shape_.reset();
    c->registered_ = false;
}

void PhysicsWorld::Register(Rigidbody* b) {
    if (b->registered_) return;
    b->registered_ = true;
    b->listIndex_ = static_cast<int>(bodies_.size());
    bodies_.push_back(b);
    // Starts with the empty shape and outside the world; the rebuild queued at the end gives it
    // its compound and adds it.
    btRigidBody::btRigidBodyConstructionInfo info(b->mass_, nullptr, emptyShape_.get(), btVector3(0, 0, 0));
    b->body_ = std::make_unique<btRigidBody>(info);
    b->body_->setUserPointer(&b->tag_);
    b->compound_ = std::make_unique<btCompoundShape>(false, 0);
    b->comAuto_ = Vector3::zero();
    if (!b->comSet_) b->com_ = Vector3::zero();
    Transform* t = b->transform();
    b->body_->setWorldTransform(MakeTransform(t->rotation(), t->position()));
    b->body_->setInterpolationWorldTransform(b->body_->getWorldTransform());
    b->body_->setLinearVelocity(ToBt(b->initVelocity_));
    b->body_->setAngularVelocity(ToBt(b->initAngularVelocity_));
    b->poseVersion_ = t->worldVersion();
    // Colliders already filed below this body (statics or a parent body's) move over to it.
    for (Collider* c : b->gameObject()->GetComponentsInChildren<Collider>()) {
        // Colliders still pending are skipped because File() will find this body by itself.
        if (!c->registered_ || !c->filed_) continue;
        // The nearest body wins, so colliders under a deeper registered body stay there. This
        // works only because registered_ was set above; FindOwnerBody() ignores unregistered
        // bodies.
        if (FindOwnerBody(c) != b) continue;
        Unfile(c);
        pendingColliders_.push_back(c);
    }
    // Needed even for a body without colliders, since only RebuildBody() puts it into the world.
    MarkBodyDirty(b);
}

void PhysicsWorld::Unregister(Rigidbody* b) {
    if (!b->registered_) return;
    // Its colliders go to the next body up or become static; those whose object is being
    // deactivated leave on their own OnDisable.
    auto requeue = [&](std::vector<Collider*> list) {
        // The list is a copy, because Unfile() erases from the body's own lists during the loop.
        for (Collider* c : list) {
            Unfile(c);
            pendingColliders_.push_back(c);
        }
    };
    // Has to run while the compound still exists, as Unfile() takes each solid's shape out of it.
    // The colliders are filed at a later Update(), when this body no longer counts as registered.
    requeue(b->solids_);
    requeue(b->triggers_);
    std::vector<Collider*> wheels(b->wheels_.begin(), b->wheels_.end());
    requeue(wheels);
    b->vehicle_.reset();
    // Unfiling marked it dirty again; it must not be looked at once gone.
    std::erase(dirtyBodies_, b);
    b->shapeDirty_ = false;
    if (b->inWorld_) RemoveObject(b->body_.get(), true);
    b->inWorld_ = false;
    // Keep what game code may still read after the body left.
    b->initVelocity_ = FromBt(b->body_->getLinearVelocity());
    b->initAngularVelocity_ = FromBt(b->body_->getAngularVelocity());
    b->body_.reset();
    b->compound_.reset();
    auto i = static_cast<size_t>(b->listIndex_);
    bodies_[i] = bodies_.back();
    bodies_[i]->listIndex_ = static_cast<int>(i);
    bodies_.pop_back();
    b->listIndex_ = -1;
    b->registered_ = false;
}

void PhysicsWorld::Refile(Rigidbody* b) {
    if (!b->registered_) return;
    // Tells RebuildBody() to re-add the body's triggers too, not just the body.
    b->refile_ = true;
    MarkBodyDirty(b);
}

void PhysicsWorld::MarkBodyDirty(Rigidbody* b) {
    // The flag keeps a body from being queued twice before its rebuild.
    if (b->shapeDirty_) return;
    b->shapeDirty_ = true;
    dirtyBodies_.push_back(b);
}

Rigidbody* PhysicsWorld::FindOwnerBody(Collider* c) const {
    // Starts at the collider's own object and climbs towards the root, passing over bodies that
    // are not registered.
    for (GameObject* o = c->gameObject(); o; o = o->parentObject()) {
        for (auto& comp : o->components()) {
            if (auto* b = ComponentCast<Rigidbody>(comp.get()); b && b->registered_) return b;
        }
    }
    return nullptr;
}

void PhysicsWorld::File(Collider* c) {
    Rigidbody* b = FindOwnerBody(c);
    c->owner_ = b;
    // Set before the early returns below, so a collider that yields no object still counts as
    // filed, and Unfile() must cope with one that has neither object nor list entry.
    c->filed_ = true;
    c->builtLayer_ = c->gameObject()->layer();
    Transform* t = c->transform();
    c->poseVersion_ = t->worldVersion();
    // Wheels get no shape or collision object here. They only join the body's list, and the first
    // one creates the vehicle.
    if (auto* w = dynamic_cast<WheelCollider*>(c)) {
        if (!b) return;  // a wheel without a body does nothing
        ComputeLocalPose(c, b);
        w->wheelIndex_ = static_cast<int>(b->wheels_.size());
        b->wheels_.push_back(w);
        if (!b->vehicle_) b->vehicle_ = std::make_unique<Vehicle>(*this, *b);
        return;
    }
    c->shapeTrigger_ = c->isTrigger;
    c->configHash_ = c->ConfigHash();
    Vector3 scale = t->lossyScale();
    // The scale is built into the shape, so it is kept for RebuildBody(), which measures the
    // volume at the same scale.
    c->builtScale_ = scale;
    c->shape_ = c->MakeShape(scale);
    if (!c->shape_) return;  // unusable configuration: retried when it changes
    // ChildShapesMeet() reads this pointer to find the collider's layer.
    c->shape_->setUserPointer(c);
    if (b && !c->isTrigger) {
        if (auto* m = dynamic_cast<MeshCollider*>(c); m && !m->convex && !b->isKinematic_) {
            Debug::LogWarning("MeshCollider on '" + c->name() +
                              "': a non-convex mesh cannot move with a non-kinematic body; it is left out");
            return;
        }
        // The collider joins the compound only when the body is rebuilt.
        c->childIndex_ = static_cast<int>(b->solids_.size());
        b->solids_.push_back(c);
        MarkBodyDirty(b);
        return;
    }
    // Own object: static scenery, or a trigger (following its body, if any).
    c->object_ = std::make_unique<btCollisionObject>();
    btCollisionObject* co = c->object_.get();
    co->setCollisionShape(c->shape_.get());
    // Static even for a trigger on a body: the solver never moves it, PlaceFollower() does.
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (auto* m = dynamic_cast<MeshCollider*>(c); m && !m->convex) flags |= 0;
    co->setCollisionFlags(flags);
    c->tag_ = {};
    c->tag_.body = b;
    c->tag_.collider = c;
    c->tag_.trigger = c->isTrigger;
    UpdateTag(c->tag_, 1u << static_cast<unsigned>(c->builtLayer_));
    co->setUserPointer(&c->tag_);
    // Triggers that follow a body must be looked at even when nothing else moves.
    co->forceActivationState(b ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    if (b) {
        ComputeLocalPose(c, b);
        c->listIndex_ = static_cast<int>(b->triggers_.size());
        b->triggers_.push_back(c);
        // The object is not in the world yet, so only its pose is set; adding it below computes
        // its bounds.
        PlaceFollower(c);
    } else {
        co->setWorldTransform(MakeTransform(t->rotation(), t->TransformPoint(c->ShapeCenter())));
    }
    c->standaloneIndex_ = static_cast<int>(standalone_.size());
    standalone_.push_back(c);
    AddObject(co, false);
    c->inWorld_ = true;
}

void PhysicsWorld::Unfile(Collider* c) {
    if (!c->filed_) return;
    c->filed_ = false;
    Rigidbody* b = c->owner_;
    if (auto* w = dynamic_cast<WheelCollider*>(c)) {
        if (b && w->wheelIndex_ >= 0) {
            // Erasing keeps the order of the remaining wheels, so all of them are renumbered.
            b->wheels_.erase(b->wheels_.begin() + w->wheelIndex_);
            for (size_t i = 0; i < b->wheels_.size(); ++i) b->wheels_[i]->wheelIndex_ = static_cast<int>(i);
        }
        w->wheelIndex_ = -1;
        w->grounded_ = false;
        c->owner_ = nullptr;
        return;
    }
    if (c->object_) {
        if (c->inWorld_) RemoveObject(c->object_.get(), false);
        c->inWorld_ = false;
        auto i = static_cast<size_t>(c->standaloneIndex_);
        // Order does not matter in this list, so the last entry fills the gap. The body's trigger
        // and solid lists below are erased in place and renumbered instead.
        standalone_[i] = standalone_.back();
        standalone_[i]->standaloneIndex_ = static_cast<int>(i);
        standalone_.pop_back();
        c->standaloneIndex_ = -1;
        if (b && c->listIndex_ >= 0) {
            b->triggers_.erase(b->triggers_.begin() + c->listIndex_);
            for (size_t k = 0; k < b->triggers_.size(); ++k) b->triggers_[k]->listIndex_ = static_cast<int>(k);
        }
        c->listIndex_ = -1;
        // The object goes before its shape, which it points to and which is released at the end.
        c->object_.reset();
    } else if (b && c->childIndex_ >= 0) {
        // Out of the compound at once (the shape is about to go); the body is rebuilt later.
        if (b->compound_) b->compound_->removeChildShape(c->shape_.get());
        b->solids_.erase(b->solids_.begin() + c->childIndex_);
        for (size_t k = 0; k < b->solids_.size(); ++k) b->solids_[k]->childIndex_ = static_cast<int>(k);
        MarkBodyDirty(b);
    }
    c->childIndex_ = -1;
    c->owner_ = nullptr;
    c->shape_.reset();
}

void PhysicsWorld::ComputeLocalPose(Collider* c, Rigidbody* b) {
    Transform* bt = b->transform();
    Transform* ct = c->transform();
    Quaternion inv = Quaternion::Inverse(bt->rotation());
    // Relative to the body's origin, not its centre of mass, and in world units because the body's
    // scale is not divided out. With an unrotated body at (10, 0, 0) and a shape centre at (12, 1,
    // 0), this gives (2, 1, 0).
    c->localPosition_ = inv * (ct->TransformPoint(c->ShapeCenter()) - bt->position());
    c->localRotation_ = (inv * ct->rotation()).normalized();
}

void PhysicsWorld::PlaceFollower(Collider* c) {
    Rigidbody* b = c->owner_;
    const btTransform& bw = b->body_->getWorldTransform();
    // Steps back from the centre of mass to the body's origin, which local poses refer to.
    // Unrotated, with the body transform at (5, 3, 0) and com_ (0, 1, 0), the origin is (5, 2, 0).
    btTransform origin(bw.getRotation(), bw.getOrigin() - bw.getBasis() * ToBt(b->com_));
    c->object_->setWorldTransform(origin * MakeTransform(c->localRotation_, c->localPosition_));
    // The world does not refresh the bounds of inactive objects by itself, so a moved follower
    // updates its own.
    if (c->inWorld_) world_->updateSingleAabb(c->object_.get());
}

void PhysicsWorld::RebuildBody(Rigidbody* b) {
    b->shapeDirty_ = false;
    btRigidBody* rb = b->body_.get();
    bool wasIn = b->inWorld_;
    // The pose of the body's origin, kept across a change of the centre of mass.
    const btTransform& old = rb->getWorldTransform();
    // Must be read before com_ changes below, since the current transform was built with the old
    // value.
    btTransform origin(old.getRotation(), old.getOrigin() - old.getBasis() * ToBt(b->com_));
    if (wasIn) RemoveObject(rb, true);
    b->inWorld_ = false;

    std::uint32_t layers = 0;
    Vector3 weighted;
    float volume = 0;
    for (Collider* c : b->solids_) {
        ComputeLocalPose(c, b);
        c->builtLayer_ = c->gameObject()->layer();
        layers |= 1u << static_cast<unsigned>(c->builtLayer_);
        // The floor lets flat or empty shapes still count and keeps the sum above zero. Volumes 1
        // at x = 0 and 3 at x = 4 put the centre at 12 / 4 = 3.
        float v = std::max(1e-6f, c->Volume(c->builtScale_));
        weighted += c->localPosition_ * v;
        volume += v;
    }
    b->comAuto_ = volume > 0 ? weighted / volume : Vector3::zero();
    // A centre set by game code is kept; comAuto_ is still worked out beside it.
    if (!b->comSet_) b->com_ = b->comAuto_;
    btCompoundShape* compound = b->compound_.get();
    while (compound->getNumChildShapes() > 0) compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
    // Children are shifted by the centre of mass because the compound's own origin lies there.
    for (Collider* c : b->solids_)
        compound->addChildShape(MakeTransform(c->localRotation_, c->localPosition_ - b->com_), c->shape_.get());
    UpdateTag(b->tag_, layers);
    // A body without solids gets the empty shape, so it can still be simulated but touches
    // nothing.
    rb->setCollisionShape(compound->getNumChildShapes() > 0 ? static_cast<btCollisionShape*>(compound)
                                                            : emptyShape_.get());
    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b->isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setCollisionFlags(flags);
    b->ApplyMassProps();
    b->ApplyConstraints();
    b->ApplyGravity(gravity_);
    // lastDt_ is negative until a step has set it; the fixed step length stands in until then.
    b->ApplyDamping(lastDt_ > 0 ? lastDt_ : Time::fixedDeltaTime());
    b->ApplySleeping();
    // Puts the new centre of mass where it leaves the origin unmoved. With the origin at (5, 2, 0)
    // and no rotation, com_ going from (0, 1, 0) to (0, 3, 0) moves the transform from (5, 3, 0)
    // to (5, 5, 0).
    rb->setWorldTransform(origin * btTransform(btQuaternion::getIdentity(), ToBt(b->com_)));
    // Bullet derives a kinematic body's velocity from the difference between these two transforms,
    // so a shifted centre would otherwise pass for motion.
    rb->setInterpolationWorldTransform(rb->getWorldTransform());
    // A kinematic body is kept from sleeping. On the way back the state has to be forced, because
    // Bullet's plain setActivationState does not leave DISABLE_DEACTIVATION.
    if (b->isKinematic_)
        rb->forceActivationState(DISABLE_DEACTIVATION);
    else if (rb->getActivationState() == DISABLE_DEACTIVATION)
        rb->forceActivationState(ACTIVE_TAG);
    if (!b->isKinematic_) rb->activate(true);
    // Added only now, so that the bounds and the pair filter see the new shape, layers and flags.
    AddObject(rb, true);
    b->inWorld_ = true;
    // Triggers riding on the body are re-filtered with it (its kinematic flag may have changed).
    if (b->refile_) {
        for (Collider* c : b->triggers_) {
            if (!c->inWorld_) continue;
            RemoveObject(c->object_.get(), false);
            AddObject(c->object_.get(), false);
        }
        b->refile_ = false;
    }
    // Comes last because it uses both the new com_ and the new body transform.
    for (Collider* c : b->triggers_) PlaceFollower(c);
}

void PhysicsWorld::RefileAll() {
    for (Rigidbody* b : bodies_) {
        // The layers stay the same and only the mask is renewed. An object may be tested against
        // one whose tag is still old, but that pair is tested again when the other is re-added.
        // Children of compounds need nothing, as ChildShapesMeet() reads the matrix directly.
        UpdateTag(b->tag_, b->tag_.layerBits);
        if (b->inWorld_) {
            RemoveObject(b->body_.get(), true);
            AddObject(b->body_.get(), true);
        }
    }
    for (Collider* c : standalone_) {
        UpdateTag(c->tag_, c->tag_.layerBits);
        if (c->inWorld_) {
            RemoveObject(c->object_.get(), false);
            AddObject(c->object_.get(), false);
        }
    }
}

void PhysicsWorld::Update() {
    if (matrixChanged_) {
        matrixChanged_ = false;
        RefileAll();
    }
    // Filing may queue more (a body claiming colliders); the list is drained in order.
    for (size_t i = 0; i < pendingColliders_.size(); ++i) {
        Collider* c = pendingColliders_[i];
        // A collider can be queued more than once, and the filed_ test makes repeats harmless. One
        // whose object is inactive is dropped from the queue without being filed.
        if (c->registered_ && !c->filed_ && c->gameObject()->activeInHierarchy()) File(c);
    }
    pendingColliders_.clear();
    // Runs after the colliders, so a body that gained several solids is rebuilt once with all of
    // them.
    for (size_t i = 0; i < dirtyBodies_.size(); ++i) {
        Rigidbody* b = dirtyBodies_[i];
        if (b->registered_ && b->shapeDirty_) RebuildBody(b);
    }
    dirtyBodies_.clear();
}

}  // namespace engine
