#pragma once
// The root of a UI: every UI element below a canvas is laid out, hit-tested and drawn as part
// of it. Screen-space overlay canvases cover the screen in front of everything (their world
// units are pixels); screen-space camera canvases sit `planeDistance` in front of their camera
// and fill its view; world-space canvases are placed like any object (labels over cars), and
// with `faceCamera` turn each frame to face the same way as their camera (camera-facing
// sprites and labels).
// A CanvasScaler on the canvas sets the scale factor from the screen size; a CanvasGroup
// fades, disables or makes click-through a whole subtree.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"

namespace engine {

class Camera;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    float planeDistance = 100.f;
    // The camera of a screen-space camera canvas, and the event camera of a world-space one
    // (null there: the main camera).
    Ref<Camera> worldCamera;
    bool faceCamera = false;
    int sortingOrder = 0;
    // A nested canvas with its own sorting order.
    bool overrideSorting = false;
    // Set by the CanvasScaler (screen-space canvases); world units per canvas unit.
    float scaleFactor = 1.f;
    float referencePixelsPerUnit = 100.f;

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The camera to use for events and conversions: null for overlays (and for a camera
    // canvas without a camera, which works as an overlay); for world space the world camera
    // or else the main camera.
    const Camera* eventCamera() const;
    // Whether the canvas is drawn and hit like an overlay (no camera to go through).
    bool drawsAsOverlay() const { return eventCamera() == nullptr; }
    // Screen pixels covered (the whole screen for overlays, the camera's viewport otherwise).
    Rect pixelRect() const;
    RectTransform* rectTransform() const;

    // Enabled canvases, in the order they were enabled.
    static const std::vector<Canvas*>& allCanvases();
    // Lays out every canvas (sizes, anchors, layout groups) now.
    static void ForceUpdateCanvases();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Positions a screen-space root for the current screen (and in front of its camera), and
    // turns a camera-facing world canvas.
    void UpdateRoot();

private:
    static inline std::vector<Canvas*> all_;
    static inline ClassState resetStatics{[] { all_.clear(); }};
};

class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.f;
    Vector2 referenceResolution{800.f, 600.f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.f;

    // The canvas scale for a screen of this size.
    float ScaleFor(Vector2 screen) const;
    void OnEnable() override;
};

class CanvasGroup final : public Behaviour {
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The product of the alphas of the enabled groups at and above `go` (down to one that
    // ignores its parents), and whether they all let elements be interactable / hit.
    static float AlphaAt(const GameObject* go);
    static bool InteractableAt(const GameObject* go);
    static bool BlocksRaycastsAt(const GameObject* go);
};

}  // namespace engine
