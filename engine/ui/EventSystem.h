#pragma once
// Pointer events for the UI. The event system (one per program) reads the primary pointer
// from engine::Input each frame, finds the front-most UI element under it and delivers
// pointer down, up and click, and begin drag, drag, end drag and drop, to the components of
// that element (or of the nearest ancestor that handles the event) that implement the handler
// interfaces below. A click is a release over the element that took the press, unless a drag
// started elsewhere in between. Handlers run inside the event system's Update.
//
// IsPointerOverGameObject() answers whether the pointer is over a UI element that catches it
// (what game input uses to ignore presses meant for buttons); RaycastAll gives every element
// under a screen point, front to back.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

class Camera;
class Canvas;
class Graphic;
class GameObject;

struct RaycastResult {
    Ref<GameObject> gameObject;
    Ref<Graphic> graphic;
    Ref<Canvas> canvas;
    float distance = 0.f;
    int depth = 0;         // draw order inside its canvas (higher: in front)
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector2 screenPosition;
    bool isValid() const { return gameObject.get() != nullptr; }
};

class PointerEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    int pointerId = -1;
    InputButton button = InputButton::Left;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    float clickTime = 0.f;
    int clickCount = 0;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    Ref<GameObject> pointerEnter;
    Ref<GameObject> pointerPress;      // took the press (handles down or click)
    Ref<GameObject> rawPointerPress;   // was hit by the press
    Ref<GameObject> lastPress;
    Ref<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    bool used = false;
    void Use() { used = true; }
    // The camera of the canvas under the pointer (null for overlays).
    const Camera* enterEventCamera() const;
    const Camera* pressEventCamera() const;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler {
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& e) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e) = 0;
};

// Sends events to the handlers of an object (enabled behaviours, in component order).
class ExecuteEvents {
public:
    // Calls `fn` on every handler of type H on `target`; returns whether there was one.
    template <class H, class F>
    static bool Execute(GameObject* target, F&& fn);
    // The first object from `target` upwards with a handler of type H (null: none).
    template <class H>
    static GameObject* GetEventHandler(GameObject* target);
    // Execute on that object; returns it.
    template <class H, class F>
    static GameObject* ExecuteHierarchy(GameObject* target, F&& fn) {
        GameObject* h = GetEventHandler<H>(target);
        if (h) Execute<H>(h, fn);
        return h;
    }
    template <class H>
    static bool CanHandle(const GameObject* go);
};

class EventSystem : public Behaviour {
public:
    // Pixels the pointer must move before a press becomes a drag.
    int pixelDragThreshold = 10;
    // What one notch of the mouse wheel scrolls, in UI units: about a line of a list.
    static constexpr float kScrollPerNotch = 40.f;
    bool sendNavigationEvents = false;

    static EventSystem* current();

    // Whether the primary pointer is over an element that catches it (as of this frame).
    bool IsPointerOverGameObject() const;
    // With a pointer or finger id: there is one pointer, the primary one.
    bool IsPointerOverGameObject(int pointerId) const;
    // Every element under the point, front to back.
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const;
    std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* go) { selected_ = go; }
    const PointerEventData& pointer() const {
        ResolveHover();
        return pointer_;
    }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Runs one pointer step from an explicit state (the frame's step reads engine::Input);
    // `scroll` in wheel notches, as Input::mouseScrollDelta gives them.
    // A step with no button down, going up or held and no scroll only moves the hover, which
    // nothing but IsPointerOverGameObject and pointer() reads: its ray test is left until one
    // of them asks, so a frame nobody touches costs the UI nothing here.
    void Process(Vector2 position, bool pressed, bool held, bool released, Vector2 scroll);

private:
    void ProcessPress(const RaycastResult& hit);
    void ProcessRelease(const RaycastResult& hit);
    void ProcessDrag();
    // The element under the pointer at this step's position, once asked for.
    void ResolveHover() const;

    mutable PointerEventData pointer_;
    Vector2 lastPosition_;
    bool hasLastPosition_ = false;
    mutable bool overUI_ = false;
    mutable bool hoverPending_ = false;
    int processedFrame_ = -1;
    Ref<GameObject> selected_;
    static inline std::vector<EventSystem*> systems_;
    static inline ClassState resetStatics{[] { systems_.clear(); }};
};

}  // namespace engine

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace engine {

template <class H, class F>
bool ExecuteEvents::Execute(GameObject* target, F&& fn) {
    if (!target || !target->activeInHierarchy()) return false;
    std::vector<Ref<Component>> handlers;
    for (auto& c : target->components()) {
        if (!dynamic_cast<H*>(c.get())) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
        handlers.emplace_back(c.get());
    }
    for (auto& ref : handlers) {
        Component* c = ref.get();
        if (!c) continue;  // destroyed by an earlier handler
        H* h = dynamic_cast<H*>(c);
        Runtime::GuardedCall(c, "UI event", [&] { fn(*h); });
    }
    return !handlers.empty();
}

template <class H>
bool ExecuteEvents::CanHandle(const GameObject* go) {
    if (!go || !go->activeInHierarchy()) return false;
    for (auto& c : go->components()) {
        if (!dynamic_cast<H*>(c.get())) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
        return true;
    }
    return false;
}

template <class H>
GameObject* ExecuteEvents::GetEventHandler(GameObject* target) {
    for (GameObject* o = target; o; o = o->parentObject())
        if (CanHandle<H>(o)) return o;
    return nullptr;
}

}  // namespace engine
