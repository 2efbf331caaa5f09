/*
 * Derives a UI element's rectangle and position from its parent's rectangle, and maps screen
 * points onto it. The local position in Transform is the stored truth, and the anchored position
 * is its distance from the anchor reference point remembered in lastRef_. Sync compares that point
 * with the current one and moves the element when the parent rectangle has changed, so code that
 * uses positions must sync first. A value set while loading or copying waits as pending until the
 * first sync. While a canvas drives the size, anchors and Sync have no effect.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Ray.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/UICamera.h"

namespace engine {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
Vector2 LerpV(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
bool Same(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
}  // namespace

// RectTransform names this struct as a friend, which is what lets Declare take pointers to its
// private members.
struct RectTransformFields {
    static void Declare(TypeInfo& type) {
        type.AddField(detail::MakeField<RectTransform, Vector2>("anchorMin", &RectTransform::anchorMin_));
        type.AddField(detail::MakeField<RectTransform, Vector2>("anchorMax", &RectTransform::anchorMax_));
        type.AddField(detail::MakeField<RectTransform, Vector2>("pivot", &RectTransform::pivot_));
        type.AddField(detail::MakeField<RectTransform, Vector2>("sizeDelta", &RectTransform::sizeDelta_));
        // The anchored position depends on the parent rectangle, which may not be complete
        // while a file is read or a copy is made: it applies at the first sync.
        FieldInfo f;
        f.name = "anchoredPosition";
        f.copy = [](const void* s, void* d, const CloneMap&) {
            auto* src = static_cast<const RectTransform*>(static_cast<const Component*>(s));
            auto* dst = static_cast<RectTransform*>(static_cast<Component*>(d));
            dst->SetAnchoredPositionDeferred(src->anchoredPosition());
        };
        f.read = [](void* d, const nlohmann::json& j, LoadContext& ctx, std::string& error) {
            Vector2 v;
            if (!FieldCodec<Vector2>::Read(j, v, ctx, error)) return false;
            static_cast<RectTransform*>(static_cast<Component*>(d))->SetAnchoredPositionDeferred(v);
            return true;
        };
        f.write = [](const void* s) {
            return FieldCodec<Vector2>::Write(static_cast<const RectTransform*>(static_cast<const Component*>(s))->anchoredPosition());
        };
        type.AddField(std::move(f));
    }
};

ENGINE_COMPONENT(RectTransform, Transform) { RectTransformFields::Declare(type); }

Rect RectTransform::ParentRect() const {
    Transform* p = parent();
    if (auto* rp = ComponentCast<RectTransform>(p)) return rp->rect();
    return Rect();
}

// The parent's size times the anchor span, plus the size delta: a parent 800 wide, anchors 0.25 to
// 0.75 and delta 20 give 420. With pivot 0.5 the rectangle runs from -210 to 210. The parent's
// size is worked out the same way, so a call walks up the chain of RectTransforms.
Rect RectTransform::rect() const {
    Vector2 size;
    if (driven_) {
        size = drivenSize_;
    } else {
        Rect pr = ParentRect();
        size = Mul(pr.size(), anchorMax_ - anchorMin_) + sizeDelta_;
    }
    Vector2 pos = -Mul(pivot_, size);
    return Rect(pos, size);
}

Vector2 RectTransform::AnchorReference() const {
    Rect pr = ParentRect();
    return pr.min() + Mul(pr.size(), LerpV(anchorMin_, anchorMax_, pivot_));
}

// Const because getters need it; the state it updates is mutable. A move made through the
// Transform API needs no handling: the reference is unchanged, so the new local position simply
// reads as a new anchored position.
void RectTransform::Sync() const {
    if (driven_) return;
    auto* self = const_cast<RectTransform*>(this);
    Vector3 local = localPosition();
    Vector2 ref = AnchorReference();
    // A nonzero local position means the element was placed before its first sync, and that
    // placement beats the default of sitting at the anchors. A value set explicitly is not
    // dropped.
    if (hasPending_ && pendingIsDefault_ && (local.x != 0.f || local.y != 0.f)) hasPending_ = false;
    if (hasPending_) {
        hasPending_ = false;
        self->SetLocalPosition(Vector3(ref.x + pendingAnchored_.x, ref.y + pendingAnchored_.y, local.z));
    } else if (synced_ && !Same(ref, lastRef_)) {
        // The parent rectangle changed: the element keeps its offset from its anchors.
        Vector2 anchored(local.x - lastRef_.x, local.y - lastRef_.y);
        self->SetLocalPosition(Vector3(ref.x + anchored.x, ref.y + anchored.y, local.z));
    }
    lastRef_ = ref;
    synced_ = true;
}

Vector2 RectTransform::anchoredPosition() const {
    // Answers from the pending value without syncing, since a sync here would use up that value
    // against a parent rectangle that may still be incomplete.
    if (hasPending_ && !synced_ && !(pendingIsDefault_ && (localPosition().x != 0.f || localPosition().y != 0.f)))
        return pendingAnchored_;
    Sync();
    Vector3 l = localPosition();
    return {l.x - lastRef_.x, l.y - lastRef_.y};
}

Vector3 RectTransform::anchoredPosition3D() const {
    Vector2 a = anchoredPosition();
    return {a.x, a.y, localPosition().z};
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    if (driven_) return;
    // Brings lastRef_ up to date and uses up any pending value, which would otherwise overwrite
    // the new position at the next sync.
    Sync();
    SetLocalPosition(Vector3(lastRef_.x + v.x, lastRef_.y + v.y, localPosition().z));
}

void RectTransform::SetAnchoredPositionDeferred(Vector2 v) {
    hasPending_ = true;
    pendingIsDefault_ = false;
    pendingAnchored_ = v;
    // Makes anchoredPosition return the pending value, and keeps the next Sync from treating the
    // old reference as valid.
    synced_ = false;
}

// Changing the anchors, pivot or size keeps the anchored position.
template <class Change>
void RectTransform::KeepingAnchoredPosition(Change change) {
    // Must be read before the change, because anchors and pivot move the reference point.
    // SetAnchoredPosition then syncs against the new one and puts the old offset back.
    Vector2 a = anchoredPosition();
    change();
    SetAnchoredPosition(a);
}

void RectTransform::SetAnchorMin(Vector2 v) {
    KeepingAnchoredPosition([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vector2 v) {
    KeepingAnchoredPosition([&] { anchorMax_ = v; });
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    KeepingAnchoredPosition([&] {
        anchorMin_ = min;
        anchorMax_ = max;
    });
}
void RectTransform::SetPivot(Vector2 v) {
    KeepingAnchoredPosition([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(Vector2 v) {
    KeepingAnchoredPosition([&] { sizeDelta_ = v; });
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Mul(sizeDelta_, pivot_); }
Vector2 RectTransform::offsetMax() const { return anchoredPosition() + Mul(sizeDelta_, Vector2(1, 1) - pivot_); }

// Moves the lower left corner and leaves the upper right where it was. With offsets -50 and 50 and
// pivot 0.5, setting -30 gives offset 20: the size delta drops from 100 to 80 and the anchored
// position rises by 10, so the corners lie at -30 and 50.
void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 a = anchoredPosition();
    Vector2 offset = v - (a - Mul(sizeDelta_, pivot_));
    sizeDelta_ = sizeDelta_ - offset;
    SetAnchoredPosition(a + Mul(offset, Vector2(1, 1) - pivot_));
}
// The mirror of SetOffsetMin: the size grows by the offset, and the pivot's share of it moves the
// position, so the lower left corner stays.
void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 a = anchoredPosition();
    Vector2 offset = v - (a + Mul(sizeDelta_, Vector2(1, 1) - pivot_));
    sizeDelta_ = sizeDelta_ + offset;
    SetAnchoredPosition(a + Mul(offset, pivot_));
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = axis == Axis::Horizontal ? 0 : 1;
    Vector2 sd = sizeDelta_;
    Vector2 parentSize = ParentRect().size();
    float anchorSpan = i == 0 ? anchorMax_.x - anchorMin_.x : anchorMax_.y - anchorMin_.y;
    // Takes off what the anchors already contribute. For size 200 in a parent of 800 with a span
    // of 0.5, the delta is 200 - 400 = -200.
    float value = size - (i == 0 ? parentSize.x : parentSize.y) * anchorSpan;
    (i == 0 ? sd.x : sd.y) = value;
    SetSizeDelta(sd);
}

// Pins both anchors to the chosen edge and leaves the other axis alone. With inset 10, size 100
// and pivot 0.5, the position is 60 from the left edge and -60 from the right one.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int axis = edge == Edge::Top || edge == Edge::Bottom ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float anchor = end ? 1.f : 0.f;
    Vector2 a = anchoredPosition();
    if (axis == 0) {
        anchorMin_.x = anchorMax_.x = anchor;
        sizeDelta_.x = size;
        a.x = end ? -inset - size * (1.f - pivot_.x) : inset + size * pivot_.x;
    } else {
        anchorMin_.y = anchorMax_.y = anchor;
        sizeDelta_.y = size;
        a.y = end ? -inset - size * (1.f - pivot_.y) : inset + size * pivot_.y;
    }
    SetAnchoredPosition(a);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
            Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    // A changed parent rectangle shifts the local position, which TransformPoint depends on.
    Sync();
    auto c = GetLocalCorners();
    for (auto& p : c) p = TransformPoint(p);
    return c;
}

// From here on rect() ignores the anchors and size delta, and SetAnchoredPosition does nothing, so
// the canvas alone places the element.
void RectTransform::SetDrivenSize(Vector2 size) {
    driven_ = true;
    drivenSize_ = size;
}

void RectTransform::ClearDrivenSize() { driven_ = false; }

// --- screen conversions -----------------------------------------------------------------

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
    rect.Sync();
    Ray ray = UICamera::ScreenRay(camera, screenPoint);
    // The plane through the pivot that the element lies in, facing along its local back direction.
    Plane plane(rect.rotation() * Vector3::back(), rect.position());
    // Seen edge-on: no point of the plane is under the pointer.
    if (std::fabs(Vector3::Dot(plane.normal, ray.direction)) < 1e-6f) return false;
    float enter = 0;
    if (!plane.Raycast(ray, enter)) return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    Vector3 s = rect.lossyScale();
    // A collapsed element (scale 0 on an axis) covers no point.
    if (std::fabs(s.x) < 1e-8f || std::fabs(s.y) < 1e-8f) return false;
    Vector3 l = rect.InverseTransformPoint(world);
    localPoint = Vector2(l.x, l.y);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    Rect r = rect.rect();
    // Edges count as inside (a point on the border of two buttons hits both, front one wins).
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, const Vector3& world) {
    return UICamera::WorldToScreen(camera, world);
}

}  // namespace engine
