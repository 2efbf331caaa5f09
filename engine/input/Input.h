#pragma once
// Pointer and touch input as game code reads it each frame: the primary pointer (pressed this
// frame, held, released this frame, position in pixels from the bottom left of the screen,
// movement, scroll) and the touches. Events come from the window back end or from an input
// script (headless runs) and are applied at the start of the next frame, so a whole frame
// sees one consistent state. A mouse button counts as one touch while it is held.

#include <functional>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

struct PointerEvent {
    enum class Kind { Down, Move, Up, Scroll };
    Kind kind = Kind::Move;
    Vector2 position;  // pixels from the bottom left
    Vector2 scroll;    // Scroll only
    int touchId = -1;  // -1: the mouse; otherwise a finger id
};

// Where an event comes from: the window's devices, or a script or recording being played.
enum class InputSource { Device, Scripted };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // Thread-safe; applied at the start of the next frame.
    static void QueueEvent(const PointerEvent& e, InputSource source = InputSource::Device);
    // While a recording plays, the window's own events are dropped so they cannot mix in.
    static void SetDeviceEventsIgnored(bool ignored);
    // Called with the events of each frame as they are applied (the recorder's tap).
    static void SetAppliedEventsObserver(std::function<void(const std::vector<PointerEvent>&)> observer);

    // Button 0 is the primary pointer (left mouse button or the first touch).
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();
    // Movement of the primary pointer since the last frame, in pixels.
    static Vector2 pointerDelta();
    static int touchCount();
    static Touch GetTouch(int index);
    static bool mousePresent() { return true; }
};

// Applies queued pointer events at the start of each frame (runs before every other system).
class InputSystem : public RuntimeSystem {
public:
    void OnFrameStart() override;
    int order() const override { return -1000; }
};

}  // namespace engine
