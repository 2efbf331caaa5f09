#pragma once
// What a collision callback receives: the other side of the contact and the contact points,
// seen from the receiver (normals point from the other collider toward the receiver's, and
// relativeVelocity is the other body's velocity minus the receiver's, taken before the step).
// A Collision and its contacts are valid during the callback only; copy what you keep.

#include <span>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;

struct ContactPoint {
    Vector3 point;
    Vector3 normal;
    Vector3 impulse;
    float separation = 0.f;  // negative when penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    // The other collider, its body (null if static) and the object that stands for it (the
    // body's object, else the collider's).
    Collider* collider() const { return collider_; }
    Rigidbody* rigidbody() const { return rigidbody_; }
    Rigidbody* body() const { return rigidbody_; }
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
    Vector3 relativeVelocity() const { return relativeVelocity_; }
    // Total impulse applied to resolve the contact during the step.
    Vector3 impulse() const { return impulse_; }
    int contactCount() const { return static_cast<int>(contacts_.size()); }
    ContactPoint GetContact(int index) const { return contacts_[static_cast<size_t>(index)]; }
    std::span<const ContactPoint> contacts() const { return contacts_; }
    // Copies up to out.size() contacts; returns how many.
    int GetContacts(std::span<ContactPoint> out) const {
        size_t n = out.size() < contacts_.size() ? out.size() : contacts_.size();
        for (size_t i = 0; i < n; ++i) out[i] = contacts_[i];
        return static_cast<int>(n);
    }

    Collider* collider_ = nullptr;
    Rigidbody* rigidbody_ = nullptr;
    GameObject* gameObject_ = nullptr;
    Vector3 relativeVelocity_;
    Vector3 impulse_;
    std::span<const ContactPoint> contacts_;
};

}  // namespace engine
