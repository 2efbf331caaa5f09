#pragma once
// Interactive UI elements. A Selectable is interactable or not (and not when a canvas group
// above it says so), and tints its target graphic: normal, pressed while the pointer holds it
// down, disabled when not interactable. A Button raises its click event (and the calls bound
// in data) on a click; presses on a disabled button do nothing. A Slider shows a value as the
// share of a fill rectangle (and can be dragged); a ScrollRect scrolls its content by drags
// and the wheel, clamped or elastic, with inertia. Mask and RectMask2D clip their children to
// their rectangle, for drawing and for the pointer.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RectTransform;
class Image;

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.f};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.f};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.f};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1.f;
    float fadeDuration = 0.1f;
};

// A method called by name on an object, bound in scene data (the designer's click targets).
struct PersistentCall {
    Ref<GameObject> target;
    std::string method;
    std::string argument;  // passed as text when not empty
    void Invoke() const;
};

}  // namespace engine

ENGINE_STRUCT_DECLARE(engine::ColorBlock);
ENGINE_STRUCT_DECLARE(engine::PersistentCall);

namespace engine {

class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    enum class Transition { None = 0, ColorTint = 1 };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;

    bool IsInteractable() const;
    void SetInteractable(bool on);
    SelectionState currentSelectionState() const;
    bool isPointerDown() const { return pointerDown_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

protected:
    void ApplyState(bool instant);

private:
    bool pointerDown_ = false;
    SelectionState shown_ = SelectionState::Normal;
    bool groupAllows_ = true;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;
    std::vector<PersistentCall> onClickCalls;  // "onClick" in data

    // What a click does when the button is active and interactable.
    void Press();
    void OnPointerClick(PointerEventData& e) override;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    void OnEnable() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void UpdateVisuals();

private:
    friend struct SliderFields;
    void Set(float v, bool notify);
    void SetFromPointer(const PointerEventData& e);
    float value_ = 0.f;
};

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // null: the scroll rect itself
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.f;
    Event<Vector2> onValueChanged;

    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = Vector2(0, 0); }
    // 0..1 along each axis (0 = left/bottom).
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    bool dragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LateUpdate() override;

private:
    RectTransform* View() const;
    // Content bounds and view bounds in the view's local space.
    bool Bounds(Rect& contentBounds, Rect& viewBounds) const;
    // How far the content must move to be back inside the view (per axis).
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    bool LocalPoint(const PointerEventData& e, Vector2& out) const;

    Vector2 velocity_;
    bool dragging_ = false;
    Vector2 pointerStartLocal_;
    Vector2 contentStartPosition_;
    Vector2 prevPosition_;
};

class RectMask2D : public Behaviour, public ICanvasRaycastFilter {
public:
    Vector4 padding{0, 0, 0, 0};
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;
    // The clip rectangle in world space (min and max corners), for drawing.
    Rect WorldClipRect() const;
};

class Mask : public Behaviour, public ICanvasRaycastFilter {
public:
    bool showMaskGraphic = true;
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;
    Rect WorldClipRect() const;
};

}  // namespace engine
