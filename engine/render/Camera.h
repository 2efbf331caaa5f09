#pragma once
// A camera: perspective or orthographic projection from its object's pose, a viewport
// rectangle of its target (the screen or a render texture), what it clears to, which layers
// it sees, and its place in the frame's order (depth). Enabled cameras draw every frame, in
// depth order (targets first); Render() draws one at once, enabled or not.

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Layers.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Ray.h"
#include "engine/core/math/Rect.h"

namespace engine {

class RenderTexture;
class Shader;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera final : public Behaviour {
public:
    // --- declared fields ---
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    bool orthographic = false;
    float orthographicSize = 5.f;  // half the vertical size
    Rect rect{0, 0, 1, 1};         // viewport in 0..1 of the target
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.f};
    int cullingMask = LayerMask::kAllLayers;
    float depth = 0.f;
    std::shared_ptr<RenderTexture> targetTexture;
    // Marks the main camera (Camera::main()).
    bool mainCamera = false;

    // The enabled camera marked as main; else the enabled screen camera of lowest depth.
    static Camera* main();
    static const std::vector<Camera*>& allCameras();
    static int allCamerasCount() { return int(allCameras().size()); }

    // Target size in pixels (the render texture or the screen) and the viewport in pixels.
    int targetWidth() const;
    int targetHeight() const;
    Rect pixelRect() const;
    int pixelWidth() const { return int(pixelRect().width); }
    int pixelHeight() const { return int(pixelRect().height); }
    float aspect() const;

    Matrix4x4 projectionMatrix() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

    // Screen points are pixels from the bottom left of the target with z = distance from the
    // camera; viewport points are 0..1 of the camera's rectangle.
    Vector3 WorldToScreenPoint(const Vector3& p) const;
    Vector3 ScreenToWorldPoint(const Vector3& p) const;
    Vector3 WorldToViewportPoint(const Vector3& p) const;
    Vector3 ViewportToWorldPoint(const Vector3& p) const;
    Vector3 ScreenToViewportPoint(const Vector3& p) const;
    Vector3 ViewportToScreenPoint(const Vector3& p) const;
    Ray ScreenPointToRay(const Vector3& p) const;
    Ray ViewportPointToRay(const Vector3& p) const;

    // Draws this camera now into its target.
    void Render();
    // Draws now with every object's material drawn by `shader` instead (the material's
    // property values still apply).
    void RenderWithShader(const std::shared_ptr<Shader>& shader, const std::string& replacementTag = "");
    // The same replacement for this camera's automatic draws, until reset.
    void SetReplacementShader(std::shared_ptr<Shader> shader, const std::string& replacementTag = "");
    void ResetReplacementShader() { replacement_ = nullptr; }
    const std::shared_ptr<Shader>& replacementShader() const { return replacement_; }

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

private:
    std::shared_ptr<Shader> replacement_;
    bool listed_ = false;
    static inline std::vector<Camera*> all_;
    static inline ClassState resetStatics{[] { all_.clear(); }};
};

}  // namespace engine
