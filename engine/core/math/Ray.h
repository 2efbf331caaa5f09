#pragma once
// A half-line: the constructor normalises the direction. If you assign `direction`
// directly, assign a unit vector (or use SetDirection).

#include "engine/core/math/Vector3.h"

namespace engine {

struct Ray {
    Vector3 origin;
    Vector3 direction;

    constexpr Ray() = default;
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.normalized()) {}

    void SetDirection(Vector3 d) { direction = d.normalized(); }
    constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
