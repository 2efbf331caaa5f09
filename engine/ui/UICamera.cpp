#include "engine/ui/UICamera.h"

#include "engine/core/ClassState.h"

namespace engine {

namespace {
Vector2 gScreen{1280.f, 720.f};
ClassState resetScreen{[] { gScreen = Vector2(1280.f, 720.f); }};
}  // namespace

Ray UICamera::ScreenRay(const Camera* camera, Vector2 p) {
    (void)camera;
    // Overlay: the canvas lies in the z = 0 plane of a world measured in pixels.
    return Ray(Vector3(p.x, p.y, -10000.f), Vector3::forward());
}

Vector2 UICamera::WorldToScreen(const Camera* camera, const Vector3& world) {
    (void)camera;
    return Vector2(world.x, world.y);
}

Vector2 UICamera::ScreenSize() { return gScreen; }
void UICamera::SetScreenSize(Vector2 size) {
    if (size.x >= 1 && size.y >= 1) gScreen = size;
}

}  // namespace engine
