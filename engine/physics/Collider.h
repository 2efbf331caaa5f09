#pragma once
// Base of every collider. A collider gives its object a physical shape: on an object with a
// Rigidbody (in itself or an ancestor) it becomes part of that body's compound shape, otherwise
// it is static scenery. Triggers take part in overlap detection only and report enter, stay
// and exit instead of colliding.
//
// Configuration (centre, size, trigger flag...) lives in plain public fields; the physics world
// notices changes at its next step (or Physics::SyncTransforms). Enable and disable with
// SetEnabled, which takes effect at once.

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/math/Bounds.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class Rigidbody;
class PhysicsWorld;
class Collider;

namespace physics_detail {
// Attached as the user pointer of every Bullet collision object we create: which body the
// object moves with and which collider it stands for (none for a body's compound object).
struct ObjectTag {
    Rigidbody* body = nullptr;
    Collider* collider = nullptr;
    std::uint32_t layerBits = 0;    // layers of the colliders in this object
    std::uint32_t collideMask = 0;  // layers that any of them collides with
    bool trigger = false;
};
}  // namespace physics_detail

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool enabledSelf() const override { return enabled_; }

    // The body this collider moves with (null for static colliders).
    Rigidbody* attachedRigidbody() const;
    // World-space axis-aligned bounds; empty (zero size at the position) while not in the world.
    Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;

    static void DeclareFields(TypeInfo& type);

protected:
    // Out of line: the Bullet members are incomplete types here.
    Collider();

    // Whether this collider has a Bullet shape (wheels do not).
    virtual bool HasShape() const { return true; }
    // A new Bullet shape for the current configuration, scaled by `scale` (the lossy scale of
    // the object), with the shape's centre at the origin. Null when the configuration is unusable.
    virtual std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const = 0;
    // The shape's offset from the object's origin, in the object's local space (unscaled).
    virtual Vector3 ShapeCenter() const = 0;
    // Changes to configuration fields since the shape was built.
    virtual std::uint64_t ConfigHash() const = 0;
    // Volume of the shape (for the body's automatic centre of mass).
    virtual float Volume(const Vector3& scale) const = 0;

    static std::uint64_t HashFloats(std::initializer_list<float> values);

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    friend class WheelCollider;
    friend class Vehicle;

    bool enabled_ = true;

    // --- state kept by the physics world ---
    bool registered_ = false;
    bool filed_ = false;          // in a body's compound or wheel list, or in its own object
    int globalIndex_ = -1;        // index in the world's list of registered colliders
    int standaloneIndex_ = -1;    // index in the world's list of own-object colliders
    std::uint32_t slot_ = 0;     // index into the world's collider table
    std::uint32_t serial_ = 0;   // unique per registration; orders pairs deterministically
    Rigidbody* owner_ = nullptr;  // body this collider is filed under
    int childIndex_ = -1;        // index in the owner's compound (solid colliders)
    int listIndex_ = -1;         // index in the owner's trigger list
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> object_;  // own object: static colliders and triggers
    physics_detail::ObjectTag tag_;
    bool inWorld_ = false;
    bool shapeTrigger_ = false;       // isTrigger when filed
    std::uint64_t configHash_ = 0;    // ConfigHash() when the shape was built
    Vector3 builtScale_;              // lossy scale the shape was built for
    std::uint64_t poseVersion_ = 0;   // transform version the pose was taken at
    int builtLayer_ = 0;
    std::uint32_t queryStamp_ = 0;    // de-duplicates query results
    Quaternion localRotation_ = Quaternion::identity();  // pose relative to the owner body
    Vector3 localPosition_;
};

}  // namespace engine
