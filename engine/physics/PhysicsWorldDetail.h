#pragma once
// Internals shared by the source files of PhysicsWorld, one per concern: set-up and layers
// (PhysicsWorld.cpp), bodies and filing (PhysicsWorldBodies.cpp), pose sync and the step
// (PhysicsWorldSync.cpp), contacts (PhysicsWorldContacts.cpp) and queries
// (PhysicsWorldQueries.cpp). Nothing outside those files includes this.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Vehicle.h"
#include "engine/physics/WheelCollider.h"

namespace engine {
namespace physics_detail {

// A pair starts touching within this distance (the contact offset) and keeps touching while
// Bullet keeps a point within the larger one; the gap stops resting contacts from flickering.
inline constexpr float kEnterDistance = 0.01f;
inline constexpr float kStayDistance = 0.03f;
// Longest ray we hand to Bullet for "infinite" queries.
inline constexpr float kMaxRayLength = 1e5f;

inline const ObjectTag* TagOf(const btCollisionObject* co) {
    return static_cast<const ObjectTag*>(co->getUserPointer());
}

inline bool IsDynamic(const ObjectTag& t) { return t.body && !t.body->isKinematic(); }

// Calls `f` on each behaviour of `go`; a callback that throws is reported and the others still run.
template <class F>
void ForEachBehaviour(GameObject* go, F&& f) {
    if (!go) return;
    Ref<GameObject> guard(go);
    for (size_t i = 0; guard && i < go->components().size(); ++i) {
        Behaviour* b = go->components()[i]->AsBehaviour();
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

// The collider a contact or query hit names: the object's own, or one of its body's solids by
// child index (the first when the index does not fit).
inline Collider* ResolveCollider(const ObjectTag& tag, int index) {
    if (tag.collider) return tag.collider;
    if (!tag.body) return nullptr;
    const auto& solids = PhysicsWorld::SolidsOf(*tag.body);
    if (solids.empty()) return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= solids.size()) index = 0;
    return solids[static_cast<size_t>(index)];
}

}  // namespace physics_detail

// The PhysicsWorld files name these unqualified.
using physics_detail::ForEachBehaviour;
using physics_detail::FromBt;
using physics_detail::IsDynamic;
using physics_detail::kEnterDistance;
using physics_detail::kMaxRayLength;
using physics_detail::kStayDistance;
using physics_detail::MakeTransform;
using physics_detail::ObjectTag;
using physics_detail::ResolveCollider;
using physics_detail::TagOf;
using physics_detail::ToBt;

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

}  // namespace engine
