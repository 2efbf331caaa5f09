/*
 * Turns a camera's fields and its object's pose into matrices, pixel rectangles and point
 * conversions, and hands draws to the render system. The conversions meet in viewport space: world
 * and screen points pass through it, and the clamped pixel rectangle ties it to the target, so the
 * aspect and projection follow the visible viewport. Enabling and disabling maintain a shared
 * list, which the search for the main camera walks in order of enabling.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

namespace engine {

ENGINE_COMPONENT(Camera, Behaviour) {
    ENGINE_FIELD(fieldOfView);
    ENGINE_FIELD(nearClipPlane);
    ENGINE_FIELD(farClipPlane);
    ENGINE_FIELD(orthographic);
    ENGINE_FIELD(orthographicSize);
    ENGINE_FIELD(rect);  // the viewport: [x, y, width, height] in 0..1 of the target
    ENGINE_FIELD(clearFlags);
    ENGINE_FIELD(backgroundColor);
    ENGINE_FIELD(cullingMask);
    ENGINE_FIELD(depth);
    ENGINE_FIELD(targetTexture);
    ENGINE_FIELD(mainCamera);
}

Camera::~Camera() {
    // A camera destroyed while still listed takes itself out, so the shared list keeps no pointer
    // to a dead object.
    if (listed_) std::erase(all_, this);
}

void Camera::OnEnable() {
    if (!listed_) all_.push_back(this);
    listed_ = true;
    // A camera in the scene means frames are drawn: bring the renderer up.
    if (Runtime::Exists()) Runtime::Current().RequireSystem<RenderSystem>();
}

void Camera::OnDisable() {
    if (listed_) std::erase(all_, this);
    listed_ = false;
}

const std::vector<Camera*>& Camera::allCameras() {
    return all_;
}

// A marked camera wins whatever its depth or target. Otherwise cameras with a target texture are
// passed over, and the strict comparison lets the earliest enabled win a tie; null when none
// qualifies.
Camera* Camera::main() {
    for (Camera* c : all_)
        if (c->mainCamera) return c;
    Camera* best = nullptr;
    for (Camera* c : all_)
        if (!c->targetTexture && (!best || c->depth < best->depth)) best = c;
    return best;
}

int Camera::targetWidth() const {
    return targetTexture ? targetTexture->width() : Screen::width();
}
int Camera::targetHeight() const {
    return targetTexture ? targetTexture->height() : Screen::height();
}

Rect Camera::pixelRect() const {
    float w = float(targetWidth()), h = float(targetHeight());
    // The edges are clamped, not the size, so a viewport hanging off the target shrinks: x -0.25
    // with width 0.5 on an 800 pixel wide target gives x 0 and width 200.
    float x0 = std::clamp(rect.x, 0.f, 1.f), y0 = std::clamp(rect.y, 0.f, 1.f);
    float x1 = std::clamp(rect.x + rect.width, 0.f, 1.f), y1 = std::clamp(rect.y + rect.height, 0.f, 1.f);
    return Rect(std::round(x0 * w), std::round(y0 * h), std::round((x1 - x0) * w), std::round((y1 - y0) * h));
}

float Camera::aspect() const {
    Rect r = pixelRect();
    // An empty viewport counts as square, which avoids a division by zero.
    return r.height > 0 ? r.width / r.height : 1.f;
}

Matrix4x4 Camera::projectionMatrix() const {
    float a = aspect();
    if (orthographic) {
        float s = orthographicSize;
        return Matrix4x4::Ortho(-s * a, s * a, -s, s, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return Matrix4x4::WorldToCameraMatrix(transform()->position(), transform()->rotation());
}

Vector3 Camera::WorldToViewportPoint(const Vector3& p) const {
    Vector4 clip = projectionMatrix() * (worldToCameraMatrix() * Vector4(p, 1.f));
    float w = clip.w != 0 ? clip.w : 1e-6f;
    Vector3 fwd = transform()->forward();
    // z is the distance along the view direction, not the clip depth, so ViewportToWorldPoint can
    // take the result back. It is negative behind the camera.
    float z = Vector3::Dot(p - transform()->position(), fwd);
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& p) const {
    return ViewportToScreenPoint(WorldToViewportPoint(p));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    float nx = v.x * 2 - 1, ny = v.y * 2 - 1, z = v.z;
    // Half the view's height at distance z: 60 degrees at z 10 gives 10 * tan(30) = 5.77. An
    // orthographic view has the same height at each distance.
    float halfH = orthographic ? orthographicSize : z * std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    float halfW = halfH * aspect();
    Transform* t = transform();
    return t->position() + t->right() * (nx * halfW) + t->up() * (ny * halfH) + t->forward() * z;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

Ray Camera::ViewportPointToRay(const Vector3& v) const {
    Vector3 onNear = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
    // Orthographic rays run parallel from the near plane; perspective rays also start there but
    // point away from the camera's position. The z passed in is ignored.
    if (orthographic) return Ray(onNear, transform()->forward());
    return Ray(onNear, onNear - transform()->position());
}

Ray Camera::ScreenPointToRay(const Vector3& s) const {
    return ViewportPointToRay(ScreenToViewportPoint(s));
}

void Camera::Render() {
    if (!Runtime::Exists()) return;
    Runtime::Current().RequireSystem<RenderSystem>().RenderCamera(*this, replacement_);
}

void Camera::RenderWithShader(const std::shared_ptr<Shader>& shader, const std::string&) {
    if (!Runtime::Exists()) return;
    // The shader applies to this call alone; replacement_ stays as it was for later draws.
    Runtime::Current().RequireSystem<RenderSystem>().RenderCamera(*this, shader);
}

void Camera::SetReplacementShader(std::shared_ptr<Shader> shader, const std::string&) {
    replacement_ = std::move(shader);
}

}  // namespace engine
