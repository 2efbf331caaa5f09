/*
 * Places root canvases against the screen or a camera, picks their scale factor, and folds group
 * settings up the object tree. OnEnable adds a canvas to the shared list all_ and OnDisable takes
 * it out. UpdateRoot reads the event camera and pixel rectangle, asks an enabled CanvasScaler for
 * the scale, then writes size, position, rotation and scale to the RectTransform. Nested canvases
 * leave placement to their root, found by walking up the parents. The group queries keep no state
 * and walk the parents at each call.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UICamera.h"
#include "engine/ui/UISystem.h"

namespace engine {

ENGINE_COMPONENT(Canvas, Behaviour) {
    ENGINE_FIELD(renderMode);
    ENGINE_FIELD(planeDistance);
    ENGINE_FIELD(worldCamera);
    ENGINE_FIELD(faceCamera);
    ENGINE_FIELD(sortingOrder);
    ENGINE_FIELD(overrideSorting);
    ENGINE_FIELD(referencePixelsPerUnit);
}

ENGINE_COMPONENT(CanvasScaler, Behaviour) {
    ENGINE_FIELD(uiScaleMode);
    ENGINE_FIELD(scaleFactor);
    ENGINE_FIELD(referenceResolution);
    ENGINE_FIELD(screenMatchMode);
    ENGINE_FIELD(matchWidthOrHeight);
}

ENGINE_COMPONENT(CanvasGroup, Behaviour) {
    ENGINE_FIELD(alpha);
    ENGINE_FIELD(interactable);
    ENGINE_FIELD(blocksRaycasts);
    ENGINE_FIELD(ignoreParentGroups);
}

void Canvas::Awake() {
    // A canvas lives on a UI rectangle.
    if (!rectTransform()) gameObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    all_.push_back(this);
    Runtime::Current().RequireSystem<UISystem>();
    // A screen-space root takes the screen's size at once, so code that builds UI right
    // after creating the canvas sees the final rectangle.
    UpdateRoot();
}

void Canvas::OnDisable() {
    std::erase(all_, this);
    // UpdateRoot drives the size of roots only, so only a root gives it up here.
    if (auto* rt = rectTransform(); rt && isRootCanvas()) rt->ClearDrivenSize();
}

const std::vector<Canvas*>& Canvas::allCanvases() { return all_; }

RectTransform* Canvas::rectTransform() const { return ComponentCast<RectTransform>(transform()); }

// Only enabled canvases above count, so disabling an outer canvas turns the one nested in it into
// a root.
bool Canvas::isRootCanvas() const {
    for (GameObject* o = gameObject()->parentObject(); o; o = o->parentObject())
        for (auto* c : o->GetComponents<Canvas>())
            if (c->enabled()) return false;
    return true;
}

// The loop keeps overwriting `root` up to the top, so the outermost enabled canvas wins, not the
// nearest. With no other canvas above, the canvas is its own root.
Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (GameObject* o = gameObject()->parentObject(); o; o = o->parentObject())
        for (auto* c : o->GetComponents<Canvas>())
            if (c->enabled()) root = c;
    return root;
}

const Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    switch (root->renderMode) {
        case RenderMode::ScreenSpaceOverlay:
            return nullptr;
        case RenderMode::ScreenSpaceCamera:
            return root->worldCamera.get();
        case RenderMode::WorldSpace:
            if (Camera* c = root->worldCamera.get()) return c;
            return Camera::main();
    }
    return nullptr;
}

Rect Canvas::pixelRect() const {
    if (const Camera* cam = eventCamera()) return cam->pixelRect();
    Vector2 s = UICamera::ScreenSize();
    return Rect(0, 0, s.x, s.y);
}

void Canvas::UpdateRoot() {
    if (!isRootCanvas()) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    if (renderMode == RenderMode::WorldSpace) {
        // In world space the size belongs to the object, so a size driven by an earlier
        // screen-space mode is released.
        rt->ClearDrivenSize();
        if (faceCamera)
            if (const Camera* cam = eventCamera()) {
                // Copying the camera's rotation keeps the canvas parallel to the view plane; it
                // does not turn towards the camera's position.
                Quaternion q = cam->transform()->rotation();
                if (!(rt->rotation() == q)) rt->SetRotation(q);
            }
        return;
    }
    const Camera* cam = eventCamera();
    Rect px = pixelRect();
    // At least one pixel each way, as screen.y is a divisor below and the scaler takes logarithms
    // of the size.
    Vector2 screen(std::max(1.f, px.width), std::max(1.f, px.height));
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled()) scaleFactor = scaler->ScaleFor(screen);
    // Written as a negated test so that NaN is replaced too, along with zero and negative factors.
    if (!(scaleFactor > 0.f)) scaleFactor = 1.f;
    // The size is in canvas units: a 1920 x 1080 screen at factor 2 gives 960 x 540, which the
    // scale set below brings back to the full screen.
    rt->SetDrivenSize(Vector2(screen.x / scaleFactor, screen.y / scaleFactor));
    Vector3 pos;
    Quaternion rot = Quaternion::identity();
    float worldPerPixel = 1.f;
    if (cam) {
        // In front of the camera at the plane distance, facing it, as big as its view there.
        float d = std::max(planeDistance, cam->nearClipPlane + 1e-3f);
        const Transform* ct = cam->transform();
        rot = ct->rotation();
        // Height of the view at distance d. A perspective camera of 60 degrees at d = 100 sees 2 *
        // 100 * tan(30°), about 115.5 world units, so on a 1080 pixel high view one pixel is about
        // 0.107 units.
        float viewHeight = cam->orthographic ? 2.f * cam->orthographicSize
                                             : 2.f * d * std::tan(cam->fieldOfView * 0.5f * 3.14159265f / 180.f);
        worldPerPixel = viewHeight / screen.y;
        pos = ct->position() + ct->forward() * d;
    } else {
        // An overlay covers the screen: its world units are pixels, its origin the screen centre.
        pos = Vector3(screen.x * 0.5f, screen.y * 0.5f, 0.f);
    }
    // This and the two writes below are skipped when nothing changed, so a settled root is not
    // touched again.
    if (!(rt->position() == pos)) rt->SetPosition(pos);
    if (!(rt->rotation() == rot)) rt->SetRotation(rot);
    // One canvas unit covers scaleFactor pixels, and each pixel worldPerPixel world units.
    float k = scaleFactor * worldPerPixel;
    Vector3 scale(k, k, k);
    if (!cam) scale.z = 1.f;
    if (!(rt->localScale() == scale)) rt->SetLocalScale(scale);
}

void Canvas::ForceUpdateCanvases() {
    if (Runtime::Exists()) Runtime::Current().RequireSystem<UISystem>().Layout();
}

// The canvas may have been placed before its scaler was enabled, so it is placed again with the
// scaler's factor.
void CanvasScaler::OnEnable() {
    if (auto* c = GetComponent<Canvas>(); c && c->enabled()) c->UpdateRoot();
}

float CanvasScaler::ScaleFor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.f;
    float kx = screen.x / referenceResolution.x;
    float ky = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
            // Interpolated in log space, so a match of 0.5 treats halving and doubling alike.
            float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
            // With a reference of 800 x 600 and a screen of 1600 x 600, the logs are 1 and 0; a
            // match of 0.5 gives 2^0.5, about 1.41, while 0 follows the width (2) and 1 the height
            // (1).
            float lw = std::log2(kx), lh = std::log2(ky);
            return std::pow(2.f, lw + (lh - lw) * m);
        }
        case ScreenMatchMode::Expand:
            // The smaller ratio leaves the canvas at least as large as the reference on both axes:
            // ratios 2 and 1 give factor 1, and an 800 x 600 reference becomes 1600 x 600 units.
            // Shrink takes factor 2 instead, giving 800 x 300.
            return std::min(kx, ky);
        case ScreenMatchMode::Shrink:
            return std::max(kx, ky);
    }
    return 1.f;
}

namespace {
// Calls `f` on the enabled groups from `go` upwards until it returns false. A group that ignores
// its parents ends the walk only after its own object's components are done, so other groups
// beside it still count.
template <class F>
void ForGroups(const GameObject* go, F&& f) {
    for (const GameObject* o = go; o; o = o->parentObject()) {
        bool stop = false;
        // Asked by every selectable each frame, up its whole chain: no list is made.
        for (auto& c : o->components()) {
            const CanvasGroup* g = ComponentCast<CanvasGroup>(c.get());
            if (!g || !g->enabled()) continue;
            if (!f(*g)) return;
            if (g->ignoreParentGroups) stop = true;
        }
        if (stop) return;
    }
}
}  // namespace

// Alphas multiply: 0.5 inside a parent of 0.5 gives 0.25, and no group at all gives 1.
float CanvasGroup::AlphaAt(const GameObject* go) {
    float a = 1.f;
    ForGroups(go, [&](const CanvasGroup& g) {
        a *= g.alpha;
        return true;
    });
    return a;
}

bool CanvasGroup::InteractableAt(const GameObject* go) {
    bool ok = true;
    ForGroups(go, [&](const CanvasGroup& g) {
        if (!g.interactable) ok = false;
        // One refusing group settles the answer, so returning false ends the walk there.
        return ok;
    });
    return ok;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject* go) {
    bool ok = true;
    ForGroups(go, [&](const CanvasGroup& g) {
        if (!g.blocksRaycasts) ok = false;
        return ok;
    });
    return ok;
}

}  // namespace engine
