// The screen state machine: show and hide through the animation controller, the end events
// and their callbacks, the instant hide, the button switch and the scene-object lists.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UIBaseScreen.h"
#include "game/ui/UIBaseScreenEx.h"
#include "game/ui/UITapToStart.h"
#include "tests/game/ui/ScreenLayer.h"

namespace {

using engine::GameObject;

// The SCREEN layer of a screen with one element under its panel: show 0.5 s, hide 0.25 s.
std::shared_ptr<const engine::AnimatorController> ScreenController() {
    static auto controller = ScreenLayerController("Panel/Card", 0.5, 0.25, "screen_test");
    return controller;
}

struct ScreenFixture : ::testing::Test {
    engine::Runtime rt;
    GameObject* root = nullptr;
    GameObject* panel = nullptr;
    engine::Button* button = nullptr;
    engine::Button* hiddenButton = nullptr;

    // A screen object with a panel (holding a card and a button) and, apart from it, a button
    // under an inactive object. Created inactive so the fields are set before its Awake.
    template <class S = UIBaseScreen>
    S* MakeScreen(bool withAnimator, bool startHidden = true) {
        root = GameObject::Create("TestScreen");
        root->SetActive(false);
        panel = GameObject::Create("Panel", root->transform());
        GameObject::Create("Card", panel->transform());
        button = GameObject::Create("Button", panel->transform())->AddComponent<engine::Button>();
        GameObject* off = GameObject::Create("Off", root->transform());
        off->SetActive(false);
        hiddenButton = GameObject::Create("Late", off->transform())->AddComponent<engine::Button>();
        if (withAnimator) root->AddComponent<engine::Animator>()->SetController(ScreenController());
        S* screen = root->AddComponent<S>();
        screen->panel = panel;
        screen->startHidden = startHidden;
        return screen;
    }
    void Create() { root->SetActive(true); }

    // A full-screen tap area named `name` under `parent`: it traces a "ui_click" when pressed.
    static void TapArea(const std::string& name, engine::Transform* parent) {
        GameObject* go = GameObject::Create(name, parent);
        Stretch(go);
        go->AddComponent<engine::Image>();
        go->AddComponent<UITapToStart>();
    }
    static void Stretch(GameObject* go) {
        auto* rect = go->GetComponent<engine::RectTransform>();
        if (!rect) rect = go->AddComponent<engine::RectTransform>();
        rect->SetAnchors(engine::Vector2(0, 0), engine::Vector2(1, 1));
        rect->SetSizeDelta(engine::Vector2(0, 0));
    }
    static std::vector<std::string> Clicks() {
        std::vector<std::string> out;
        for (const auto& l : engine::Trace::captured())
            if (l.value("type", "") == "ui_click") out.push_back(l.value("object", ""));
        return out;
    }

    static std::vector<std::string> ScreenEvents() {
        std::vector<std::string> out;
        for (const auto& l : engine::Trace::captured())
            if (l.value("type", "") == "screen") out.push_back(l.value("event", ""));
        return out;
    }

