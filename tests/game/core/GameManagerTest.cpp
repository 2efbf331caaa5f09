/*
 * Covers the game manager's start-up and the helpers around it: haptics, random list operations,
 * the check for a pointer over the interface, and floating texts. Each test builds the few objects
 * it needs in a runtime of its own and looks at the scene, returned values or the captured trace.
 * Start-up work, queued input and the repeated haptics need frames to run before their effect
 * shows. The list test instead replays the random generator from a fixed seed to predict results.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/FXManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/GameUtil.h"
#include "game/core/HapticUtil.h"

namespace {

using engine::GameObject;

// Looks at the root objects of the active scene, so a copy placed under a parent would not be
// counted.
int CountNamed(const std::string& name) {
    int n = 0;
    for (GameObject* root : engine::SceneManager::GetActiveScene()->GetRootGameObjects())
        if (root->name() == name) ++n;
    return n;
}

std::vector<nlohmann::json> Lines(const std::string& type) {
    std::vector<nlohmann::json> out;
    for (const auto& l : engine::Trace::captured())
        if (l["type"] == type) out.push_back(l);
    return out;
}

TEST(GameManagerStart, FrameRateWarmUpAndFirstReset) {
    engine::Runtime rt;
    auto* prefab = GameObject::Create("Prefab");
    prefab->SetActive(false);
    auto* go = GameObject::Create("GameManager");
    auto* gm = go->AddComponent<GameManager>();
    // Set before the first frame, because the warm-up runs in that frame. Listing the same prefab
    // twice gives two copies.
    gm->precacheObjects = {prefab, prefab};
    EXPECT_EQ(GameManager::instance, gm);
    EXPECT_TRUE(gm->useSlingshot);
    EXPECT_FALSE(gm->useleftRightControls);
    EXPECT_EQ(gm->playerName, "You");
    EXPECT_EQ(gm->moneyPerCar, 100.0);

    int resets = 0, copiesAtReset = 0;
    // The copies are counted from inside the reset, since they are gone again by the time Frame
    // returns.
    GameEvents::onReset.Add([&] {
        ++resets;
        copiesAtReset = CountNamed("Prefab(Clone)");
    });
    rt.Frame();
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(copiesAtReset, 2);  // the warm-up copies exist until the end of the frame
    EXPECT_EQ(CountNamed("Prefab(Clone)"), 0);
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    rt.Frame();
    EXPECT_EQ(resets, 1);
}

TEST(Haptics, LimitedHapticAtMostTwicePerSecondOfGameTime) {
    engine::Runtime rt;
    engine::Trace::StartCapture();
    for (int i = 0; i < 120; ++i) {  // 2 s at 60 fps
        rt.Frame();
        HapticUtil::LimitedHaptic(0.5f, HapticTypes::LightImpact);
    }
    EXPECT_EQ(Lines("haptic").size(), 4u);
    EXPECT_EQ(Lines("haptic")[0]["kind"], "LightImpact");

    // Starting again empties the capture, so the four lines above do not count towards the next
    // check.
    engine::Trace::StartCapture();
    engine::Time::SetTimeScale(0.2f);
    for (int i = 0; i < 300; ++i) {  // 5 s of wall-clock time, 1 s of game time
        rt.Frame();
        HapticUtil::LimitedHaptic(0.5f, HapticTypes::MediumImpact);
    }
    // 300 / 60 = 5 s at scale 0.2 is 1 s of game time. Whether one or two haptics fit depends on
    // how much of the half second had already passed since the last one.
    EXPECT_LE(Lines("haptic").size(), 2u);
    EXPECT_GE(Lines("haptic").size(), 1u);
    engine::Trace::StopCapture();
}

TEST(Haptics, SuccessHapticSixTimesAQuarterSecondApart) {
    engine::Runtime rt;
    rt.Frame();
    engine::Trace::StartCapture();
    engine::Time::SetTimeScale(0.2f);  // real time: not stretched
    HapticUtil::SuccessHaptic(HapticTypes::Success);
    rt.RunFor(2.0);
    std::vector<int> frames;
    for (const auto& l : Lines("haptic")) frames.push_back(l["frame"]);
    // The call is made in frame 1 and the first pulse comes in the next frame. The others fall at
    // multiples of a quarter second, or 15 frames, counted from the call: 1 + 15 = 16, 1 + 30 =
    // 31, up to 1 + 75 = 76.
    EXPECT_EQ(frames, (std::vector<int>{2, 16, 31, 46, 61, 76}));
    engine::Trace::StopCapture();
}

TEST(ListOperations, FollowTheSharedGenerator) {
    engine::Runtime rt;
    engine::Random::InitState(1234);
    std::vector<int> list{0, 1, 2, 3, 4, 5, 6, 7};
    Shuffle(list);

    engine::Random::InitState(1234);
    std::vector<int> expected{0, 1, 2, 3, 4, 5, 6, 7};
    // Rebuilds the expected order from the same seed: position i swaps with one from i to 7, the
    // bound 8 being exclusive. A different number or order of draws would change the result.
    for (int i = 0; i < 7; ++i) std::swap(expected[i], expected[engine::Random::Range(i, 8)]);
    EXPECT_EQ(list, expected);

    // 0 or 1 elements: nothing drawn.
    const auto before = engine::Random::state();
    std::vector<int> empty, one{9};
    Shuffle(empty);
    Shuffle(one);
    EXPECT_EQ(engine::Random::state(), before);
    EXPECT_EQ(one, std::vector<int>{9});

    // Both indices are drawn ahead; setting the same seed again makes the two calls below receive
    // the same numbers.
    engine::Random::InitState(99);
    const int i1 = engine::Random::Range(0, 8);
    const int i2 = engine::Random::Range(0, 8);  // the list still holds 8 when removing
    engine::Random::InitState(99);
    std::vector<int> items{10, 11, 12, 13, 14, 15, 16, 17};
    EXPECT_EQ(RandomItem(items), 10 + i1);
    const int removed = RemoveRandomItem(items);
    EXPECT_EQ(items.size(), 7u);
    std::vector<int> rest{10, 11, 12, 13, 14, 15, 16, 17};
    rest.erase(rest.begin() + i2);
    EXPECT_EQ(removed, 10 + i2);
    EXPECT_EQ(items, rest);

    // An empty list has no element: a clear error, never a read outside the list.
    std::vector<int> none;
    const std::vector<int>& constNone = none;
    EXPECT_THROW(RandomItem(none), std::out_of_range);
    EXPECT_THROW(RandomItem(constNone), std::out_of_range);
    EXPECT_THROW(RemoveRandomItem(none), std::out_of_range);
    EXPECT_TRUE(none.empty());
}

// An overlay canvas with one element covering the bottom-left 100 x 100 pixels.
void MakeInterface() {
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto* button = GameObject::Create("Button", canvas->transform());
    auto* rect = button->AddComponent<engine::RectTransform>();
    // With anchors, pivot and position at zero, the rectangle spans 0 to 100 on both axes, so (10,
    // 10) lies on it while (300, 300) and (300, 20) do not.
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({100, 100});
    rect->SetAnchoredPosition({0, 0});
    button->AddComponent<engine::Image>();
}

TEST(PointerOverInterface, EventSystemMouseAndFirstTouch) {
    engine::Runtime rt;
    MakeInterface();
    engine::Input::QueueEvent({engine::PointerEvent::Kind::Move, {10, 10}, {}, -1});
    rt.Frame();
    EXPECT_FALSE(GameUtil::IsPointerOverInterface());  // no event system

    // No frame is needed after this: the check already works with the pointer position taken in by
    // the last frame.
    GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    EXPECT_TRUE(GameUtil::IsPointerOverInterface());
    engine::Input::QueueEvent({engine::PointerEvent::Kind::Move, {300, 300}, {}, -1});
    rt.Frame();
    EXPECT_FALSE(GameUtil::IsPointerOverInterface());  // beside the element, no touch

    // A finger put down over the element counts in the frame it begins.
    engine::Input::QueueEvent({engine::PointerEvent::Kind::Down, {20, 20}, {}, 3});
    rt.Frame();
    EXPECT_TRUE(GameUtil::IsPointerOverInterface());
    // The first finger is lifted before the next goes down, so finger 4 is the first touch when it
    // is checked.
    engine::Input::QueueEvent({engine::PointerEvent::Kind::Up, {20, 20}, {}, 3});
    rt.Frame();
    engine::Input::QueueEvent({engine::PointerEvent::Kind::Down, {300, 20}, {}, 4});
    rt.Frame();
    EXPECT_FALSE(GameUtil::IsPointerOverInterface());  // a new finger beside it
}

TEST(FloatingText, CopyOfTheTemplateAtThePositionWithItsLabelSet) {
    engine::Runtime rt;
    // A missing manager or template gives null instead of an error, so callers have to allow for
    // null.
    EXPECT_EQ(FXManager::MakeFloatingText({1, 2, 3}, "+$5"), nullptr);  // no manager
    auto* fx = GameObject::Create("FX")->AddComponent<FXManager>();
    EXPECT_EQ(FXManager::MakeFloatingText({1, 2, 3}, "+$5"), nullptr);  // no template
    auto* tmpl = GameObject::Create("Floating");
    fx->floatingTextTemplate = tmpl;
    engine::Trace::StartCapture();
    // A template without a label is placed all the same.
    GameObject* bare = FXManager::MakeFloatingText({1, 2, 3}, "+$1");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->transform()->position(), engine::Vector3(1, 2, 3));

    // Added under the template after the first copy was made, so bare has no label while the next
    // copy does.
    auto* label = GameObject::Create("Label", tmpl->transform())->AddComponent<engine::Text>();
    label->text = "template";
    GameObject* copy = FXManager::MakeFloatingText({1, 2, 3}, "+$5");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, tmpl);
    EXPECT_EQ(copy->GetComponentInChildren<engine::Text>()->text, "+$5");
    EXPECT_EQ(label->text, "template");
    EXPECT_EQ(copy->transform()->position(), engine::Vector3(1, 2, 3));
    // The two lines belong to bare and copy; the calls that returned null came before the capture
    // began.
    ASSERT_EQ(Lines("floating_text").size(), 2u);
    EXPECT_EQ(Lines("floating_text")[1]["text"], "+$5");
    engine::Trace::StopCapture();
}

}  // namespace
