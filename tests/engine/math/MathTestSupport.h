#pragma once
// Shared matchers for the math tests: component-wise closeness with a stated tolerance.

#include <gtest/gtest.h>

#include "engine/core/math/Math.h"

namespace engine::testing {

inline ::testing::AssertionResult Near(Vector3 a, Vector3 b, float tol = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << "), tolerance " << tol;
}

// Same rotation (q and -q are the same rotation).
inline ::testing::AssertionResult SameRotation(Quaternion a, Quaternion b, float tol = 1e-5f) {
    float d = std::fabs(Quaternion::Dot(a, b));
    if (d > 1.0f - tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
           << ", " << b.z << ", " << b.w << "), |dot| " << d;
}

}  // namespace engine::testing
