/*
 * Collects pointer events in a locked queue and, once per frame, turns them into the state that
 * game code polls. QueueEvent only appends; InputSystem::OnFrameStart takes the whole batch, ages
 * the pointers left from the last frame, applies the events in arrival order and then derives the
 * primary pointer's fields. The getters read the result without a lock, so their values hold until
 * the next batch is applied or the state is reset. One function-local state is shared by all of
 * this, and its mutex guards the queue and the flag that drops device events.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <mutex>

#include "engine/core/ClassState.h"

namespace engine {
namespace {
// An entry with down set was pressed in this frame's batch. A released pointer keeps its entry,
// with up and removeNext set, until the next frame starts.
struct Pointer {
    int id = -1;
    Vector2 position, previous;
    bool down = false, held = false, up = false;
    bool removeNext = false;
};

struct InputState {
    std::mutex queueMutex;
    std::vector<PointerEvent> queue;
    std::vector<Pointer> pointers;  // pressed pointers and the ones released this frame
    Vector2 mouse;                  // last known mouse position (also while not pressed)
    Vector2 mousePrevious;
    Vector2 scroll;
    bool primaryDown = false, primaryHeld = false, primaryUp = false;
    Vector2 primaryPosition, primaryPrevious;
    bool deviceEventsIgnored = false;
    std::function<void(const std::vector<PointerEvent>&)> observer;
};
InputState& S() {
    static InputState s;
    return s;
}
const ClassState resetInput{[] {
    auto& s = S();
    std::lock_guard lock(s.queueMutex);
    s.queue.clear();
    s.pointers.clear();
    s.mouse = s.mousePrevious = s.scroll = Vector2();
    s.primaryDown = s.primaryHeld = s.primaryUp = false;
    s.primaryPosition = s.primaryPrevious = Vector2();
    s.deviceEventsIgnored = false;
    s.observer = nullptr;
}};

// The primary pointer is the oldest pressed pointer (or the one released this frame).
const Pointer* Primary() {
    auto& s = S();
    return s.pointers.empty() ? nullptr : &s.pointers.front();
}
}  // namespace

void Input::QueueEvent(const PointerEvent& e, InputSource source) {
    auto& s = S();
    {
        std::lock_guard lock(s.queueMutex);
        if (source == InputSource::Device && s.deviceEventsIgnored) return;
        s.queue.push_back(e);
    }
    // The system that applies events exists from the first event on.
    if (Runtime::Exists() && !Runtime::Current().GetSystem<InputSystem>()) Runtime::Current().RequireSystem<InputSystem>();
}

void InputSystem::OnFrameStart() {
    auto& s = S();
    std::vector<PointerEvent> events;
    {
        std::lock_guard lock(s.queueMutex);
        // Swapping empties the queue in one short step, so the observer and the rest run without
        // the lock and events queued meanwhile wait for the next frame.
        events.swap(s.queue);
    }
    if (s.observer) s.observer(events);
    std::erase_if(s.pointers, [](const Pointer& p) { return p.removeNext; });
    // Down and up last one frame, and previous takes the position from before this batch, so a
    // pointer's delta covers all its moves in the frame.
    for (auto& p : s.pointers) {
        p.down = p.up = false;
        p.previous = p.position;
    }
    s.mousePrevious = s.mouse;
    s.scroll = Vector2();
    for (const PointerEvent& e : events) {
        auto it = std::find_if(s.pointers.begin(), s.pointers.end(), [&](const Pointer& p) { return p.id == e.touchId; });
        if (e.touchId < 0 && e.kind != PointerEvent::Kind::Scroll) s.mouse = e.position;
        switch (e.kind) {
            case PointerEvent::Kind::Down:
                if (it == s.pointers.end() || it->removeNext) {
                    Pointer p;
                    p.id = e.touchId;
                    p.position = p.previous = e.position;
                    p.down = p.held = true;
                    s.pointers.push_back(p);
                } else {
                    // A second Down for a pointer that is still held only moves it; down is not
                    // set again.
                    it->position = e.position;
                }
                break;
            case PointerEvent::Kind::Move:
                if (it != s.pointers.end()) it->position = e.position;
                break;
            case PointerEvent::Kind::Up:
                if (it != s.pointers.end() && it->held) {
                    it->position = e.position;
                    it->held = false;
                    it->up = true;
                    it->removeNext = true;  // visible as released for this frame
                }
                break;
            case PointerEvent::Kind::Scroll: s.scroll = s.scroll + e.scroll; break;
        }
    }
    const Pointer* p = Primary();
    s.primaryDown = p && p->down;
    s.primaryHeld = p && p->held;
    s.primaryUp = p && p->up;
    // With nothing pressed, the primary values follow the mouse, so pointerDelta also reports
    // hovering: a mouse going from (100, 50) to (110, 50) gives (10, 0).
    s.primaryPrevious = p ? p->previous : s.mousePrevious;
    s.primaryPosition = p ? p->position : s.mouse;
}

void Input::SetDeviceEventsIgnored(bool ignored) {
    auto& s = S();
    // Filtering happens as events are queued, so device events already in the queue are still
    // applied.
    std::lock_guard lock(s.queueMutex);
    s.deviceEventsIgnored = ignored;
}

void Input::SetAppliedEventsObserver(std::function<void(const std::vector<PointerEvent>&)> observer) {
    S().observer = std::move(observer);
}

bool Input::GetMouseButtonDown(int button) { return button == 0 && S().primaryDown; }
bool Input::GetMouseButton(int button) { return button == 0 && S().primaryHeld; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && S().primaryUp; }
Vector3 Input::mousePosition() {
    Vector2 p = S().primaryPosition;
    return Vector3(p.x, p.y, 0.f);
}
Vector2 Input::mouseScrollDelta() { return S().scroll; }
Vector2 Input::pointerDelta() { return S().primaryPosition - S().primaryPrevious; }

int Input::touchCount() {
    int n = 0;
    for (auto& p : S().pointers)
        if (p.held || p.up) ++n;
    return n;
}

// The index counts held or just released pointers in press order, the same set touchCount counts;
// beyond the end the result is a default Touch.
Touch Input::GetTouch(int index) {
    Touch t;
    int n = 0;
    for (auto& p : S().pointers) {
        if (!(p.held || p.up)) continue;
        if (n++ != index) continue;
        t.fingerId = p.id < 0 ? 0 : p.id;
        t.position = p.position;
        t.deltaPosition = p.position - p.previous;
        t.phase = p.down ? TouchPhase::Began
                  : p.up ? TouchPhase::Ended
                  : (t.deltaPosition.sqrMagnitude() > 0 ? TouchPhase::Moved : TouchPhase::Stationary);
        return t;
    }
    return t;
}

}  // namespace engine
