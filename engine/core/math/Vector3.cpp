/*
 * Turns one vector toward another by angle, and eases a vector toward a target over time. Both
 * direction methods split their inputs into length and unit direction, rotate the direction with
 * RotateAbout and scale it by a separately computed length. Inputs that are nearly zero or nearly
 * parallel take a straight-line path instead.
 */
#include "engine/core/math/Vector3.h"

#include <algorithm>

namespace engine {
namespace {

// Rotates v about the unit axis by `angle` radians (Rodrigues; same as the axis-angle matrix).
Vector3 RotateAbout(Vector3 v, Vector3 axis, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    // The axis must have length 1. Turning right about up by 90 degrees leaves only Cross(up,
    // right), which is back.
    return v * c + Vector3::Cross(axis, v) * s + axis * (Vector3::Dot(axis, v) * (1.0f - c));
}

// Moves lhs toward rhs without passing it: 2 toward 5 by 1 gives 3, and 5 toward 2 by 1 gives 4.
float ClampedMove(float lhs, float rhs, float clampedDelta) {
    float delta = rhs - lhs;
    if (delta > 0.0f) return lhs + std::min(delta, clampedDelta);
    return lhs - std::min(-delta, clampedDelta);
}

}  // namespace

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
    float aMag = a.magnitude(), bMag = b.magnitude();
    if (aMag < kEpsilon || bMag < kEpsilon) return LerpUnclamped(a, b, t);
    float mag = Mathf::LerpUnclamped(aMag, bMag, t);
    float dot = Dot(a, b) / (aMag * bMag);
    // Nearly parallel vectors have a cross product too small to give an axis.
    if (dot > 1.0f - kEpsilon) return LerpUnclamped(a, b, t);
    Vector3 aNorm = a / aMag;
    if (dot < -1.0f + kEpsilon) {
        // Opposite directions: turn about an arbitrary perpendicular axis.
        return RotateAbout(aNorm, OrthoNormalVectorFast(aNorm), Mathf::PI * t) * mag;
    }
    Vector3 axis = Normalize(Cross(a, b));
    // Halfway from (2, 0, 0) to (0, 4, 0) the length is 3 and the turn 45 degrees, giving about
    // (2.12, 2.12, 0).
    return RotateAbout(aNorm, axis, std::acos(dot) * t) * mag;
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta,
                               float maxMagnitudeDelta) {
    float aMag = current.magnitude(), bMag = target.magnitude();
    if (aMag > kEpsilon && bMag > kEpsilon) {
        Vector3 aNorm = current / aMag;
        Vector3 bNorm = target / bMag;
        float dot = Dot(aNorm, bNorm);
        if (dot > 1.0f - kEpsilon) return MoveTowards(current, target, maxMagnitudeDelta);
        if (dot < -1.0f + kEpsilon) {
            return RotateAbout(aNorm, OrthoNormalVectorFast(aNorm), maxRadiansDelta) *
                   ClampedMove(aMag, bMag, maxMagnitudeDelta);
        }
        float angle = std::acos(dot);
        Vector3 axis = Normalize(Cross(aNorm, bNorm));
        // The min stops the turn at the target direction.
        return RotateAbout(aNorm, axis, std::min(maxRadiansDelta, angle)) *
               ClampedMove(aMag, bMag, maxMagnitudeDelta);
    }
    return MoveTowards(current, target, maxMagnitudeDelta);
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    // Keeps the division below away from zero.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates e^-x without calling exp; x = 1 gives 1 / 2.715, about 0.368.
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    Vector3 originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    float sq = change.sqrMagnitude();
    if (sq > maxChange * maxChange) {
        float mag = std::sqrt(sq);
        change = Vector3(change.x / mag * maxChange, change.y / mag * maxChange, change.z / mag * maxChange);
    }
    target = current - change;
    Vector3 temp = (currentVelocity + change * omega) * deltaTime;
    currentVelocity = (currentVelocity - temp * omega) * exp;
    Vector3 output = target + (change + temp) * exp;
    // A positive dot means the step went past the real target, so it stops there with zero
    // velocity.
    if (Dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        currentVelocity = (output - originalTo) / deltaTime;
    }
    return output;
}

}  // namespace engine
