#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Vehicle.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::MakeTransform;
using physics_detail::ObjectTag;
using physics_detail::ToBt;

namespace {
PhysicsWorld* g_world = nullptr;

// A pair starts touching within this distance (the contact offset) and keeps touching while
// Bullet keeps a point within the larger one; the gap stops resting contacts from flickering.
constexpr float kEnterDistance = 0.01f;
constexpr float kStayDistance = 0.03f;
// Longest ray we hand to Bullet for "infinite" queries.
constexpr float kMaxRayLength = 1e5f;

const ObjectTag* TagOf(const btCollisionObject* co) { return static_cast<const ObjectTag*>(co->getUserPointer()); }

bool IsDynamic(const ObjectTag& t) { return t.body && !t.body->isKinematic(); }

class LayerFilter final : public btOverlapFilterCallback {
public:
    explicit LayerFilter(const PhysicsWorld& w) : world_(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ObjectTag* a = TagOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const ObjectTag* b = TagOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        return a && b && world_.ObjectsMeet(*a, *b);
    }

private:
    const PhysicsWorld& world_;
};

// Children of compound shapes meet only if their colliders' layers do.
bool ChildShapesMeet(const btCollisionShape* s0, const btCollisionShape* s1) {
    if (!g_world) return true;
    auto* c0 = static_cast<const Collider*>(s0->getUserPointer());
    auto* c1 = static_cast<const Collider*>(s1->getUserPointer());
    if (!c0 || !c1) return true;
    return g_world->LayersCollide(c0->gameObject()->layer(), c1->gameObject()->layer());
}

template <class F>
void ForEachBehaviour(GameObject* go, F&& f) {
    if (!go) return;
    Ref<GameObject> guard(go);
    for (size_t i = 0; guard && i < go->components().size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(go->components()[i].get());
        if (!b) continue;
        try {
            f(b);
        } catch (const std::exception& e) {
            Debug::LogError("physics callback of " + b->type().name() + " on '" + b->name() + "' threw: " + e.what());
        } catch (...) {
            Debug::LogError("physics callback of " + b->type().name() + " on '" + b->name() + "' threw");
        }
    }
}
}  // namespace

struct PhysicsWorld::PairRecord {
    std::uint64_t key;
    std::uint32_t slotA, serialA, slotB, serialB;
    const btPersistentManifold* manifold;
    int order;           // manifold index, for a stable order
    bool swapped;        // collider A is the manifold's body 1
    float minDistance;
};

struct PhysicsWorld::Pair {
    std::uint64_t key;
    std::uint32_t slotA, serialA, slotB, serialB;
    bool trigger;
};

struct PhysicsWorld::Event {
    enum Kind : std::uint8_t { Enter, Stay, Exit };
    Kind kind;
    bool trigger;
    std::uint32_t slotA, serialA, slotB, serialB;
    Vector3 relativeVelocity;  // B's velocity minus A's
    Vector3 impulse;           // on A
    std::uint32_t contactsA = 0, contactsB = 0, contactCount = 0;
};

PhysicsWorld::PhysicsWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    world_->setGravity(ToBt(gravity_));
    // Static objects get their bounds updated when we move them; only active ones every step.
    world_->setForceUpdateAllAabbs(false);
    filter_ = std::make_unique<LayerFilter>(*this);
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    emptyShape_ = std::make_unique<btEmptyShape>();
    querySphere_ = std::make_unique<btSphereShape>(1.f);
    queryObject_ = std::make_unique<btCollisionObject>();
    queryObject_->setCollisionShape(querySphere_.get());
    for (auto& row : matrix_) row = ~0u;
    g_world = this;
    gCompoundChildShapePairCallback = &ChildShapesMeet;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMeet;
    layerSub_ = Layers::changed().Add([this](GameObject* go) { OnLayerChanged(go); });
    world_->setInternalTickCallback(&PhysicsWorld::PreTick, this, true);
}

