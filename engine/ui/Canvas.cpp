#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UICamera.h"
#include "engine/ui/UISystem.h"

namespace engine {

ENGINE_COMPONENT(Canvas) {
    type.Field("renderMode", &Canvas::renderMode);
    type.Field("planeDistance", &Canvas::planeDistance);
    type.Field("sortingOrder", &Canvas::sortingOrder);
    type.Field("overrideSorting", &Canvas::overrideSorting);
    type.Field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit);
}

ENGINE_COMPONENT(CanvasScaler) {
    type.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
    type.Field("scaleFactor", &CanvasScaler::scaleFactor);
    type.Field("referenceResolution", &CanvasScaler::referenceResolution);
    type.Field("screenMatchMode", &CanvasScaler::screenMatchMode);
    type.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

ENGINE_COMPONENT(CanvasGroup) {
    type.Field("alpha", &CanvasGroup::alpha);
    type.Field("interactable", &CanvasGroup::interactable);
    type.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    type.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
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
    if (auto* rt = rectTransform(); rt && isRootCanvas()) rt->ClearDrivenSize();
}

const std::vector<Canvas*>& Canvas::allCanvases() { return all_; }

RectTransform* Canvas::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

bool Canvas::isRootCanvas() const {
    for (GameObject* o = gameObject()->parentObject(); o; o = o->parentObject())
        for (auto* c : o->GetComponents<Canvas>())
            if (c->enabled()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (GameObject* o = gameObject()->parentObject(); o; o = o->parentObject())
        for (auto* c : o->GetComponents<Canvas>())
            if (c->enabled()) root = c;
    return root;
}

const Camera* Canvas::eventCamera() const { return nullptr; }

Rect Canvas::pixelRect() const {
    Vector2 s = UICamera::ScreenSize();
    return Rect(0, 0, s.x, s.y);
}

void Canvas::UpdateRoot() {
    if (!isRootCanvas()) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    if (renderMode == RenderMode::WorldSpace) {
        rt->ClearDrivenSize();
        return;
    }
    Vector2 screen = UICamera::ScreenSize();
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled()) scaleFactor = scaler->ScaleFor(screen);
    if (!(scaleFactor > 0.f)) scaleFactor = 1.f;
    // An overlay covers the screen: its world units are pixels, its origin the screen centre.
    rt->SetDrivenSize(Vector2(screen.x / scaleFactor, screen.y / scaleFactor));
    Vector3 pos(screen.x * 0.5f, screen.y * 0.5f, 0.f);
    if (!(rt->position() == pos)) rt->SetPosition(pos);
    if (!(rt->rotation() == Quaternion::identity())) rt->SetRotation(Quaternion::identity());
    Vector3 scale(scaleFactor, scaleFactor, 1.f);
    if (!(rt->localScale() == scale)) rt->SetLocalScale(scale);
}

void Canvas::ForceUpdateCanvases() {
    if (Runtime::Exists()) Runtime::Current().RequireSystem<UISystem>().Layout();
}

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
            float lw = std::log2(kx), lh = std::log2(ky);
            return std::pow(2.f, lw + (lh - lw) * m);
        }
        case ScreenMatchMode::Expand:
            return std::min(kx, ky);
        case ScreenMatchMode::Shrink:
            return std::max(kx, ky);
    }
    return 1.f;
}

namespace {
template <class F>
void ForGroups(const GameObject* go, F&& f) {
    for (const GameObject* o = go; o; o = o->parentObject()) {
        bool stop = false;
        for (auto* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!f(*g)) return;
            if (g->ignoreParentGroups) stop = true;
        }
        if (stop) return;
    }
}
}  // namespace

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
