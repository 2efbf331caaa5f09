#pragma once
// Conversions between the engine's math types and Bullet's. Both use the same component
// layout and the usual quaternion and cross-product formulas, so the mapping is one to one.
// Internal to engine/physics.

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

namespace engine::physics_detail {

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform MakeTransform(const Quaternion& q, const Vector3& p) { return btTransform(ToBt(q), ToBt(p)); }

}  // namespace engine::physics_detail