    void SetUp() override { engine::Trace::StartCapture(); }
    void TearDown() override { engine::Trace::StopCapture(); }
};

TEST_F(ScreenFixture, StartsHiddenAndShowCallbackRunsWhenTheShowAnimationEnds) {
    UIBaseScreen* screen = MakeScreen(true);
    Create();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(screen->anim);
    int shown = 0;
    screen->Show([&] { ++shown; });
    EXPECT_TRUE(screen->isVisible());
    rt.RunFor(0.3);
    EXPECT_EQ(shown, 0);  // still animating
    rt.RunFor(0.5);
    EXPECT_EQ(shown, 1);
    rt.RunFor(0.5);
    EXPECT_EQ(shown, 1);  // once, then cleared
    EXPECT_FALSE(screen->showCallback);
    EXPECT_EQ(ScreenEvents(), (std::vector<std::string>{"TestScreen.show", "TestScreen.shown"}));
}

TEST_F(ScreenFixture, HideDeactivatesThePanelOnlyWhenItsAnimationEnds) {
    UIBaseScreen* screen = MakeScreen(true, false);
    Create();
    EXPECT_TRUE(screen->isVisible());
    rt.RunFor(0.8);
    int hidden = 0;
    screen->Hide([&] { ++hidden; });
    rt.Frame();
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(hidden, 0);
    rt.RunFor(0.5);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(hidden, 1);
    // Shown at creation: the show animation played and reported as well.
    EXPECT_EQ(ScreenEvents(),
              (std::vector<std::string>{"TestScreen.shown", "TestScreen.hide", "TestScreen.hidden"}));
}

TEST_F(ScreenFixture, ShowInterruptedByHideKeepsItsCallbackForTheNextShow) {
    UIBaseScreen* screen = MakeScreen(true);
    Create();
    int shown = 0;
    screen->Show([&] { ++shown; });
    rt.RunFor(0.1);
    screen->Hide();
    rt.RunFor(0.6);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(screen->showCallback);
    screen->Show();  // a plain show leaves the pending callback in place
    rt.RunFor(0.7);
    EXPECT_EQ(shown, 1);
}

TEST_F(ScreenFixture, HideInstantHidesAtOnceAndLeavesTheHideCallbackPending) {
    UIBaseScreen* screen = MakeScreen(true, false);
    Create();
    rt.RunFor(0.8);
    int hidden = 0;
    screen->Hide([&] { ++hidden; });
    screen->HideInstant();
    EXPECT_FALSE(screen->isVisible());
    rt.RunFor(0.6);
    EXPECT_EQ(hidden, 0);  // the hide animation gave way to "Idle"
    EXPECT_TRUE(screen->hideCallback);
    EXPECT_EQ(screen->anim->GetCurrentAnimatorStateInfo(0).name, "Idle");
    screen->Show();
    rt.RunFor(0.8);
    screen->Hide();
    rt.RunFor(0.5);
    EXPECT_EQ(hidden, 1);  // the next hide that ends runs it
}

TEST_F(ScreenFixture, WithoutAnimatorShowWorksHideDoesNotAndHideInstantDoes) {
    UIBaseScreen* screen = MakeScreen(false);
    Create();
    EXPECT_FALSE(screen->anim);
    screen->Show();
    EXPECT_TRUE(screen->isVisible());
    int hidden = 0;
    screen->Hide([&] { ++hidden; });
    rt.RunFor(1);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(hidden, 0);
    screen->HideInstant();
    EXPECT_FALSE(screen->isVisible());
}

TEST_F(ScreenFixture, EnableButtonsSwitchesTheButtonsActiveAtCreation) {
    UIBaseScreen* screen = MakeScreen(true, false);
    Create();
    ASSERT_EQ(screen->_buttons.size(), 1u);
    EXPECT_EQ(screen->_buttons[0].get(), button);
    screen->EnableButtons(false);
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_TRUE(hiddenButton->interactable);  // under an inactive object at creation: not the screen's
    screen->EnableButtons(true);
    EXPECT_TRUE(button->IsInteractable());
}

// The screen over a world that takes taps too (a full-screen area behind it): a tap goes to
// the screen while it shows and is up, and through it to the world from its hide on.
TEST_F(ScreenFixture, TapsReachAShowingScreenAndPassThroughAHidingOne) {
    engine::Screen::SetCurrentSize(800, 600);
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto* events = GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    TapArea("World", canvas->transform());
    UIBaseScreen* screen = MakeScreen(true);
    root->transform()->SetParent(canvas->transform(), false);
    Stretch(root);
    Stretch(panel);
    TapArea("Area", panel->transform());
    Create();
    auto tap = [&] {
        const engine::Vector2 centre(400, 300);
        events->Process(centre, true, true, false, engine::Vector2(0, 0));
        events->Process(centre, false, false, true, engine::Vector2(0, 0));
        rt.Frame();
    };
    tap();  // hidden
    screen->Show();
    tap();  // showing
    rt.RunFor(0.6);
    tap();  // up
    screen->Hide();
    EXPECT_TRUE(screen->isHiding());
    tap();  // fading out: the panel still draws, the tap is the world's
    EXPECT_TRUE(screen->isVisible());
    rt.RunFor(0.4);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_FALSE(screen->isHiding());
    tap();  // hidden again
    screen->Show();
    tap();  // showing again
    rt.RunFor(0.6);
    screen->Hide();
    rt.RunFor(0.1);
    screen->Show();  // cuts the hide short
    tap();
    EXPECT_EQ(Clicks(),
              (std::vector<std::string>{"World", "Area", "Area", "World", "World", "Area", "Area"}));
    engine::Screen::SetCurrentSize(1280, 720);
}

TEST_F(ScreenFixture, AHideThatCannotHideLeavesTheScreenTakingTaps) {
    UIBaseScreen* screen = MakeScreen(false, false);
    Create();
    screen->Hide();  // no animation controller: the panel stays up, and so do its taps
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(screen->isHiding());
    EXPECT_TRUE(screen->IsRaycastLocationValid(engine::Vector2(0, 0), nullptr));
}

TEST_F(ScreenFixture, ScreenExSwitchesItsSceneObjectsWithTheScreen) {
    UIBaseScreenEx* screen = MakeScreen<UIBaseScreenEx>(true);
    GameObject* with = GameObject::Create("World preview");
    GameObject* against = GameObject::Create("Road");
    GameObject* untouched = GameObject::Create("Other road");
    untouched->SetActive(false);
    screen->sceneObjects = {engine::Ref<GameObject>(with)};
    screen->inverseSceneObjects = {engine::Ref<GameObject>(against), engine::Ref<GameObject>(untouched)};
    Create();
    EXPECT_FALSE(with->activeSelf());       // follows startHidden
    EXPECT_FALSE(untouched->activeSelf());  // the inverse list is not touched at creation
    EXPECT_TRUE(against->activeSelf());
    screen->Show();
    EXPECT_TRUE(with->activeSelf());
    EXPECT_FALSE(against->activeSelf());
    rt.RunFor(0.8);
    screen->Hide();
    rt.Frame();
    EXPECT_TRUE(with->activeSelf());  // until the hide animation ends
    rt.RunFor(0.5);
    EXPECT_FALSE(with->activeSelf());
    EXPECT_TRUE(against->activeSelf());
    EXPECT_TRUE(untouched->activeSelf());
}

}  // namespace
