/*
 * Checks how a drag on the screen becomes a pull, an aim and a shot. The first test calls the
 * sling's conversion functions directly; later ones send pointer events one per frame and read
 * what the sling reported through its own events and GameEvents. A drag counts only after a reset
 * followed by EnterGameplay, and a sling that has fired needs another reset. The last two tests
 * cover the line that shows the pull.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "game/core/GameEvents.h"
#include "engine/render/LineRenderer.h"
#include "game/vehicles/DragbackIndicator.h"
#include "game/vehicles/Slingshot.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using State = GameEvents::State;

// Records every report of the sling, so a test can check what was raised, how often and in which
// order.
class SlingshotTest : public ::testing::Test {
protected:
    // Declared first so the engine exists before SetUp creates objects in it.
    engine::Runtime rt;
    Slingshot* sling = nullptr;
    // Pull strengths in the order reported; the last is the one held at release.
    std::vector<float> winds;
    // Direction and pull of each shot.
    std::vector<std::pair<Vector3, float>> shots;
    int starts = 0, cancels = 0;

    void SetUp() override {
        // Drags are judged as shares of the screen, so the pixel values in the tests hold only for
        // this size.
        engine::Screen::SetCurrentSize(1280, 720);
        auto* go = engine::GameObject::Create("Slingshot");
        sling = go->AddComponent<Slingshot>();
        sling->onWind.Add([this](float p) { winds.push_back(p); });
        sling->onShoot.Add([this](Vector3 d, float s) { shots.emplace_back(d, s); });
        GameEvents::onSlingshotStart.Add([this] { ++starts; });
        GameEvents::onSlingshotReset.Add([this] { ++cancels; });
        GameEvents::EnterReset(true);
        rt.Frame();
    }
    void Pointer(engine::PointerEvent::Kind kind, Vector2 at) {
        engine::PointerEvent e;
        e.kind = kind;
        e.position = at;
        engine::Input::QueueEvent(e);
        // One frame per event, so that a press, a move and a release are never handled together.
        rt.Frame();
    }
    // Press at the screen centre, drag by `d` pixels, release there.
    void DragAndRelease(Vector2 d) {
        const Vector2 c(640, 360);
        Pointer(engine::PointerEvent::Kind::Down, c);
        Pointer(engine::PointerEvent::Kind::Move, c + d);
        // Released where the move ended, so the release itself adds no drag.
        Pointer(engine::PointerEvent::Kind::Up, c + d);
    }
    // Zero points along +z and positive turns towards +x; a direction of (-0.5, 0, 1) gives about
    // -26.565 degrees.
    static float YawOf(Vector3 d) { return std::atan2(d.x, d.z) * 180.f / 3.14159265f; }
};

TEST_F(SlingshotTest, DragGivesPullAndMirroredAim) {
    // Pull is the downward drag over 72 pixels, clamped to 0..1; aim is the sideways drag over 128
    // pixels, clamped to -1..1. The two are independent: {900, 0} aims fully but pulls nothing.
    // The angle, not its tangent, scales with the share, so half a share gives 13.28 degrees.
    struct Case {
        Vector2 drag;  // in pixels on a 1280 x 720 screen
        float pull;
        float aimShare;
        float yaw;  // degrees, + to the right
    } cases[] = {
        {{0, -72}, 1.f, 0.f, 0.f},         // a tenth of the height down: full pull, straight
        {{0, -36}, 0.5f, 0.f, 0.f},
        {{0, -200}, 1.f, 0.f, 0.f},        // clamped
        {{0, 50}, 0.f, 0.f, 0.f},          // dragging up never pulls
        {{128, -72}, 1.f, 1.f, -26.565f},  // full drag right aims maxAngle to the left
        {{-128, -72}, 1.f, -1.f, 26.565f},
        {{64, -72}, 1.f, 0.5f, -13.28f},
        {{900, 0}, 0.f, 1.f, -26.565f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.drag.x << "," << c.drag.y);
        EXPECT_NEAR(sling->PullFor(c.drag, 720), c.pull, 1e-5);
        const float a = sling->AimShareFor(c.drag, 1280);
        EXPECT_NEAR(a, c.aimShare, 1e-5);
        EXPECT_NEAR(YawOf(sling->AimFor(a)), c.yaw, 0.05);
    }
}

TEST_F(SlingshotTest, AStrongReleaseFiresOnceWithItsPullAndAim) {
    GameEvents::EnterGameplay();
    rt.Frame();
    // 36 of 72 pixels down is a pull of 0.5, and 128 pixels right is the full aim to the left.
    DragAndRelease({128, -36});
    EXPECT_EQ(starts, 1);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NEAR(shots[0].second, 0.5f, 1e-5);
    EXPECT_NEAR(YawOf(shots[0].first), -26.565f, 0.05);
    ASSERT_FALSE(winds.empty());
    EXPECT_NEAR(winds.back(), 0.5f, 1e-5);
    EXPECT_EQ(sling->state, Slingshot::State::FIRED);
    // Fired: further drags do nothing.
    DragAndRelease({0, -72});
    EXPECT_EQ(shots.size(), 1u);
    EXPECT_EQ(starts, 1);
}

TEST_F(SlingshotTest, AWeakReleaseCancelsBackToTheMenuWithoutAReset) {
    int resets = 0;
    // Added after the reset in SetUp, so only resets caused by the release are counted.
    GameEvents::onReset.Add([&] { ++resets; });
    GameEvents::EnterGameplay();
    rt.Frame();
    ASSERT_EQ(GameEvents::state, State::PLAYING);
    // 10 / 72 is a pull of about 0.14, too weak to fire.
    DragAndRelease({0, -10});
    EXPECT_TRUE(shots.empty());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(GameEvents::state, State::MENU);
    EXPECT_EQ(sling->state, Slingshot::State::DISABLED);
    EXPECT_EQ(sling->direction, sling->transform()->forward());
}

TEST_F(SlingshotTest, ThePullMustBeAboveThreeTenths) {
    struct Case {
        // The limit is exclusive: exactly 0.3 cancels.
        float pull;
        bool fires;
    } cases[] = {{0.3f, false}, {0.31f, true}, {0.f, false}, {1.f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pull);
        shots.clear();
        // Each case needs a fresh sling, because one that fired in the case before would ignore
        // the press.
        GameEvents::EnterReset(true);
        GameEvents::EnterGameplay();
        rt.Frame();
        // Press, hold without moving, then release with the pull set by hand.
        Pointer(engine::PointerEvent::Kind::Down, {640, 360});
        // Written after the press has been handled; with no move event in between, this value
        // still stands when the release is judged.
        sling->speed = c.pull;
        engine::PointerEvent up;
        up.kind = engine::PointerEvent::Kind::Up;
        up.position = {640, 360};
        engine::Input::QueueEvent(up);
        rt.Frame();
        EXPECT_EQ(shots.size(), c.fires ? 1u : 0u);
    }
}

TEST_F(SlingshotTest, NoDragIsTakenBeforeTapToStart) {
    // SetUp leaves the game reset but not started, so even a full pull must go unnoticed.
    DragAndRelease({0, -72});
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(shots.empty());
    EXPECT_TRUE(winds.empty());
}

TEST_F(SlingshotTest, TheDragbackLineFollowsThePullAndGoesAtLaunch) {
    auto* car = engine::GameObject::Create("Car");
    auto* line = car->AddComponent<engine::LineRenderer>();
    line->SetPositionCount(2);
    // A Ref turns false once its object is destroyed, which a raw pointer could not show.
    engine::Ref<DragbackIndicator> indicator(car->AddComponent<DragbackIndicator>());
    GameEvents::EnterGameplay();
    rt.Frame();
    Pointer(engine::PointerEvent::Kind::Down, {640, 360});
    Pointer(engine::PointerEvent::Kind::Move, {640, 360 - 36});  // half pull
    EXPECT_EQ(line->positions[1], Vector3(0, 0.05f, 10));
    GameEvents::EnterSlingshotLaunch();
    rt.Frame();
    EXPECT_FALSE(indicator);
    // Only the indicator is removed; the line it drew with stays enabled.
    EXPECT_TRUE(line->enabled());
}

// Uses its own runtime because the fixture would create a slingshot. No frame runs, so the line
// must be hidden as soon as the indicator is added.
TEST(DragbackIndicatorAlone, WithoutASlingshotTheLineIsHidden) {
    engine::Runtime rt;
    auto* car = engine::GameObject::Create("Car");
    auto* line = car->AddComponent<engine::LineRenderer>();
    car->AddComponent<DragbackIndicator>();
    EXPECT_FALSE(line->enabled());
}

}  // namespace