void PhysicsWorld::PreTick(btDynamicsWorld* world, btScalar dt) {
    auto* self = static_cast<PhysicsWorld*>(world->getWorldUserInfo());
    for (Rigidbody* b : self->bodies_)
        if (b->vehicle_ && b->inWorld_) b->vehicle_->Update(world, dt);
}

PhysicsWorld::~PhysicsWorld() {
    Layers::changed().Remove(layerSub_);
    // Scenes are gone by now; anything still filed is dropped without touching components.
    for (Rigidbody* b : bodies_) {
        if (b->inWorld_) world_->removeRigidBody(b->body_.get());
        b->inWorld_ = false;
        b->registered_ = false;
    }
    for (Collider* c : standalone_) {
        if (c->inWorld_) world_->removeCollisionObject(c->object_.get());
        c->inWorld_ = false;
    }
    for (Slot& s : slots_)
        if (s.collider) s.collider->registered_ = false;
    if (g_world == this) {
        g_world = nullptr;
        gCompoundChildShapePairCallback = nullptr;
        gCompoundCompoundChildShapePairCallback = nullptr;
    }
}

PhysicsWorld& PhysicsWorld::Get() { return Runtime::Current().RequireSystem<PhysicsWorld>(); }

PhysicsWorld* PhysicsWorld::Find() { return Runtime::Exists() ? g_world : nullptr; }

std::size_t PhysicsWorld::touchingPairCount() const { return prevPairs_.size(); }

void PhysicsWorld::SetGravity(const Vector3& g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    for (Rigidbody* b : bodies_) b->ApplyGravity(g);
}

// ---------------------------------------------------------------------------------------------
// Layers

std::uint32_t PhysicsWorld::CollideMaskOf(std::uint32_t layerBits) const {
    std::uint32_t mask = 0;
    for (unsigned l = 0; l < 32; ++l)
        if (layerBits & (1u << l)) mask |= matrix_[l];
    return mask;
}

void PhysicsWorld::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) {
        Debug::LogError("IgnoreLayerCollision: layer numbers must be between 0 and 31");
        return;
    }
    auto a = static_cast<unsigned>(layer1), b = static_cast<unsigned>(layer2);
    bool was = !LayersCollide(layer1, layer2);
    if (was == ignore) return;
    if (ignore) {
        matrix_[a] &= ~(1u << b);
        matrix_[b] &= ~(1u << a);
    } else {
        matrix_[a] |= 1u << b;
        matrix_[b] |= 1u << a;
    }
    matrixChanged_ = true;
}

bool PhysicsWorld::ObjectsMeet(const ObjectTag& a, const ObjectTag& b) const {
    if (a.body && a.body == b.body) return false;
    if (!(a.layerBits & b.collideMask)) return false;
    if (IsDynamic(a) || IsDynamic(b)) return true;
    // Neither side simulated: only a trigger with a body on one side reports anything.
    return (a.trigger || b.trigger) && (a.body || b.body);
}

void PhysicsWorld::OnLayerChanged(GameObject* go) {
    for (Collider* c : go->GetComponents<Collider>()) {
        if (!c->registered_ || !c->filed_) continue;
        if (c->object_) {
            UpdateTag(c->tag_, 1u << static_cast<unsigned>(go->layer()));
            RemoveObject(c->object_.get(), false);
            AddObject(c->object_.get(), false);
        } else if (c->owner_) {
            MarkBodyDirty(c->owner_);
        }
    }
}

void PhysicsWorld::UpdateTag(ObjectTag& tag, std::uint32_t layerBits) {
    tag.layerBits = layerBits;
    tag.collideMask = CollideMaskOf(layerBits);
}

// ---------------------------------------------------------------------------------------------
// Filing

void PhysicsWorld::AddObject(btCollisionObject* co, bool isBody) {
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
    c->serial_ = ++nextSerial_;
    slots_[c->slot_] = {c, c->serial_};
    c->globalIndex_ = static_cast<int>(colliders_.size());
    colliders_.push_back(c);
    pendingColliders_.push_back(c);
}

