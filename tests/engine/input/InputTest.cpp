/*
 * Checks how queued pointer events turn into per-frame button and touch state. Events go into a
 * queue and take effect when the runtime starts its next frame, so each test queues, runs a frame
 * and then samples. Down and up are edges that last one frame, while held describes the state in
 * between.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {
void Queue(PointerEvent::Kind kind, float x, float y, int touch = -1) {
    PointerEvent e;
    e.kind = kind;
    e.position = Vector2(x, y);
    e.touchId = touch;
    Input::QueueEvent(e);
}
struct Frame {
    bool down, held, up;
    int touches;
};
Frame Sample() {
    return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0), Input::touchCount()};
}
}  // namespace

TEST(Input, PressHoldReleaseAcrossFrames) {
    Runtime rt;
    Queue(PointerEvent::Kind::Down, 10, 20);
    EXPECT_FALSE(Input::GetMouseButton(0));  // events apply at the next frame start
    rt.Frame();
    Frame f = Sample();
    EXPECT_TRUE(f.down && f.held && !f.up);
    EXPECT_EQ(f.touches, 1);
    EXPECT_FLOAT_EQ(Input::mousePosition().x, 10);
    Queue(PointerEvent::Kind::Move, 15, 25);
    rt.Frame();
    f = Sample();
    EXPECT_TRUE(!f.down && f.held && !f.up);
    // The delta covers this frame's movement: x went from 10 to 15.
    EXPECT_FLOAT_EQ(Input::pointerDelta().x, 5);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    Queue(PointerEvent::Kind::Up, 15, 25);
    rt.Frame();
    f = Sample();
    EXPECT_TRUE(!f.down && !f.held && f.up);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // A further frame without events clears the up edge and drops the ended touch, taking the
    // count from 1 to 0.
    rt.Frame();
    f = Sample();
    EXPECT_TRUE(!f.down && !f.held && !f.up);
    EXPECT_EQ(f.touches, 0);
}

TEST(Input, TapWithinOneFrameIsSeenAsDownAndUp) {
    Runtime rt;
    Queue(PointerEvent::Kind::Down, 1, 1);
    Queue(PointerEvent::Kind::Up, 1, 1);
    rt.Frame();
    Frame f = Sample();
    // Both edges are kept although the pointer is already up when the frame is sampled, so held is
    // false.
    EXPECT_TRUE(f.down && !f.held && f.up);
}

TEST(Input, TwoFingersAndPrimaryPointer) {
    Runtime rt;
    Queue(PointerEvent::Kind::Down, 100, 100, 0);
    rt.Frame();
    Queue(PointerEvent::Kind::Down, 300, 300, 1);
    rt.Frame();
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_FLOAT_EQ(Input::mousePosition().x, 100);  // the first finger stays primary
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    Queue(PointerEvent::Kind::Up, 100, 100, 0);
    rt.Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // The lifted finger stays listed as ended for its own frame. After this one, finger 1 is the
    // primary pointer and the mouse position jumps from 100 to 300.
    rt.Frame();
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_FLOAT_EQ(Input::mousePosition().x, 300);
}
