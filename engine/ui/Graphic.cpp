/*
 * Supplies the shared behaviour of drawn UI elements: a quad over the rectangle, the final colour,
 * the hit test and the tint fades. Starting a timed fade enters the graphic in a static list,
 * which the per-frame update walks and from which finished fades are removed. The tint reached so
 * far is multiplied into the colour whenever geometry is built. Canvas lookup and hit testing both
 * climb the parent chain, starting at the graphic's own object.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimatedProperty.h"
#include "engine/core/GameObject.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_COMPONENT(Graphic, Behaviour) {
    ENGINE_FIELD(color);
    ENGINE_FIELD(raycastTarget);
}

// The corners run bottom left, top left, top right, bottom right, and the two triangles share the
// diagonal from min to max. Both wind clockwise with y up.
void UIMesh::AddQuad(Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, const Color& c) {
    UIVertex a{Vector3(min.x, min.y, 0), c, uvMin};
    UIVertex b{Vector3(min.x, max.y, 0), c, Vector2(uvMin.x, uvMax.y)};
    UIVertex d{Vector3(max.x, max.y, 0), c, uvMax};
    UIVertex e{Vector3(max.x, min.y, 0), c, Vector2(uvMax.x, uvMin.y)};
    AddTriangle(a, b, d);
    AddTriangle(a, d, e);
}

void UIMesh::AddTriangle(const UIVertex& a, const UIVertex& b, const UIVertex& c) {
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
}

// Sums half the absolute cross product per triangle, so winding does not matter and overlaps count
// twice. A 2 by 3 quad gives 3 + 3 = 6.
float UIMesh::Area() const {
    float area = 0;
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        Vector3 a = vertices[i].position, b = vertices[i + 1].position, c = vertices[i + 2].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

void Graphic::Awake() {
    // A graphic is drawn in a UI rectangle.
    if (!rectTransform()) gameObject()->AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const { return ComponentCast<RectTransform>(transform()); }

Canvas* Graphic::canvas() const {
    // Walked every frame while drawing: no lists are made.
    for (GameObject* o = gameObject(); o; o = o->parentObject())
        for (auto& comp : o->components())
            if (auto* c = dynamic_cast<Canvas*>(comp.get()); c && c->enabled()) return c;
    return nullptr;
}

// The fading list holds raw pointers, so a graphic must leave it before it dies.
Graphic::~Graphic() { SetFading(false); }

void Graphic::SetFading(bool fading) {
    // The flag mirrors membership in the list; this check prevents a restarted fade from being
    // entered twice.
    if (fading_ == fading) return;
    fading_ = fading;
    if (fading)
        fadingGraphics_.push_back(this);
    else
        std::erase(fadingGraphics_, this);
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale) {
    if (duration <= 0.f) {
        tint_ = tintTo_ = target;
        tintDuration_ = 0.f;
        SetFading(false);
        return;
    }
    // Starting from the current tint, not the old target, keeps the colour continuous when a fade
    // interrupts another.
    tintFrom_ = tint_;
    tintTo_ = target;
    tintDuration_ = duration;
    tintElapsed_ = 0.f;
    tintUnscaled_ = ignoreTimeScale;
    SetFading(true);
}

void Graphic::UpdateTint(float unscaledDt, float scaledDt) {
    if (tintDuration_ <= 0.f) return;
    tintElapsed_ += tintUnscaled_ ? unscaledDt : scaledDt;
    float t = std::clamp(tintElapsed_ / tintDuration_, 0.f, 1.f);
    tint_ = Color::Lerp(tintFrom_, tintTo_, t);
    // A zero duration marks the fade as finished; UpdateTints reads it to take the graphic off the
    // list.
    if (t >= 1.f) tintDuration_ = 0.f;
}

// Iterates over a copy because SetFading(false) erases from the list during the loop. A hidden
// graphic is skipped but stays listed, so its fade pauses and resumes where it stopped.
void Graphic::UpdateTints(float unscaledDt, float scaledDt) {
    // Fades are few and short; every other graphic keeps its tint and costs nothing.
    for (Graphic* g : std::vector<Graphic*>(fadingGraphics_)) {
        // A fade runs only while the graphic is shown: active, below an enabled canvas (whose
        // top-most enabled canvas is then an active root).
        if (!g->gameObject()->activeInHierarchy() || !g->canvas()) continue;
        g->UpdateTint(unscaledDt, scaledDt);
        if (g->tintDuration_ <= 0.f) g->SetFading(false);
    }
}

Color Graphic::DrawColor() const {
    Color c(color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a);
    c.a *= CanvasGroup::AlphaAt(gameObject());
    return c;
}

bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
    RectTransform* rt = rectTransform();
    if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera)) return false;
    // Filters on this object and above it (up to a canvas that sorts on its own).
    for (GameObject* o = gameObject(); o; o = o->parentObject()) {
        bool stop = false;
        for (auto& comp : o->components()) {
            // Disabled behaviours neither filter the point nor end the climb.
            if (auto* b = dynamic_cast<Behaviour*>(comp.get()); b && !b->enabled()) continue;
            if (auto* f = dynamic_cast<ICanvasRaycastFilter*>(comp.get()))
                if (!f->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
            if (auto* c = dynamic_cast<Canvas*>(comp.get()); c && c->overrideSorting) stop = true;
        }
        // Checked only after all components of the object, so filters beside the sorting canvas
        // still have their say whatever their order.
        if (stop) break;
    }
    return CanvasGroup::BlocksRaycastsAt(gameObject());
}

void Graphic::PopulateMesh(UIMesh& mesh) const {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    mesh.AddQuad(r.min(), r.max(), Vector2(0, 0), Vector2(1, 1), DrawColor());
}

}  // namespace engine