void PhysicsWorld::Unregister(Collider* c) {
    if (!c->registered_) return;
    Unfile(c);
    std::erase(pendingColliders_, c);
    slots_[c->slot_] = {};
    freeSlots_.push_back(c->slot_);
    auto gi = static_cast<size_t>(c->globalIndex_);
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
        if (!c->registered_ || !c->filed_) continue;
        if (FindOwnerBody(c) != b) continue;
        Unfile(c);
        pendingColliders_.push_back(c);
    }
    MarkBodyDirty(b);
}

void PhysicsWorld::Unregister(Rigidbody* b) {
    if (!b->registered_) return;
    // Its colliders go to the next body up or become static; those whose object is being
    // deactivated leave on their own OnDisable.
    auto requeue = [&](std::vector<Collider*> list) {
        for (Collider* c : list) {
            Unfile(c);
            pendingColliders_.push_back(c);
        }
    };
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
    b->refile_ = true;
    MarkBodyDirty(b);
}

void PhysicsWorld::MarkBodyDirty(Rigidbody* b) {
    if (b->shapeDirty_) return;
    b->shapeDirty_ = true;
    dirtyBodies_.push_back(b);
}

Rigidbody* PhysicsWorld::FindOwnerBody(Collider* c) const {
    for (GameObject* o = c->gameObject(); o; o = o->parentObject()) {
        for (auto& comp : o->components()) {
            if (auto* b = dynamic_cast<Rigidbody*>(comp.get()); b && b->registered_) return b;
        }
    }
    return nullptr;
}

void PhysicsWorld::File(Collider* c) {
    Rigidbody* b = FindOwnerBody(c);
    c->owner_ = b;
    c->filed_ = true;
    c->builtLayer_ = c->gameObject()->layer();
    Transform* t = c->transform();
    c->poseVersion_ = t->worldVersion();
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
    c->builtScale_ = scale;
    c->shape_ = c->MakeShape(scale);
    if (!c->shape_) return;  // unusable configuration: retried when it changes
    c->shape_->setUserPointer(c);
    if (b && !c->isTrigger) {
        if (auto* m = dynamic_cast<MeshCollider*>(c); m && !m->convex && !b->isKinematic_) {
            Debug::LogWarning("MeshCollider on '" + c->name() +
                              "': a non-convex mesh cannot move with a non-kinematic body; it is left out");
            return;
        }
        c->childIndex_ = static_cast<int>(b->solids_.size());
        b->solids_.push_back(c);
        MarkBodyDirty(b);
        return;
    }
    // Own object: static scenery, or a trigger (following its body, if any).
    c->object_ = std::make_unique<btCollisionObject>();
    btCollisionObject* co = c->object_.get();
    co->setCollisionShape(c->shape_.get());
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
        standalone_[i] = standalone_.back();
        standalone_[i]->standaloneIndex_ = static_cast<int>(i);
        standalone_.pop_back();
        c->standaloneIndex_ = -1;
        if (b && c->listIndex_ >= 0) {
            b->triggers_.erase(b->triggers_.begin() + c->listIndex_);
            for (size_t k = 0; k < b->triggers_.size(); ++k) b->triggers_[k]->listIndex_ = static_cast<int>(k);
        }
        c->listIndex_ = -1;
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
    c->localPosition_ = inv * (ct->TransformPoint(c->ShapeCenter()) - bt->position());
    c->localRotation_ = (inv * ct->rotation()).normalized();
}

void PhysicsWorld::PlaceFollower(Collider* c) {
    Rigidbody* b = c->owner_;
    const btTransform& bw = b->body_->getWorldTransform();
    btTransform origin(bw.getRotation(), bw.getOrigin() - bw.getBasis() * ToBt(b->com_));
    c->object_->setWorldTransform(origin * MakeTransform(c->localRotation_, c->localPosition_));
    if (c->inWorld_) world_->updateSingleAabb(c->object_.get());
}

