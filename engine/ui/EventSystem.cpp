/*
 * Turns the pointer's state into events on UI components. Update feeds the input to Process, which
 * records the position, marks the hover as unresolved and, if a button or the wheel is in use, ray
 * tests the canvases and runs the press, drag, release and scroll parts. These share pointer_,
 * where a press stores its target, drag target and start position for the later steps to read and
 * a release clears the targets. Only the first active system in systems_ takes input. RaycastAll
 * can also be called directly and leaves pointer_ alone.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <functional>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/data/FieldCodec.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_COMPONENT(EventSystem, Behaviour) {
    ENGINE_FIELD(pixelDragThreshold);
    ENGINE_FIELD(sendNavigationEvents);
}

namespace {
// Null means either an overlay or no canvas hit; callers can't tell the two apart from this.
const Camera* CameraOf(const RaycastResult& r) {
    Canvas* c = r.canvas.get();
    return c ? c->rootCanvas()->eventCamera() : nullptr;
}

// Graphics of a canvas in draw order (parents before children, siblings in order).
void CollectGraphics(GameObject* go, std::vector<Graphic*>& out) {
    // An inactive object cuts off its whole subtree. The position in `out` matters: RaycastAll
    // uses it as the hit's depth.
    if (!go->activeInHierarchy()) return;
    for (auto* g : go->GetComponents<Graphic>()) out.push_back(g);
    for (auto& child : go->childObjects()) CollectGraphics(child.get(), out);
}
}  // namespace

const Camera* PointerEventData::enterEventCamera() const { return CameraOf(pointerCurrentRaycast); }
const Camera* PointerEventData::pressEventCamera() const { return CameraOf(pointerPressRaycast); }

EventSystem* EventSystem::current() {
    for (auto* s : systems_)
        if (s->isActiveAndEnabled()) return s;
    return nullptr;
}

void EventSystem::OnEnable() {
    systems_.push_back(this);
    if (systems_.size() > 1)
        Debug::LogWarning("There are " + std::to_string(systems_.size()) +
                          " event systems; only the first one enabled handles the pointer");
}

void EventSystem::OnDisable() { std::erase(systems_, this); }

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const {
    results.clear();
    // Layout runs first, so the rectangles tested below match the current sizes and anchors.
    Canvas::ForceUpdateCanvases();
    std::vector<Canvas*> roots;
    // Roots are enough, since CollectGraphics descends through nested canvases and their graphics
    // are tested along with the root's.
    for (Canvas* c : Canvas::allCanvases())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    // Front to back, the reverse of the drawing order: overlays, then camera canvases, then
    // world-space ones; inside each, the higher camera depth, the higher sorting order, the
    // nearer canvas (equal ones keep the order they were enabled in).
    auto group = [](const Canvas* c) {
        // A camera canvas without a camera has no event camera either, so it sorts with the
        // overlays.
        if (!c->eventCamera()) return 2;
        return c->renderMode == RenderMode::ScreenSpaceCamera ? 1 : 0;
    };
    auto distance = [](const Canvas* c) {
        const Camera* cam = c->eventCamera();
        return cam ? (c->transform()->position() - cam->transform()->position()).magnitude() : 0.f;
    };
    std::stable_sort(roots.begin(), roots.end(), [&](Canvas* a, Canvas* b) {
        if (group(a) != group(b)) return group(a) > group(b);
        const Camera *ca = a->eventCamera(), *cb = b->eventCamera();
        // Camera depth is compared only when both have a camera; overlays go straight on to the
        // sorting order, and their distance is 0, so equal ones keep their order.
        if (ca && cb && ca->depth != cb->depth) return ca->depth > cb->depth;
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder > b->sortingOrder;
        return distance(a) < distance(b);
    });
    for (size_t ci = 0; ci < roots.size(); ++ci) {
        Canvas* canvas = roots[ci];
        const Camera* cam = canvas->eventCamera();
        std::vector<Graphic*> graphics;
        CollectGraphics(canvas->gameObject(), graphics);
        std::vector<RaycastResult> hits;
        for (size_t i = 0; i < graphics.size(); ++i) {
            Graphic* g = graphics[i];
            if (!g->isActiveAndEnabled() || !g->raycastTarget) continue;
            if (!g->Raycast(data.position, cam)) continue;
            RaycastResult r;
            r.gameObject = g->gameObject();
            r.graphic = g;
            r.canvas = canvas;
            // The index counts skipped graphics too, so it is a draw order with gaps, not a count
            // of hits.
            r.depth = static_cast<int>(i);
            r.sortingOrder = canvas->sortingOrder;
            r.screenPosition = data.position;
            Vector3 world;
            // If no world point is found the hit still counts, with its world position and
            // distance left at their defaults; overlays keep distance 0 as well.
            if (auto* rt = g->rectTransform();
                rt && RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, data.position, cam, world)) {
                r.worldPosition = world;
                if (cam) r.distance = (world - cam->transform()->position()).magnitude();
            }
            hits.push_back(r);
        }
        // Sorted within one canvas and then appended, so canvas order takes precedence over
        // graphic depth.
        std::stable_sort(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
        results.insert(results.end(), hits.begin(), hits.end());
    }
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) const {
    PointerEventData d;
    d.position = screenPoint;
    std::vector<RaycastResult> out;
    RaycastAll(d, out);
    return out;
}

bool EventSystem::IsPointerOverGameObject() const {
    // Before this frame's pointer step has run (game code updating earlier in the frame), look
    // at where the pointer is now rather than where it was last frame.
    if (processedFrame_ != Time::frameCount()) {
        Vector3 p = Input::mousePosition();
        return !RaycastAll(Vector2(p.x, p.y)).empty();
    }
    ResolveHover();
    return overUI_;
}

// Runs the delayed ray test at most once per step and caches the result in the mutable members,
// which is why it can be const. It uses the position stored by Process but the UI as it stands at
// the first question.
void EventSystem::ResolveHover() const {
    if (!hoverPending_) return;
    hoverPending_ = false;
    std::vector<RaycastResult> hits;
    RaycastAll(pointer_, hits);
    // With no hit an empty result is stored, which also clears the element hovered before.
    RaycastResult hit = hits.empty() ? RaycastResult{} : hits.front();
    pointer_.pointerCurrentRaycast = hit;
    pointer_.pointerEnter = hit.gameObject;
    overUI_ = hit.isValid();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    (void)pointerId;
    return IsPointerOverGameObject();
}

void EventSystem::Update() {
    // With several systems enabled, each would otherwise deliver the same press again.
    if (current() != this) return;
    Vector3 p = Input::mousePosition();
    Process(Vector2(p.x, p.y), Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
            Input::mouseScrollDelta());
}

void EventSystem::Process(Vector2 position, bool pressed, bool held, bool released, Vector2 scroll) {
    // Tells IsPointerOverGameObject that this frame's position is in, so it may use the cached
    // hover.
    processedFrame_ = Time::frameCount();
    // The first step has no earlier position; a zero delta avoids a false jump from the origin.
    pointer_.delta = hasLastPosition_ ? position - lastPosition_ : Vector2(0, 0);
    pointer_.position = position;
    lastPosition_ = position;
    hasLastPosition_ = true;
    pointer_.used = false;

    const bool scrolled = scroll.x != 0 || scroll.y != 0;
    hoverPending_ = true;
    if (!pressed && !held && !released && !scrolled) return;
    ResolveHover();
    // A copy, so press, release and scroll work from the same hit even if a handler changes the
    // event data.
    const RaycastResult hit = pointer_.pointerCurrentRaycast;

    // Press comes before release, so a button that goes down and up within one step still makes a
    // click. A releasing step sends no drag, even if the pointer moved.
    if (pressed) ProcessPress(hit);
    if (released) {
        ProcessRelease(hit);
    } else if (held || pressed) {
        ProcessDrag();
    }
    if (scrolled) {
        // Scroll handlers move things by the delta in UI units; a notch of the wheel is a line.
        pointer_.scrollDelta = scroll * kScrollPerNotch;
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(hit.gameObject.get(),
                                                        [&](IScrollHandler& h) { h.OnScroll(pointer_); });
    }
}

void EventSystem::ProcessPress(const RaycastResult& hit) {
    PointerEventData& e = pointer_;
    e.eligibleForClick = true;
    // Clears the movement that led up to the press, so the ProcessDrag call in the same step finds
    // nothing to do.
    e.delta = Vector2(0, 0);
    e.dragging = false;
    e.useDragThreshold = true;
    e.pressPosition = e.position;
    e.pointerPressRaycast = hit;
    GameObject* go = hit.gameObject.get();
    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(go, [&](IPointerDownHandler& h) {
        h.OnPointerDown(e);
    });
    // An element that handles only clicks still takes the press; otherwise ProcessRelease would
    // have no target to compare with.
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(go);
    float now = Time::unscaledTime();
    // The gap is measured from press to press in unscaled time. Presses on one element at 1.0 s
    // and 1.2 s count 1 and 2; another at 1.6 s comes 0.4 s later and counts 1 again.
    if (pressed && pressed == e.lastPress.get() && now - e.clickTime < 0.3f)
        ++e.clickCount;
    else
        e.clickCount = 1;
    e.clickTime = now;
    e.pointerPress = pressed;
    e.rawPointerPress = go;
    e.lastPress = pressed;
    // Looked up apart from the pressed element, so it can be an ancestor, such as a draggable list
    // around a button.
    e.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(go);
    // Sent before any movement; a handler may clear useDragThreshold here, which was reset above,
    // to start the drag at the first movement.
    if (e.pointerDrag)
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            e.pointerDrag.get(), [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
}

void EventSystem::ProcessDrag() {
    PointerEventData& e = pointer_;
    if (!e.pointerDrag) return;
    bool moving = e.delta.x != 0 || e.delta.y != 0;
    if (!moving) return;
    if (!e.dragging) {
        float t = static_cast<float>(pixelDragThreshold);
        // Squared lengths save a root. At a threshold of 10, a move of (6, 7) gives 85 < 100 and
        // waits, while (6, 8) gives 100 and begins the drag.
        if (e.useDragThreshold && (e.position - e.pressPosition).sqrMagnitude() < t * t) return;
        ExecuteEvents::Execute<IBeginDragHandler>(e.pointerDrag.get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
        e.dragging = true;
    }
    // A drag taken by another element than the pressed one cancels the press (no click).
    if (e.pointerPress && e.pointerPress.get() != e.pointerDrag.get()) {
        // The pressed element gets its pointer up now; clearing pointerPress keeps ProcessRelease
        // from sending a second one.
        ExecuteEvents::Execute<IPointerUpHandler>(e.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        e.eligibleForClick = false;
        e.pointerPress = nullptr;
        e.rawPointerPress = nullptr;
    }
    // Checked again because the handlers called above may have destroyed or cleared the drag
    // target.
    if (e.pointerDrag) ExecuteEvents::Execute<IDragHandler>(e.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(e); });
}

// The order is up, click, drop, end drag. The press fields are cleared before OnEndDrag, but
// `dragging` and pointerDrag stay set until after it, so drop and end handlers can still see what
// is being dragged.
void EventSystem::ProcessRelease(const RaycastResult& hit) {
    PointerEventData& e = pointer_;
    ExecuteEvents::Execute<IPointerUpHandler>(e.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    // The click handler is looked up from what lies under the pointer now; it must be the very
    // object that took the press, so sliding off a button before letting go sends no click.
    GameObject* upHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit.gameObject.get());
    if (e.pointerPress && e.pointerPress.get() == upHandler && e.eligibleForClick) {
        ExecuteEvents::Execute<IPointerClickHandler>(upHandler, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
    if (e.pointerDrag && e.dragging)
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(hit.gameObject.get(), [&](IDropHandler& h) { h.OnDrop(e); });
    e.eligibleForClick = false;
    e.pointerPress = nullptr;
    e.rawPointerPress = nullptr;
    if (e.pointerDrag && e.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(e.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    e.dragging = false;
    e.pointerDrag = nullptr;
}

}  // namespace engine
