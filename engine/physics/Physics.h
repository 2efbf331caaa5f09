#pragma once
// Scene-wide physics settings and queries: gravity, the layer collision matrix, ray casts and
// overlap tests. Queries see colliders as of the last physics step, plus colliders enabled,
// disabled, added or removed since; collider fields changed and Transforms moved by game code
// count from the next step, or at once after SyncTransforms() (or with autoSyncTransforms).
//
// Layer masks select which colliders a query sees, by the collider's object layer; they are
// one-way (the querying side has no layer).

#include <span>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/math/Ray.h"
#include "engine/core/math/Vector3.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

class Physics {
public:
    static constexpr int kDefaultRaycastLayers = LayerMask::kDefaultRaycastLayers;
    static constexpr int kAllLayers = LayerMask::kAllLayers;
    static constexpr int kIgnoreRaycastLayer = 1 << Layers::kIgnoreRaycast;

    static Vector3 gravity();
    static void SetGravity(const Vector3& g);
    // Whether queries hit triggers when asked with UseGlobal (default true).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    static bool autoSyncTransforms();
    static void SetAutoSyncTransforms(bool sync);
    static void SyncTransforms();

    // The layer collision matrix: pairs of layers that never touch. Existing contacts between
    // them end at the next step (exit callbacks fire); un-ignoring lets them meet again.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // The nearest collider along the ray within maxDistance. Colliders containing the origin
    // are not hit.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The segment from start to end.
    static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                         int layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider along the ray (one hit each), nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                              int layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Mathf::Infinity,
                                              int layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Colliders touching or inside the sphere.
    static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius, int layerMask = kAllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Fills at most results.size() entries and returns how many; further colliders are dropped.
    static int OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Collider*> results,
                                     int layerMask = kAllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& position, float radius, int layerMask = kDefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
};

}  // namespace engine