void PhysicsWorld::RebuildBody(Rigidbody* b) {
    b->shapeDirty_ = false;
    btRigidBody* rb = b->body_.get();
    bool wasIn = b->inWorld_;
    // The pose of the body's origin, kept across a change of the centre of mass.
    const btTransform& old = rb->getWorldTransform();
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
        float v = std::max(1e-6f, c->Volume(c->builtScale_));
        weighted += c->localPosition_ * v;
        volume += v;
    }
    b->comAuto_ = volume > 0 ? weighted / volume : Vector3::zero();
    if (!b->comSet_) b->com_ = b->comAuto_;
    btCompoundShape* compound = b->compound_.get();
    while (compound->getNumChildShapes() > 0) compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
    for (Collider* c : b->solids_)
        compound->addChildShape(MakeTransform(c->localRotation_, c->localPosition_ - b->com_), c->shape_.get());
    UpdateTag(b->tag_, layers);
    rb->setCollisionShape(compound->getNumChildShapes() > 0 ? static_cast<btCollisionShape*>(compound)
                                                            : emptyShape_.get());
    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b->isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setCollisionFlags(flags);
    b->ApplyMassProps();
    b->ApplyConstraints();
    b->ApplyGravity(gravity_);
    b->ApplyDamping(lastDt_ > 0 ? lastDt_ : Time::fixedDeltaTime());
    b->ApplySleeping();
    rb->setWorldTransform(origin * btTransform(btQuaternion::getIdentity(), ToBt(b->com_)));
    rb->setInterpolationWorldTransform(rb->getWorldTransform());
    if (b->isKinematic_)
        rb->forceActivationState(DISABLE_DEACTIVATION);
    else if (rb->getActivationState() == DISABLE_DEACTIVATION)
        rb->forceActivationState(ACTIVE_TAG);
    if (!b->isKinematic_) rb->activate(true);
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
    for (Collider* c : b->triggers_) PlaceFollower(c);
}

void PhysicsWorld::RefileAll() {
    for (Rigidbody* b : bodies_) {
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
        if (c->registered_ && !c->filed_ && c->gameObject()->activeInHierarchy()) File(c);
    }
    pendingColliders_.clear();
    for (size_t i = 0; i < dirtyBodies_.size(); ++i) {
        Rigidbody* b = dirtyBodies_[i];
        if (b->registered_ && b->shapeDirty_) RebuildBody(b);
    }
    dirtyBodies_.clear();
}

// ---------------------------------------------------------------------------------------------
// Step

void PhysicsWorld::CheckColliders() {
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        if (!c->filed_) continue;
        bool wheel = !c->HasShape();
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
        if (owner != c->owner_ || (!wheel && !(t->lossyScale() == c->builtScale_))) {
            Unfile(c);
            pendingColliders_.push_back(c);
            continue;
        }
        if (!owner) {
            if (c->object_) {
                c->object_->setWorldTransform(MakeTransform(t->rotation(), t->TransformPoint(c->ShapeCenter())));
                world_->updateSingleAabb(c->object_.get());
            }
            continue;
        }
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
            tr.setOrigin(tr.getOrigin() + tr.getBasis() * ToBt(b->com_));
            rb->setWorldTransform(tr);
            if (!b->isKinematic_) {
                rb->setInterpolationWorldTransform(tr);
                rb->activate(true);
            }
            b->poseVersion_ = t->worldVersion();
            placed = true;
        }
        if (stepping) {
            b->moved_ = false;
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
                b->hasPending_ = false;
                if (!b->isKinematic_) {
                    rb->applyCentralForce(ToBt(b->pendingForce_));
                    rb->applyTorque(ToBt(b->pendingTorque_));
                    btVector3 dv = ToBt(b->pendingDeltaV_) * rb->getLinearFactor();
                    btVector3 dw = ToBt(b->pendingDeltaW_ + b->pendingAngularAccel_ * dt) * rb->getAngularFactor();
                    rb->setLinearVelocity(rb->getLinearVelocity() + dv);
                    rb->setAngularVelocity(rb->getAngularVelocity() + dw);
                    rb->activate(true);
                }
                b->pendingForce_ = b->pendingDeltaV_ = b->pendingTorque_ = b->pendingDeltaW_ =
                    b->pendingAngularAccel_ = Vector3::zero();
            }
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
    if (dt != lastDt_) {
        lastDt_ = dt;
        for (Rigidbody* b : bodies_)
            if (b->body_) b->ApplyDamping(dt);
    }
    SyncBodies(dt, true);
    world_->stepSimulation(dt, 0);
    WriteBack();
    stepping_ = false;
    CollectContacts();
    Dispatch();
}

