#pragma once
// A plane: points p with Dot(normal, p) + distance = 0. Constructors normalise the
// normal. The positive side is the one the normal points to.

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Ray.h"
#include "engine/core/math/Vector3.h"

namespace engine {

struct Plane {
    Vector3 normal;
    float distance = 0.0f;

    constexpr Plane() = default;
    Plane(Vector3 inNormal, Vector3 inPoint) { SetNormalAndPosition(inNormal, inPoint); }
    Plane(Vector3 inNormal, float d) : normal(Vector3::Normalize(inNormal)), distance(d) {}
    Plane(Vector3 a, Vector3 b, Vector3 c) { Set3Points(a, b, c); }

    void SetNormalAndPosition(Vector3 inNormal, Vector3 inPoint) {
        normal = Vector3::Normalize(inNormal);
        distance = -Vector3::Dot(normal, inPoint);
    }
    void Set3Points(Vector3 a, Vector3 b, Vector3 c) {
        normal = Vector3::Normalize(Vector3::Cross(b - a, c - a));
        distance = -Vector3::Dot(normal, a);
    }
    constexpr void Flip() { normal = -normal, distance = -distance; }
    constexpr Plane flipped() const {
        Plane p;
        p.normal = -normal;
        p.distance = -distance;
        return p;
    }
    constexpr void Translate(Vector3 translation) { distance += Vector3::Dot(normal, translation); }

    constexpr float GetDistanceToPoint(Vector3 point) const { return Vector3::Dot(normal, point) + distance; }
    constexpr bool GetSide(Vector3 point) const { return Vector3::Dot(normal, point) + distance > 0.0f; }
    constexpr bool SameSide(Vector3 a, Vector3 b) const {
        float da = GetDistanceToPoint(a), db = GetDistanceToPoint(b);
        return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
    }
    constexpr Vector3 ClosestPointOnPlane(Vector3 point) const {
        return point - normal * GetDistanceToPoint(point);
    }

    // True when the ray hits the plane in front of its origin. `enter` is the distance along the
    // ray, negative when the plane is behind, 0 when the ray is parallel (then false).
    bool Raycast(const Ray& ray, float& enter) const {
        float vdot = Vector3::Dot(ray.direction, normal);
        float ndot = -Vector3::Dot(ray.origin, normal) - distance;
        if (Mathf::Approximately(vdot, 0.0f)) {
            enter = 0.0f;
            return false;
        }
        enter = ndot / vdot;
        return enter > 0.0f;
    }
};

}  // namespace engine
