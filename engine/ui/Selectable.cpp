/*
 * Runs the interactive controls: tinted selectables, buttons, sliders, scroll views and the two
 * masks. Pointer events change a little state (a pressed flag, a slider value, a drag start), and
 * the visuals are then derived from that state. Selectable re-checks its state in Update, while
 * ScrollRect does its spring and inertia in LateUpdate, after drags have moved the content. Slider
 * and ScrollRect convert the pointer into the local space of a RectTransform, so they work under
 * scaling and rotation, and they move things by writing anchors or anchored positions. Events are
 * raised after the new state is stored.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/math/Mathf.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_STRUCT(ColorBlock) {
    s.Field("normalColor", &ColorBlock::normalColor);
    s.Field("highlightedColor", &ColorBlock::highlightedColor);
    s.Field("pressedColor", &ColorBlock::pressedColor);
    s.Field("selectedColor", &ColorBlock::selectedColor);
    s.Field("disabledColor", &ColorBlock::disabledColor);
    s.Field("colorMultiplier", &ColorBlock::colorMultiplier);
    s.Field("fadeDuration", &ColorBlock::fadeDuration);
}

ENGINE_STRUCT(PersistentCall) {
    s.Field("target", &PersistentCall::target);
    s.Field("method", &PersistentCall::method);
    s.Field("argument", &PersistentCall::argument);
}

ENGINE_COMPONENT(Selectable, Behaviour) {
    ENGINE_FIELD(interactable);
    ENGINE_FIELD(transition);
    ENGINE_FIELD(colors);
    ENGINE_FIELD(targetGraphic);
}

ENGINE_COMPONENT(Button, Selectable) {
    // The name onClick in data stands for the list of persistent calls, not for the onClick event
    // that code listens to.
    type.Field("onClick", &Button::onClickCalls);
    type.Method("Press", &Button::Press);
}

struct SliderFields {
    static void Declare(TypeInfo& type) {
        type.Field("fillRect", &Slider::fillRect);
        type.Field("handleRect", &Slider::handleRect);
        type.Field("direction", &Slider::direction);
        type.Field("minValue", &Slider::minValue);
        type.Field("maxValue", &Slider::maxValue);
        type.Field("wholeNumbers", &Slider::wholeNumbers);
        // Goes straight to value_, so loading neither clamps nor notifies; OnEnable passes the
        // value through Set afterwards.
        type.AddField(detail::MakeField<Slider, float>("value", &Slider::value_));
    }
};
ENGINE_COMPONENT(Slider, Selectable) { SliderFields::Declare(type); }

ENGINE_COMPONENT(ScrollRect, Behaviour) {
    ENGINE_FIELD(content);
    ENGINE_FIELD(viewport);
    ENGINE_FIELD(horizontal);
    ENGINE_FIELD(vertical);
    ENGINE_FIELD(movementType);
    ENGINE_FIELD(elasticity);
    ENGINE_FIELD(inertia);
    ENGINE_FIELD(decelerationRate);
    ENGINE_FIELD(scrollSensitivity);
}

ENGINE_COMPONENT(RectMask2D, Behaviour) { ENGINE_FIELD(padding); }
ENGINE_COMPONENT(Mask, Behaviour) { ENGINE_FIELD(showMaskGraphic); }

// Does nothing without a live target and a method name. An empty argument is sent as an empty
// value rather than as text.
void PersistentCall::Invoke() const {
    GameObject* go = target.get();
    if (!go || method.empty()) return;
    if (argument.empty())
        go->SendMessage(method, {}, SendMessageOptions::RequireReceiver);
    else
        go->SendMessage(method, argument, SendMessageOptions::RequireReceiver);
}

// --- Selectable ---------------------------------------------------------------------------

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

// Instant, so the colour is applied even if the state equals the one last shown; OnDisable has
// reset the tint to white in between.
void Selectable::OnEnable() { ApplyState(true); }

void Selectable::OnDisable() {
    pointerDown_ = false;
    if (Graphic* g = targetGraphic.get(); g && transition == Transition::ColorTint) g->CrossFadeColor(Color::white(), 0.f);
}

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::InteractableAt(gameObject()); }

void Selectable::SetInteractable(bool on) {
    if (interactable == on) return;
    interactable = on;
    // Otherwise the control would come back as pressed when it is made interactable again.
    if (!on) pointerDown_ = false;
    ApplyState(false);
}

// The order is the priority: a control that is not interactable shows as disabled even while it is
// held down.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    return SelectionState::Normal;
}

// Called every frame, so an unchanged state returns early and a running fade is not restarted. The
// state is recorded even when there is no graphic to tint.
void Selectable::ApplyState(bool instant) {
    SelectionState s = currentSelectionState();
    if (s == shown_ && !instant) return;
    shown_ = s;
    Graphic* g = targetGraphic.get();
    if (transition != Transition::ColorTint || !g) return;
    Color c = colors.normalColor;
    switch (s) {
        case SelectionState::Pressed:
            c = colors.pressedColor;
            break;
        case SelectionState::Disabled:
            c = colors.disabledColor;
            break;
        case SelectionState::Highlighted:
            c = colors.highlightedColor;
            break;
        case SelectionState::Selected:
            c = colors.selectedColor;
            break;
        case SelectionState::Normal:
            break;
    }
    c = Color(c.r * colors.colorMultiplier, c.g * colors.colorMultiplier, c.b * colors.colorMultiplier,
              c.a * colors.colorMultiplier);
    g->CrossFadeColor(c, instant ? 0.f : colors.fadeDuration, true);
}

// Interactable flags (own or a canvas group's) may change at any time: follow them.
void Selectable::Update() { ApplyState(false); }

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (IsInteractable()) pointerDown_ = true;
    ApplyState(false);
}

// Does not ask whether the control is interactable, so a press also ends if the control was
// switched off while held.
void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    pointerDown_ = false;
    ApplyState(false);
}

// --- Button -------------------------------------------------------------------------------

void Button::Press() {
    // Checked here rather than in OnPointerClick because Press is also registered as a method of
    // its own.
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    if (Trace::enabled()) Trace::Write("ui_click", {{"object", gameObject()->name()}});
    // A listener may destroy the button. The Ref tells, before onClickCalls is read from it. The
    // calls that follow run on a local copy and touch no member, so they can finish even if one of
    // them destroys the button.
    Ref<Button> self(this);
    onClick.Invoke();
    if (!self) return;
    // The list is copied: a call may change the button's bindings.
    auto calls = onClickCalls;
    for (const auto& c : calls) c.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

// --- Slider -------------------------------------------------------------------------------

float Slider::normalizedValue() const {
    // Equal bounds leave no range to divide by, so the slider counts as empty.
    if (Mathf::Approximately(minValue, maxValue)) return 0.f;
    return Mathf::InverseLerp(minValue, maxValue, value_);
}

void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(minValue, maxValue, v)); }
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
    // The bounds may be given in reverse, with minValue above maxValue, but std::clamp requires
    // them in order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = Mathf::Round(v);
    // No event for an unchanged value, but the visuals are refreshed all the same, since the range
    // or direction may have changed.
    if (value_ == v) {
        UpdateVisuals();
        return;
    }
    // Stored before UpdateVisuals, which reads it through normalizedValue. Listeners come last and
    // see the finished state.
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(v);
}

// Brings a loaded value into range and positions the fill and handle, without raising the event.
void Slider::OnEnable() {
    Selectable::OnEnable();
    Set(value_, false);
}

void Slider::UpdateVisuals() {
    const int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const float nv = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        Image* img = fill->GetComponent<Image>();
        if (img && img->type == Image::Type::Filled) {
            img->fillAmount = nv;
        } else {
            // The fill spans a part of its parent through its anchors: at 0.25 it covers 0 to
            // 0.25, or 0.75 to 1 when reversed. SetAnchors keeps the size delta and anchored
            // position, so margins set on the fill survive.
            Vector2 mn(0, 0), mx(1, 1);
            if (reverse)
                (axis == 0 ? mn.x : mn.y) = 1.f - nv;
            else
                (axis == 0 ? mx.x : mx.y) = nv;
            fill->SetAnchors(mn, mx);
        }
    }
    if (RectTransform* handle = handleRect.get()) {
        // Both anchors meet at the value's point along the slider, and the other axis keeps the
        // handle's own anchors.
        Vector2 mn = handle->anchorMin(), mx = handle->anchorMax();
        float p = reverse ? 1.f - nv : nv;
        (axis == 0 ? mn.x : mn.y) = p;
        (axis == 0 ? mx.x : mx.y) = p;
        handle->SetAnchors(mn, mx);
    }
}

// The pointer is measured in the parent of the handle or fill, because UpdateVisuals places them
// as fractions of that same rectangle. That way the handle ends up under the pointer. The slider's
// own rectangle is the last resort.
void Slider::SetFromPointer(const PointerEventData& e) {
    RectTransform* track = nullptr;
    if (RectTransform* h = handleRect.get()) track = ComponentCast<RectTransform>(h->parent());
    if (!track)
        if (RectTransform* f = fillRect.get()) track = ComponentCast<RectTransform>(f->parent());
    if (!track) track = ComponentCast<RectTransform>(transform());
    if (!track) return;
    Vector2 local;
    const Camera* cam = e.pressEventCamera();
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*track, e.position, cam, local)) return;
    Rect r = track->rect();
    const int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    // On a track from -100 to 100, a pointer at 50 gives 0.75, or 0.25 for a reversed slider.
    float t = axis == 0 ? Mathf::InverseLerp(r.xMin(), r.xMax(), local.x) : Mathf::InverseLerp(r.yMin(), r.yMax(), local.y);
    SetNormalizedValue(reverse ? 1.f - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable() && e.button == PointerEventData::InputButton::Left) SetFromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable() && e.button == PointerEventData::InputButton::Left) SetFromPointer(e);
}

// --- ScrollRect ---------------------------------------------------------------------------

namespace {
// Resistance when content is pulled past its edge: it follows more and more slowly and never moves
// a full view size beyond. Pulled 100 too far in a view of 200, it shows 200 * (1 - 1 / 1.275),
// about 43.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1.f - 1.f / (std::fabs(overStretching) * 0.55f / viewSize + 1.f)) * viewSize * Mathf::Sign(overStretching);
}
}  // namespace

RectTransform* ScrollRect::View() const {
    if (RectTransform* v = viewport.get()) return v;
    return ComponentCast<RectTransform>(transform());
}

// Both rectangles are in the view's local space. The content's is the box around its four corners,
// so its scale and rotation are included. False, with nothing usable in the outputs, if the view
// or the content is missing.
bool ScrollRect::Bounds(Rect& contentBounds, Rect& viewBounds) const {
    RectTransform* view = View();
    RectTransform* c = content.get();
    if (!view || !c) return false;
    viewBounds = view->rect();
    auto corners = c->GetWorldCorners();
    Vector2 mn(Mathf::Infinity, Mathf::Infinity), mx(-Mathf::Infinity, -Mathf::Infinity);
    for (auto& w : corners) {
        Vector3 l = view->InverseTransformPoint(w);
        mn = Vector2(std::min(mn.x, l.x), std::min(mn.y, l.y));
        mx = Vector2(std::max(mx.x, l.x), std::max(mx.y, l.y));
    }
    // Content smaller than the view counts as filling it, placed by its pivot.
    Vector2 size = mx - mn, center = (mn + mx) * 0.5f;
    Vector2 pivot = c->pivot();
    Vector2 excess = viewBounds.size() - size;
    // Content 80 high in a view of 200 leaves 120. With pivot 1 the centre moves down by 60 and
    // the height becomes 200, so content resting at the top matches the view exactly and needs no
    // correction.
    if (excess.x > 0) {
        center.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewBounds.width;
    }
    if (excess.y > 0) {
        center.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewBounds.height;
    }
    contentBounds = Rect(center - size * 0.5f, size);
    return true;
}

// The correction that closes a gap between content and view after a further move by delta; zero if
// there is none. For a view from 0 to 200 and content from 0 to 500, a delta of 30 opens a gap at
// the left, so the result is -30. Differences up to 0.001 are ignored as rounding.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset(0, 0);
    if (movementType == MovementType::Unrestricted) return offset;
    Rect cb, vb;
    if (!Bounds(cb, vb)) return offset;
    Vector2 mn = cb.min(), mx = cb.max();
    if (horizontal) {
        mn.x += delta.x;
        mx.x += delta.x;
        float maxOffset = vb.xMax() - mx.x, minOffset = vb.xMin() - mn.x;
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    if (vertical) {
        mn.y += delta.y;
        mx.y += delta.y;
        float maxOffset = vb.yMax() - mx.y, minOffset = vb.yMin() - mn.y;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 cur = c->anchoredPosition();
    // An axis that is switched off keeps its position, whatever the caller worked out, and a move
    // that changes nothing raises no event.
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p.x == cur.x && p.y == cur.y) return;
    c->SetAnchoredPosition(p);
    onValueChanged.Invoke(normalizedPosition());
}

bool ScrollRect::LocalPoint(const PointerEventData& e, Vector2& out) const {
    RectTransform* view = View();
    return view && RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, e.position, e.pressEventCamera(), out);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Stops leftover inertia, so the content holds still before a drag begins.
    velocity_ = Vector2(0, 0);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content) return;
    // If the pointer does not map onto the view, no drag starts and OnDrag ignores the moves that
    // follow.
    if (!LocalPoint(e, pointerStartLocal_)) return;
    contentStartPosition_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content) return;
    Vector2 local;
    if (!LocalPoint(e, local)) return;
    // Measured from the start of the drag, not from the last event, so errors do not add up and
    // the content returns to its place when the pointer does.
    Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
    Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        Rect cb, vb;
        if (Bounds(cb, vb)) {
            // The offset has already put the content back at its edge; this lets part of the
            // overpull through again. An offset of -100 in a view of 200 leaves the content about
            // 43 past the edge.
            if (offset.x != 0) position.x -= RubberDelta(offset.x, vb.width);
            if (offset.y != 0) position.y -= RubberDelta(offset.y, vb.height);
        }
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    Vector2 delta = e.scrollDelta;
    // Scrolling up must lower the content to show its upper part, and y points up in the UI.
    delta.y *= -1.f;
    if (vertical && !horizontal) {
        // With a single scroll axis, the stronger wheel direction drives it: a delta of (3, -1)
        // scrolls a vertical view by 3.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
    // Elastic content may be scrolled past its edge here, and LateUpdate springs it back.
    if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - content->anchoredPosition());
    SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    // Unscaled time keeps scrolling alive while the game's time scale is 0.
    const float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset(Vector2(0, 0));
    if (!dragging_ && dt > 0 && (offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0)) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& pos = axis == 0 ? position.x : position.y;
            float& vel = axis == 0 ? velocity_.x : velocity_.y;
            float off = axis == 0 ? offset.x : offset.y;
            // Past the edge the spring takes over from inertia, starting from the present
            // velocity. Speeds below 1 are cut to 0 so that the motion comes to an end.
            if (movementType == MovementType::Elastic && off != 0) {
                float speed = vel;
                pos = Mathf::SmoothDamp(pos, pos + off, speed, elasticity, Mathf::Infinity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                vel = speed;
            } else if (inertia) {
                // Raising the rate to dt makes the slowdown independent of the frame rate: with a
                // rate of 0.25 the velocity halves in half a second and falls to a quarter in one,
                // however many frames that takes.
                vel *= std::pow(decelerationRate, dt);
                if (std::fabs(vel) < 1) vel = 0;
                pos += vel * dt;
            } else {
                vel = 0;
            }
        }
        if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - c->anchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        // Follows the speed of the drag so that inertia can carry on from it after release.
        // Blending by dt * 10 smooths out jerks; at a dt of 0.02 the newest frame counts for a
        // fifth.
        Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) * (1.f / dt);
        velocity_ = Vector2::Lerp(velocity_, newVelocity, dt * 10);
    }
    // Kept up to date outside drags too, so the first frame of a drag does not measure an older
    // move as speed.
    prevPosition_ = c->anchoredPosition();
}

// 0 means the content's left or bottom edge meets the view's, 1 the right or top edge. The share
// is taken of the hidden length: content of 500 starting at -300 in a view of 200 starting at 0
// hides 300, so it gives 1.
Vector2 ScrollRect::normalizedPosition() const {
    Rect cb, vb;
    if (!Bounds(cb, vb)) return Vector2(0, 0);
    auto axis = [](float cMin, float cSize, float vMin, float vSize) {
        float hidden = cSize - vSize;
        // With nothing hidden there is no length to divide by, so the answer is just one end or
        // the other.
        if (hidden <= 0.001f) return vMin > cMin ? 1.f : 0.f;
        return (vMin - cMin) / hidden;
    };
    return Vector2(axis(cb.xMin(), cb.width, vb.xMin(), vb.width), axis(cb.yMin(), cb.height, vb.yMin(), vb.height));
}

// The reverse of normalizedPosition: it finds where the content's lower edge must lie and moves by
// the difference. With 300 hidden and p = 0.5, that edge goes to 150 below the view's. Velocity is
// cleared so that inertia does not carry the content off again.
void ScrollRect::SetNormalizedPosition(Vector2 p) {
    RectTransform* c = content.get();
    Rect cb, vb;
    if (!c || !Bounds(cb, vb)) return;
    Vector2 ap = c->anchoredPosition();
    if (horizontal) ap.x += (vb.xMin() - p.x * (cb.width - vb.width)) - cb.xMin();
    if (vertical) ap.y += (vb.yMin() - p.y * (cb.height - vb.height)) - cb.yMin();
    SetContentAnchoredPosition(ap);
    velocity_ = Vector2(0, 0);
}

// --- masks --------------------------------------------------------------------------------

namespace {
// The upright box around the element's world corners, so a rotated element gets a box larger than
// itself. Padding is in local units and is scaled to match: 10 at scale 0.5 takes off 5. Its order
// is left, bottom, right, top.
Rect WorldRectOf(const RectTransform* rt, Vector4 pad) {
    auto corners = rt->GetWorldCorners();
    Vector2 mn(Mathf::Infinity, Mathf::Infinity), mx(-Mathf::Infinity, -Mathf::Infinity);
    for (auto& w : corners) {
        mn = Vector2(std::min(mn.x, w.x), std::min(mn.y, w.y));
        mx = Vector2(std::max(mx.x, w.x), std::max(mx.y, w.y));
    }
    Vector3 s = rt->lossyScale();
    return Rect::MinMaxRect(mn.x + pad.x * s.x, mn.y + pad.y * s.y, mx.x - pad.z * s.x, mx.y - pad.w * s.y);
}

// Tests in the element's own space, so unlike WorldRectOf it follows a rotated rectangle exactly.
// Positive padding shrinks the area, and points on the border count as inside.
bool InsideLocal(const RectTransform* rt, Vector2 screenPoint, const Camera* cam, Vector4 pad) {
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, cam, local)) return false;
    Rect r = rt->rect();
    return local.x >= r.xMin() + pad.x && local.x <= r.xMax() - pad.z && local.y >= r.yMin() + pad.y &&
           local.y <= r.yMax() - pad.w;
}
}  // namespace

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    auto* rt = ComponentCast<RectTransform>(transform());
    // Without a RectTransform there is no area to limit, so the point is let through.
    return !rt || InsideLocal(rt, screenPoint, eventCamera, padding);
}

Rect RectMask2D::WorldClipRect() const {
    auto* rt = ComponentCast<RectTransform>(transform());
    return rt ? WorldRectOf(rt, padding) : Rect();
}

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    auto* rt = ComponentCast<RectTransform>(transform());
    return !rt || InsideLocal(rt, screenPoint, eventCamera, Vector4(0, 0, 0, 0));
}

Rect Mask::WorldClipRect() const {
    auto* rt = ComponentCast<RectTransform>(transform());
    return rt ? WorldRectOf(rt, Vector4(0, 0, 0, 0)) : Rect();
}

}  // namespace engine