void PhysicsWorld::WriteBack() {
    for (Rigidbody* b : bodies_) {
        if (!b->inWorld_) continue;
        btRigidBody* rb = b->body_.get();
        if (b->isKinematic_ ? !b->moved_ : !rb->isActive()) continue;
        if (!b->isKinematic_) {
            btVector3 w = rb->getAngularVelocity();
            float max = b->maxAngularVelocity_;
            if (w.length2() > max * max) rb->setAngularVelocity(w * (max / w.length()));
        }
        const btTransform& tr = rb->getWorldTransform();
        Vector3 origin = FromBt(tr.getOrigin() - tr.getBasis() * ToBt(b->com_));
        Transform* t = b->transform();
        t->SetPositionAndRotation(origin, FromBt(tr.getRotation()));
        b->poseVersion_ = t->worldVersion();
        // The body's own move shifted its colliders' Transforms; that is not a game-code move.
        for (Collider* c : b->solids_) c->poseVersion_ = c->transform()->worldVersion();
        for (Collider* c : b->triggers_) c->poseVersion_ = c->transform()->worldVersion();
        for (WheelCollider* c : b->wheels_) c->poseVersion_ = c->transform()->worldVersion();
    }
}

// ---------------------------------------------------------------------------------------------
// Contacts

bool PhysicsWorld::ColliderAlive(std::uint32_t slot, std::uint32_t serial) const {
    return slot < slots_.size() && slots_[slot].collider && slots_[slot].serial == serial;
}

namespace {
Collider* ResolveCollider(const ObjectTag& tag, int index) {
    if (tag.collider) return tag.collider;
    if (!tag.body) return nullptr;
    const auto& solids = PhysicsWorld::SolidsOf(*tag.body);
    if (solids.empty()) return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= solids.size()) index = 0;
    return solids[static_cast<size_t>(index)];
}
}  // namespace

const std::vector<Collider*>& PhysicsWorld::SolidsOf(const Rigidbody& b) { return b.solids_; }

