/*
 * Answers ray casts and sphere overlaps through Bullet's query callbacks. Each query first runs
 * Update, and SyncTransforms if autoSyncTransforms is set, then lets Bullet feed a callback
 * object. Filtering happens in two stages: whole collision objects by their tag, then the single
 * collider that was hit, because one body can carry several colliders on different layers. A
 * collider hit more than once is reported once: by distance for rays, by a query stamp for
 * spheres.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/PhysicsWorldDetail.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Queries

namespace {
// A coarse test on the whole object. With layerBits 9 (binary 1001) and mask 8 it passes, yet a
// collider on layer 0 of that object is turned down later by ColliderInMask.
bool QueryAccepts(const ObjectTag& tag, int layerMask, bool hitTriggers) {
    if (tag.trigger && !hitTriggers) return false;
    return (tag.layerBits & static_cast<std::uint32_t>(layerMask)) != 0;
}

// Shifts the mask so that the collider's layer lands on bit 0: mask 8 >> 3 = 1 accepts layer 3.
// The layer must lie in 0 to 31 for the shift to be defined.
bool ColliderInMask(const Collider* c, int layerMask) {
    return (static_cast<std::uint32_t>(layerMask) >> static_cast<unsigned>(c->gameObject()->layer())) & 1u;
}

// Keeps the nearest hit, or with `all` set appends every accepted hit to `hits`, which must then
// be non-null. `length` has to equal the distance from `from` to `to`, as hit distances are
// fractions of it.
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
        // Objects without a tag are refused here, which is why addSingleResult can use the tag
        // unchecked.
        return tag && QueryAccepts(*tag, layerMask, hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const ObjectTag* tag = TagOf(r.m_collisionObject);
        // For a compound shape Bullet passes the child number in m_triangleIndex. Without shape
        // info, -1 makes ResolveCollider take the body's first solid.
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
        // The closest fraction stays as it is, so the ray is not shortened and farther hits are
        // still reported.
        if (all) {
            hits->push_back(hit);
            return m_closestHitFraction;
        }
        // Shortens the ray to this hit, so Bullet drops anything farther. hasHit() looks at
        // m_collisionObject, so it must be set too.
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
    // Written as !(x > 0) so that NaN is refused together with zero and negative distances.
    if (d == Vector3::zero() || !(maxDistance > 0)) return false;
    // An infinite distance becomes 1e5, which keeps the end point finite.
    float length = std::min(maxDistance, kMaxRayLength);
    QueryRay cb;
    cb.layerMask = layerMask;
    cb.hitTriggers = hitTriggers;
    cb.all = false;
    cb.length = length;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + d * length);
    // Triangles facing away from the ray are ignored, so a ray starting inside a mesh passes out
    // through its surface.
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
        // Sorting by serial brings hits on one collider together, nearest first, and std::unique
        // keeps the first. Serial 7 at 5, serial 3 at 4 and serial 7 at 2 become 3 at 4, 7 at 2.
        return a.collider != b.collider ? a.collider->serial_ < b.collider->serial_ : a.distance < b.distance;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const RaycastHit& a, const RaycastHit& b) { return a.collider == b.collider; }),
              out.end());
    // Stable, so colliders at equal distance stay in serial order.
    std::stable_sort(out.begin(), out.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

namespace {
// Collects into `all` if it is given, otherwise into the fixed span `out`; `count` is the number
// stored either way.
struct QuerySphere : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    int layerMask;
    bool hitTriggers;
    std::uint32_t stamp;
    std::span<Collider*> out;
    std::vector<Collider*>* all;
    int count = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Once the span is full, further objects cannot add anything and are skipped.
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
        // The sphere may be either of the two, and the child index has to come from the other one.
        bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = ResolveCollider(*TagOf(other), selfFirst ? index1 : index0);
        // A collider already carrying this query's stamp has been reported; one shape can give
        // several contact points.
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
    // Also refuses a NaN radius, and a call with nowhere to put results.
    if (!(radius >= 0) || (!all && out.empty())) return 0;
    // A radius of 0 is raised to 1e-4, so a point query still has a sphere to test.
    querySphere_->setUnscaledRadius(std::max(radius, 1e-4f));
    queryObject_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    QuerySphere cb;
    cb.self = queryObject_.get();
    cb.layerMask = layerMask;
    cb.hitTriggers = hitTriggers;
    // A new number makes all older marks stale without clearing them: colliders stamped 12 are
    // accepted again by query 13.
    cb.stamp = ++queryStamp_;
    cb.out = out;
    cb.all = all;
    world_->contactTest(queryObject_.get(), cb);
    return cb.count;
}

}  // namespace engine
