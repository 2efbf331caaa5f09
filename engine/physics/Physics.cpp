/*
 * A static front for the physics world: settings and queries are forwarded to PhysicsWorld::Get(),
 * and no state is kept here. Each query first resolves its trigger option to a plain yes or no
 * through HitTriggers. The overloads taking a Ray, as well as Linecast, reduce to the
 * origin-and-direction forms, so a change there reaches them too.
 */
#include "engine/physics/Physics.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
bool HitTriggers(QueryTriggerInteraction q) {
    switch (q) {
        case QueryTriggerInteraction::Ignore: return false;
        case QueryTriggerInteraction::Collide: return true;
        // Without an explicit choice the world's current setting decides, read anew at each query,
        // so changing it affects the next call.
        default: return PhysicsWorld::Get().queriesHitTriggers;
    }
}
}  // namespace

// The body is looked up when asked for, not stored with the hit. The collider must therefore still
// exist at that time, and the answer follows later changes of its body.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

Transform* RaycastHit::transform() const {
    if (!collider) return nullptr;
    // A collider on a child object reports the transform of the body it moves with; only one
    // without a body reports its own.
    if (Rigidbody* b = collider->attachedRigidbody()) return b->transform();
    return collider->transform();
}

Vector3 Physics::gravity() { return PhysicsWorld::Get().gravity(); }
void Physics::SetGravity(const Vector3& g) { PhysicsWorld::Get().SetGravity(g); }
bool Physics::queriesHitTriggers() { return PhysicsWorld::Get().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool hit) { PhysicsWorld::Get().queriesHitTriggers = hit; }
bool Physics::autoSyncTransforms() { return PhysicsWorld::Get().autoSyncTransforms; }
void Physics::SetAutoSyncTransforms(bool sync) { PhysicsWorld::Get().autoSyncTransforms = sync; }
void Physics::SyncTransforms() { PhysicsWorld::Get().SyncTransforms(); }

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    PhysicsWorld::Get().IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // Layers outside 0 to 31 count as not ignored and never reach the world's lookup. For valid
    // layers the answer is negated, because the world is asked whether they collide.
    if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) return false;
    return !PhysicsWorld::Get().LayersCollide(layer1, layer2);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    // Clearing the result first keeps data from an earlier query from surviving a miss.
    hit = RaycastHit{};
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, HitTriggers(triggers), &hit);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // The null hit pointer tells the world that only the yes or no is wanted.
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, HitTriggers(triggers), nullptr);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, maxDistance, layerMask, triggers);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction triggers) {
    Vector3 d = end - start;
    // The segment's length becomes the maximum distance: from (0, 0, 0) to (3, 0, 4) it is 5. The
    // direction is passed on without being normalised.
    return Raycast(start, d, hit, d.magnitude(), layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    PhysicsWorld::Get().RaycastAll(origin, direction, maxDistance, layerMask, HitTriggers(triggers), out);
    return out;
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    // The empty span means there is no fixed buffer; the results go to the vector instead.
    PhysicsWorld::Get().OverlapSphere(position, radius, layerMask, HitTriggers(triggers), {}, &out);
    return out;
}

int Physics::OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Collider*> results, int layerMask,
                                   QueryTriggerInteraction triggers) {
    // The caller's span receives the colliders and its size is the limit, so no result vector is
    // made here. Read only as many entries as the returned count.
    return PhysicsWorld::Get().OverlapSphere(position, radius, layerMask, HitTriggers(triggers), results);
}

bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction triggers) {
    // Room for one collider is enough, because only whether the count is above zero matters.
    Collider* one[1] = {nullptr};
    return PhysicsWorld::Get().OverlapSphere(position, radius, layerMask, HitTriggers(triggers), one) > 0;
}

}  // namespace engine