void PhysicsWorld::CollectContacts() {
    records_.clear();
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        const ObjectTag* t0 = TagOf(m->getBody0());
        const ObjectTag* t1 = TagOf(m->getBody1());
        if (!t0 || !t1) continue;
        float minDist = m->getContactPoint(0).getDistance();
        for (int p = 1; p < np; ++p) minDist = std::min(minDist, m->getContactPoint(p).getDistance());
        if (minDist > kStayDistance) continue;
        const btManifoldPoint& first = m->getContactPoint(0);
        Collider* c0 = ResolveCollider(*t0, first.m_index0);
        Collider* c1 = ResolveCollider(*t1, first.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        bool swapped = c1->serial_ < c0->serial_;
        Collider* a = swapped ? c1 : c0;
        Collider* b = swapped ? c0 : c1;
        records_.push_back({(static_cast<std::uint64_t>(a->serial_) << 32) | b->serial_, a->slot_, a->serial_, b->slot_,
                            b->serial_, m, i, swapped, minDist});
    }
    std::sort(records_.begin(), records_.end(), [](const PairRecord& x, const PairRecord& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });

    events_.clear();
    contacts_.clear();
    pairs_.clear();
    size_t j = 0;  // walks prevPairs_, sorted by key like records_
    auto exitPrev = [&](const Pair& p) {
        if (!ColliderAlive(p.slotA, p.serialA) || !ColliderAlive(p.slotB, p.serialB)) return;
        Event e{};
        e.kind = Event::Exit;
        e.trigger = p.trigger;
        e.slotA = p.slotA, e.serialA = p.serialA, e.slotB = p.slotB, e.serialB = p.serialB;
        events_.push_back(e);
    };
    for (size_t r = 0; r < records_.size();) {
        size_t end = r + 1;
        float minDist = records_[r].minDistance;
        while (end < records_.size() && records_[end].key == records_[r].key)
            minDist = std::min(minDist, records_[end].minDistance), ++end;
        const PairRecord& rec = records_[r];
        while (j < prevPairs_.size() && prevPairs_[j].key < rec.key) exitPrev(prevPairs_[j++]);
        bool wasTouching = j < prevPairs_.size() && prevPairs_[j].key == rec.key;
        bool touching = minDist <= (wasTouching ? kStayDistance : kEnterDistance);
        if (wasTouching && !touching) exitPrev(prevPairs_[j]);
        if (wasTouching) ++j;
        if (touching) {
            Collider* a = slots_[rec.slotA].collider;
            Collider* b = slots_[rec.slotB].collider;
            bool trigger = a->shapeTrigger_ || b->shapeTrigger_;
            pairs_.push_back({rec.key, rec.slotA, rec.serialA, rec.slotB, rec.serialB, trigger});
            Rigidbody* ba = a->owner_;
            Rigidbody* bb = b->owner_;
            bool awake = (ba && ba->body_->isActive()) || (bb && bb->body_->isActive());
            if (!wasTouching || awake) {
                Event e{};
                e.kind = wasTouching ? Event::Stay : Event::Enter;
                e.trigger = trigger;
                e.slotA = rec.slotA, e.serialA = rec.serialA, e.slotB = rec.slotB, e.serialB = rec.serialB;
                if (!trigger) {
                    Vector3 va = ba ? ba->prevVelocity_ : Vector3::zero();
                    Vector3 vb = bb ? bb->prevVelocity_ : Vector3::zero();
                    if (ba && ba->isKinematic_) va = FromBt(ba->body_->getLinearVelocity());
                    if (bb && bb->isKinematic_) vb = FromBt(bb->body_->getLinearVelocity());
                    e.relativeVelocity = vb - va;
                    // Points as seen by A (normals from B toward A), then the same flipped for B.
                    e.contactsA = static_cast<std::uint32_t>(contacts_.size());
                    Vector3 impulse;
                    for (size_t k = r; k < end; ++k) {
                        const PairRecord& pr = records_[k];
                        const btPersistentManifold* m = pr.manifold;
                        for (int p = 0; p < m->getNumContacts(); ++p) {
                            const btManifoldPoint& pt = m->getContactPoint(p);
                            if (pt.getDistance() > kStayDistance) continue;
                            // Bullet's normal points from body 1 toward body 0.
                            Vector3 normal = FromBt(pt.m_normalWorldOnB);
                            if (pr.swapped) normal = -normal;
                            ContactPoint cp;
                            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                            cp.normal = normal;
                            cp.impulse = normal * pt.getAppliedImpulse();
                            cp.separation = pt.getDistance();
                            cp.thisCollider = a;
                            cp.otherCollider = b;
                            impulse += cp.impulse;
                            contacts_.push_back(cp);
                        }
                    }
                    e.contactCount = static_cast<std::uint32_t>(contacts_.size()) - e.contactsA;
                    e.impulse = impulse;
                    e.contactsB = static_cast<std::uint32_t>(contacts_.size());
                    for (std::uint32_t k = 0; k < e.contactCount; ++k) {
                        ContactPoint cp = contacts_[e.contactsA + k];
                        cp.normal = -cp.normal;
                        cp.impulse = -cp.impulse;
                        std::swap(cp.thisCollider, cp.otherCollider);
                        contacts_.push_back(cp);
                    }
                }
                events_.push_back(e);
            }
        }
        r = end;
    }
    while (j < prevPairs_.size()) exitPrev(prevPairs_[j++]);
    std::swap(pairs_, prevPairs_);
}

