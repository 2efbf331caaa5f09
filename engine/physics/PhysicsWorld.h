#pragma once
// The physics world of the running program (a runtime system): owns the Bullet world, files
// bodies and colliders into it, steps it once per fixed step with the current fixedDeltaTime,
// mirrors poses between Transforms and bodies, and turns Bullet's contact manifolds into
// enter / stay / exit callbacks. Game code uses Rigidbody, the colliders and Physics; this
// header is for engine/physics itself.
//
// Pair rules (who reports what): collisions need a non-kinematic body on one side; triggers need
// a body (kinematic is fine) on one side; static against static never meets. Callbacks go to the
// behaviours of the collider's object and, when it differs, of its body's object; triggers first,
// then collisions, in a deterministic order. Removing a collider or body drops its pairs without
// exit callbacks; a layer change or an ignored layer pair ends them with exit callbacks.
//
// Per step the work is linear in the number of bodies, colliders and manifolds, plus a sort of
// the touching pairs; buffers are reused, so a steady scene allocates nothing per step.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Runtime.h"
#include "engine/core/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;
class Rigidbody;
class WheelCollider;
class GameObject;

class PhysicsWorld final : public RuntimeSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The world of the current runtime, created on first use.
    static PhysicsWorld& Get();
    // The world if there is one (null without a runtime or before first use).
    static PhysicsWorld* Find();

    void OnPhysicsStep(float dt) override;

    Vector3 gravity() const { return gravity_; }
    void SetGravity(const Vector3& g);
    bool queriesHitTriggers = true;
    bool autoSyncTransforms = false;

    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool LayersCollide(int layer1, int layer2) const {
        return ((matrix_[static_cast<unsigned>(layer1) & 31u] >> (static_cast<unsigned>(layer2) & 31u)) & 1u) != 0;
    }
    std::uint32_t CollideMaskOf(std::uint32_t layerBits) const;

    // --- filing (called by the components) ---
    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(Rigidbody* b);
    void Unregister(Rigidbody* b);
    // The body must leave and re-enter the world (kinematic switch, layers).
    void Refile(Rigidbody* b);
    // Applies pending structural changes (shapes, filing); queries call this first.
    void Update();
    // Pushes every moved Transform into the simulation.
    void SyncTransforms();

    // --- queries (world space; direction need not be normalised) ---
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask, bool hitTriggers,
                 RaycastHit* hit);
    void RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                    bool hitTriggers, std::vector<RaycastHit>& out);
    // Distinct colliders touching the sphere: at most out.size() go to `out` (the count is
    // returned); with `all` given, every one is appended there instead.
    int OverlapSphere(const Vector3& center, float radius, int layerMask, bool hitTriggers, std::span<Collider*> out,
                      std::vector<Collider*>* all = nullptr);

    btDiscreteDynamicsWorld& world() { return *world_; }
    // Number of touching pairs after the last step (tests and benchmarks).
    std::size_t touchingPairCount() const;

    // Whether two objects may meet at all (layers, motion kinds, same body).
    bool ObjectsMeet(const physics_detail::ObjectTag& a, const physics_detail::ObjectTag& b) const;

    // Access for helpers in this module.
    static const std::vector<Collider*>& SolidsOf(const Rigidbody& b);
    static std::uint32_t QueryStampOf(const Collider& c);
    static void SetQueryStamp(Collider& c, std::uint32_t stamp);

private:
    friend class Vehicle;
    struct PairRecord;
    struct Pair;
    struct Event;

    static void PreTick(btDynamicsWorld* world, btScalar dt);
    void OnLayerChanged(GameObject* go);
    void AddObject(btCollisionObject* co, bool isBody);
    void RemoveObject(btCollisionObject* co, bool isBody);
    void File(Collider* c);
    void Unfile(Collider* c);
    void ComputeLocalPose(Collider* c, Rigidbody* b);
    void PlaceFollower(Collider* c);
    void RebuildBody(Rigidbody* b);
    void RefileAll();
    void MarkBodyDirty(Rigidbody* b);
    Rigidbody* FindOwnerBody(Collider* c) const;
    void UpdateTag(physics_detail::ObjectTag& tag, std::uint32_t layerBits);
    void CheckColliders();
    void SyncBodies(float dt, bool stepping);
    void WriteBack();
    void CollectContacts();
    void Dispatch();
    void Deliver(const Event& e, bool sideA);
    bool ColliderAlive(std::uint32_t slot, std::uint32_t serial) const;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btEmptyShape> emptyShape_;
    std::unique_ptr<btSphereShape> querySphere_;
    std::unique_ptr<btCollisionObject> queryObject_;

    Vector3 gravity_{0.f, -9.81f, 0.f};
    std::uint32_t matrix_[32];
    bool matrixChanged_ = false;  // every object is re-filed at the next update
    Subscription layerSub_;

    struct Slot {
        Collider* collider = nullptr;
        std::uint32_t serial = 0;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::uint32_t nextSerial_ = 0;
    std::vector<Collider*> colliders_;         // every registered collider
    std::vector<Collider*> pendingColliders_;  // registered, waiting to be filed
    std::vector<Collider*> standalone_;        // colliders with their own object
    std::vector<Rigidbody*> bodies_;
    std::vector<Rigidbody*> dirtyBodies_;
    float lastDt_ = -1.f;
    std::uint32_t queryStamp_ = 0;
    bool stepping_ = false;

    // Contact bookkeeping, reused every step.
    std::vector<PairRecord> records_;
    std::vector<Pair> pairs_, prevPairs_;
    std::vector<Event> events_;
    std::vector<ContactPoint> contacts_;
};

}  // namespace engine
