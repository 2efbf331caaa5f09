#include "engine/ui/UICamera.h"

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"

namespace engine {

Ray UICamera::ScreenRay(const Camera* camera, Vector2 p) {
    if (camera) return camera->ScreenPointToRay(Vector3(p.x, p.y, 0.f));
    // Overlay: the canvas lies in the z = 0 plane of a world measured in pixels.
    return Ray(Vector3(p.x, p.y, -10000.f), Vector3::forward());
}

Vector2 UICamera::WorldToScreen(const Camera* camera, const Vector3& world) {
    if (camera) {
        Vector3 s = camera->WorldToScreenPoint(world);
        return Vector2(s.x, s.y);
    }
    return Vector2(world.x, world.y);
}

Vector2 UICamera::ScreenSize() {
    return Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

}  // namespace engine