void PhysicsWorld::Dispatch() {
    // Trigger messages first, then collisions, each in pair order.
    for (int pass = 0; pass < 2; ++pass) {
        const bool triggers = pass == 0;
        for (size_t i = 0; i < events_.size(); ++i) {
            if (events_[i].trigger != triggers) continue;
            Event e = events_[i];
            Deliver(e, true);
            Deliver(e, false);
        }
    }
}

void PhysicsWorld::Deliver(const Event& e, bool sideA) {
    if (!ColliderAlive(e.slotA, e.serialA) || !ColliderAlive(e.slotB, e.serialB)) return;
    Collider* self = slots_[sideA ? e.slotA : e.slotB].collider;
    Collider* other = slots_[sideA ? e.slotB : e.slotA].collider;
    GameObject* selfObject = self->gameObject();
    GameObject* bodyObject = self->owner_ ? self->owner_->gameObject() : nullptr;
    if (bodyObject == selfObject) bodyObject = nullptr;
    Ref<GameObject> bodyGuard(bodyObject);
    if (e.trigger) {
        Ref<Collider> otherGuard(other);
        auto call = [&](Behaviour* b) {
            if (!otherGuard) return;
            switch (e.kind) {
                case Event::Enter: b->OnTriggerEnter(other); break;
                case Event::Stay: b->OnTriggerStay(other); break;
                case Event::Exit: b->OnTriggerExit(other); break;
            }
        };
        ForEachBehaviour(selfObject, call);
        if (bodyGuard && ColliderAlive(e.slotA, e.serialA) && ColliderAlive(e.slotB, e.serialB))
            ForEachBehaviour(bodyGuard.get(), call);
        return;
    }
    Collision col;
    col.collider_ = other;
    col.rigidbody_ = other->owner_;
    col.gameObject_ = other->owner_ ? other->owner_->gameObject() : other->gameObject();
    col.relativeVelocity_ = sideA ? e.relativeVelocity : -e.relativeVelocity;
    col.impulse_ = sideA ? e.impulse : -e.impulse;
    if (e.contactCount > 0)
        col.contacts_ = std::span<const ContactPoint>(contacts_.data() + (sideA ? e.contactsA : e.contactsB),
                                                      e.contactCount);
    auto call = [&](Behaviour* b) {
        if (!ColliderAlive(e.slotA, e.serialA) || !ColliderAlive(e.slotB, e.serialB)) return;
        switch (e.kind) {
            case Event::Enter: b->OnCollisionEnter(col); break;
            case Event::Stay: b->OnCollisionStay(col); break;
            case Event::Exit: b->OnCollisionExit(col); break;
        }
    };
    ForEachBehaviour(selfObject, call);
    if (bodyGuard) ForEachBehaviour(bodyGuard.get(), call);
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace {
bool QueryAccepts(const ObjectTag& tag, int layerMask, bool hitTriggers) {
    if (tag.trigger && !hitTriggers) return false;
    return (tag.layerBits & static_cast<std::uint32_t>(layerMask)) != 0;
}

bool ColliderInMask(const Collider* c, int layerMask) {
    return (static_cast<std::uint32_t>(layerMask) >> static_cast<unsigned>(c->gameObject()->layer())) & 1u;
}

struct QueryRay : btCollisionWorld::RayResultCallback {
    int layerMask;
    bool hitTriggers;
    bool all;
    float length;
    RaycastHit nearest;
    std::vector<RaycastHit>* hits = nullptr;
    btVector3 from, to;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectTag* tag = TagOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return tag && QueryAccepts(*tag, layerMask, hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const ObjectTag* tag = TagOf(r.m_collisionObject);
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = ResolveCollider(*tag, child);
        // Colliders around the origin are not hit.
        if (!c || !ColliderInMask(c, layerMask) || r.m_hitFraction * length < 1e-5f) return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit hit;
        hit.collider = c;
        hit.distance = r.m_hitFraction * length;
        hit.point = FromBt(from.lerp(to, r.m_hitFraction));
        hit.normal = FromBt(normal.normalized());
        if (all) {
            hits->push_back(hit);
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        nearest = hit;
        return r.m_hitFraction;
    }
};
}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                           bool hitTriggers, RaycastHit* hit) {
    Update();
    if (autoSyncTransforms) SyncTransforms();
    Vector3 d = direction.normalized();
    if (d == Vector3::zero() || !(maxDistance > 0)) return false;
    float length = std::min(maxDistance, kMaxRayLength);
    QueryRay cb;
    cb.layerMask = layerMask;
    cb.hitTriggers = hitTriggers;
    cb.all = false;
    cb.length = length;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + d * length);
    cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(cb.from, cb.to, cb);
    if (!cb.hasHit()) return false;
    if (hit) *hit = cb.nearest;
    return true;
}

void PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                              bool hitTriggers, std::vector<RaycastHit>& out) {
    out.clear();
    Update();
    if (autoSyncTransforms) SyncTransforms();
    Vector3 d = direction.normalized();
    if (d == Vector3::zero() || !(maxDistance > 0)) return;
    float length = std::min(maxDistance, kMaxRayLength);
    QueryRay cb;
    cb.layerMask = layerMask;
    cb.hitTriggers = hitTriggers;
    cb.all = true;
    cb.hits = &out;
    cb.length = length;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + d * length);
    cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(cb.from, cb.to, cb);
    // One hit per collider, the nearest; then nearest first.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.collider != b.collider ? a.collider->serial_ < b.collider->serial_ : a.distance < b.distance;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const RaycastHit& a, const RaycastHit& b) { return a.collider == b.collider; }),
              out.end());
    std::stable_sort(out.begin(), out.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

namespace {
struct QuerySphere : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    int layerMask;
    bool hitTriggers;
    std::uint32_t stamp;
    std::span<Collider*> out;
    std::vector<Collider*>* all;
    int count = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!all && static_cast<size_t>(count) >= out.size()) return false;
        auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (co == self) return false;
        const ObjectTag* tag = TagOf(co);
        return tag && QueryAccepts(*tag, layerMask, hitTriggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet reports near misses too; only touching or overlapping counts.
        if (cp.getDistance() > 0) return 0;
        bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = ResolveCollider(*TagOf(other), selfFirst ? index1 : index0);
        if (!c || PhysicsWorld::QueryStampOf(*c) == stamp || !ColliderInMask(c, layerMask)) return 0;
        PhysicsWorld::SetQueryStamp(*c, stamp);
        if (all) {
            all->push_back(c);
            ++count;
        } else if (static_cast<size_t>(count) < out.size()) {
            out[static_cast<size_t>(count++)] = c;
        }
        return 0;
    }
};
}  // namespace

std::uint32_t PhysicsWorld::QueryStampOf(const Collider& c) { return c.queryStamp_; }
void PhysicsWorld::SetQueryStamp(Collider& c, std::uint32_t stamp) { c.queryStamp_ = stamp; }

int PhysicsWorld::OverlapSphere(const Vector3& center, float radius, int layerMask, bool hitTriggers,
                                std::span<Collider*> out, std::vector<Collider*>* all) {
    Update();
    if (autoSyncTransforms) SyncTransforms();
    if (!(radius >= 0) || (!all && out.empty())) return 0;
    querySphere_->setUnscaledRadius(std::max(radius, 1e-4f));
    queryObject_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    QuerySphere cb;
    cb.self = queryObject_.get();
    cb.layerMask = layerMask;
    cb.hitTriggers = hitTriggers;
    cb.stamp = ++queryStamp_;
    cb.out = out;
    cb.all = all;
    world_->contactTest(queryObject_.get(), cb);
    return cb.count;
}

}  // namespace engine
