#pragma once
// Everything of engine/core/math: value types with the reference engine's semantics
// and the shared random generator. Pure value code: no runtime
// state except Random's one global generator, no allocation (except the hex formatters).

#include "engine/core/math/Bounds.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Color32.h"
#include "engine/core/math/ColorUtility.h"
#include "engine/core/math/Mathf.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Random.h"
#include "engine/core/math/Ray.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector2Int.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector3Int.h"
#include "engine/core/math/Vector4.h"
