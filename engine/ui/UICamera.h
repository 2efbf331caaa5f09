#pragma once
// How the UI turns screen points into rays and world points into screen points, for the three
// kinds of canvas: without a camera (screen-space overlay: world units are screen pixels) or
// through the canvas's camera (screen space with a camera, world space).

#include "engine/core/math/Ray.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

class Camera;

struct UICamera {
    // A ray into the scene under a screen point (pixels from the bottom left).
    static Ray ScreenRay(const Camera* camera, Vector2 screenPoint);
    static Vector2 WorldToScreen(const Camera* camera, const Vector3& world);
    // The screen size in pixels (engine::Screen).
    static Vector2 ScreenSize();
};

}  // namespace engine
