#pragma once
// One hit of a ray cast.

#include "engine/core/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0.f;

    Rigidbody* rigidbody() const;
    Transform* transform() const;  // the body's transform if there is a body, else the collider's
};

}  // namespace engine
