/*
 * Builds the Bullet world, tears it down, and decides which objects may meet. Each object carries
 * a tag with its layer bits and a collide mask worked out from the layer matrix. Bullet asks the
 * filter here when it forms a pair, so a changed tag counts only once the object has left and
 * re-entered the world. A layer change on one GameObject does this at once for colliders with
 * their own object and queues a rebuild for those on a body; a matrix change waits for the next
 * Update().
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "engine/physics/PhysicsWorldDetail.h"

namespace engine {

namespace {
// Bullet's compound callbacks are plain function pointers with no user data, so they reach the
// layer matrix through this pointer.
PhysicsWorld* g_world = nullptr;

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
    // A body's tag holds the layers of all its solids together, so the broadphase can pass a pair
    // of which only some children may touch. With children on layers 3 and 5 against layer 7,
    // which ignores 3, the pair passes because of 5, and the child on 3 is dropped here.
    if (!g_world) return true;
    auto* c0 = static_cast<const Collider*>(s0->getUserPointer());
    auto* c1 = static_cast<const Collider*>(s1->getUserPointer());
    if (!c0 || !c1) return true;
    return g_world->LayersCollide(c0->gameObject()->layer(), c1->gameObject()->layer());
}
}  // namespace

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
    // All bits set: every layer meets every other until a pair is ignored.
    for (auto& row : matrix_) row = ~0u;
    g_world = this;
    gCompoundChildShapePairCallback = &ChildShapesMeet;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMeet;
    layerSub_ = Layers::changed().Add([this](GameObject* go) { OnLayerChanged(go); });
    // The final true asks for the callback before each internal step rather than after it, so
    // vehicles act before the solver runs.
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
    // Slots also cover colliders still pending or held in a compound. With the flag cleared, a
    // later Unregister() returns at once.
    for (Slot& s : slots_)
        if (s.collider) s.collider->registered_ = false;
    // If a newer world has taken over, the pointer and the callbacks belong to it and stay.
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
    // Bullet's own setGravity passes over sleeping bodies, so each body is told separately.
    for (Rigidbody* b : bodies_) b->ApplyGravity(g);
}

// ---------------------------------------------------------------------------------------------
// Layers

std::uint32_t PhysicsWorld::CollideMaskOf(std::uint32_t layerBits) const {
    // The union of the rows of all given layers: bits 0 and 3 give matrix_[0] | matrix_[3].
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
        // Both rows change so the matrix stays symmetric: for layers 2 and 5, row 2 loses bit 5
        // and row 5 loses bit 2. ObjectsMeet() relies on this when it tests one direction only.
        matrix_[a] &= ~(1u << b);
        matrix_[b] &= ~(1u << a);
    } else {
        matrix_[a] |= 1u << b;
        matrix_[b] |= 1u << a;
    }
    matrixChanged_ = true;
}

bool PhysicsWorld::ObjectsMeet(const ObjectTag& a, const ObjectTag& b) const {
    // Keeps a body from meeting the triggers that ride on it. Two objects without a body share
    // null and must not be caught, hence the first test.
    if (a.body && a.body == b.body) return false;
    if (!(a.layerBits & b.collideMask)) return false;
    if (IsDynamic(a) || IsDynamic(b)) return true;
    // Neither side simulated: only a trigger with a body on one side reports anything.
    return (a.trigger || b.trigger) && (a.body || b.body);
}

void PhysicsWorld::OnLayerChanged(GameObject* go) {
    for (Collider* c : go->GetComponents<Collider>()) {
        // A collider not yet filed needs nothing, since File() reads the layer then.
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
    // The mask is a copy of matrix data, so it must be worked out again whenever the matrix
    // changes; RefileAll() does that.
    tag.collideMask = CollideMaskOf(layerBits);
}

}  // namespace engine
