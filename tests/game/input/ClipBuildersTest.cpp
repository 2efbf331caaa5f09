// The screens' ready-made animations: layers and clips built from a list of elements, and the
// controller files' "build" objects that the game's builders read.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "game/input/ClipBuilders.h"

using namespace engine;

namespace cliptest {

// Receives the screen layer's end events.
class EventProbe : public Behaviour {
public:
    // Keeps order and repeats, so an event raised twice or out of turn fails the comparison.
    std::vector<std::string> calls;
    void OnShowAnimationFinished() { calls.push_back("show"); }
    void OnHideAnimationFinished() { calls.push_back("hide"); }
};

}  // namespace cliptest

// Animation events find their receiver by these strings, so they must match the names the screen
// layer raises.
ENGINE_COMPONENT(cliptest::EventProbe, Behaviour) {
    type.Method("OnShowAnimationFinished", &cliptest::EventProbe::OnShowAnimationFinished);
    type.Method("OnHideAnimationFinished", &cliptest::EventProbe::OnHideAnimationFinished);
}

namespace {

using cliptest::EventProbe;

// A refused controller fails the test with the reader's message but does not stop it: the caller
// then gets null. Text that is not JSON at all throws in parse instead.
std::shared_ptr<const AnimatorController> Controller(const char* text) {
    std::string error;
    auto c = AnimatorController::FromJson(nlohmann::json::parse(text), "test", error);
    EXPECT_TRUE(c) << error;
    return c;
}

TEST(ClipBuilders, ScreenLayerShowsAndHidesWithItsEvents) {
    Runtime rt;
    GameObject* screen = GameObject::Create("Screen");
    GameObject* panel = GameObject::Create("Panel", screen->transform());
    auto* probe = screen->AddComponent<EventProbe>();
    auto* anim = screen->AddComponent<Animator>();
    auto c = std::make_shared<AnimatorController>();
    UIAnimSettings s;
    // The element path is relative to the object that holds the animator, so "Panel" means the
    // child of Screen.
    c->layers.push_back(
        ClipBuilders::Layer(*c, "Base Layer", UILayerType::SCREEN, "", {{"Panel", UIAnimType::SCALE}}, s));
    anim->SetController(c);

    anim->Play("Show", 0, 0.f);
    rt.Frame();
    // One frame into the show the panel has barely grown from zero.
    EXPECT_LT(panel->transform()->localScale().x, 0.2f);
    rt.RunFor(0.35);  // the overshoot
    EXPECT_GT(panel->transform()->localScale().x, 1.05f);
    rt.RunFor(0.3);
    // About 0.65 seconds in, the show has ended: its event came once and the layer moved on to
    // Idle by itself.
    EXPECT_EQ(probe->calls, std::vector<std::string>{"show"});
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 1.f);

    anim->Play("Hide", 0, 0.f);
    rt.RunFor(1.0);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"show", "hide"}));
    EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 0.f);
    // Unlike Show, Hide has no following state. The layer stays there, which keeps the panel at
    // scale 0.
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Hide"));
}

TEST(ClipBuilders, BoolFlagSwitchesALayerBetweenShownAndHidden) {
    Runtime rt;
    GameObject* hud = GameObject::Create("Hud");
    GameObject* bomb = GameObject::Create("Bomb", hud->transform());
    GameObject* counter = GameObject::Create("Counter", hud->transform());
    counter->transform()->SetLocalPosition(Vector3(10, 20, 0));
    auto* anim = hud->AddComponent<Animator>();
    // The JSON declares no parameters: naming one in "build" is enough for SetBool to work. Layers
    // are numbered in order, so index 1 below is the Bomb layer.
    anim->SetController(Controller(R"({
      "layers": [{"name": "Base Layer", "states": [{"name": "Idle"}]},
                 {"name": "Bomb", "build": {"type": "BOOL_TOGGLE_DEFAULT_HIDE", "parameter": "Bomb",
                                            "elements": [{"path": "Bomb", "anim": "ROT_SCALE"}]}},
                 {"name": "Counter", "build": {"type": "BOOL_TOGGLE_DEFAULT_SHOW", "parameter": "Counter",
                                               "elements": [{"path": "Counter", "anim": "SLIDE"}],
                                               "settings": {"slideOffset": [0, -500]}}}]
    })"));
    rt.Frame();
    // Before any flag is set the layers stand in their defaults: the bomb hidden, the counter
    // shown at its own place.
    EXPECT_FLOAT_EQ(bomb->transform()->localScale().x, 0.f);
    EXPECT_FLOAT_EQ(counter->transform()->localPosition().y, 20.f);

    // Both flags are moved away from their defaults, so one layer shows while the other hides.
    anim->SetBool("Bomb", true);
    anim->SetBool("Counter", false);
    rt.RunFor(1.0);
    EXPECT_FLOAT_EQ(bomb->transform()->localScale().x, 1.f);
    EXPECT_NEAR(bomb->transform()->localEulerAngles().z, 0.f, 0.01f);
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(1).IsName("Shown"));
    // The offset is added to the element's position: 20 - 500 = -480, with x untouched.
    EXPECT_NEAR(counter->transform()->localPosition().y, -480.f, 0.01f);  // slid relative to its place
    EXPECT_FLOAT_EQ(counter->transform()->localPosition().x, 10.f);

    anim->SetBool("Bomb", false);
    anim->SetBool("Counter", true);
    rt.RunFor(1.0);
    EXPECT_FLOAT_EQ(bomb->transform()->localScale().x, 0.f);
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(1).IsName("Hidden"));
    // Back at 20 exactly where it began, so a round trip does not add up offsets.
    EXPECT_NEAR(counter->transform()->localPosition().y, 20.f, 0.01f);
}

TEST(ClipBuilders, ShowStaggersElementsAndHideRunsThemBackwards) {
    UIAnimSettings s;
    // The third value of an element is when it starts. B begins at 0.4 and fades for 0.5 seconds,
    // which makes the clip 0.9 long, and the event sits at that end.
    auto show = ClipBuilders::Show({{"A", UIAnimType::FADE}, {"B", UIAnimType::FADE, 0.4f}}, s, "Done");
    ASSERT_EQ(show->tracks.size(), 2u);
    EXPECT_FLOAT_EQ(show->tracks[0].keys.front().time, 0.f);
    EXPECT_FLOAT_EQ(show->tracks[1].keys.front().time, 0.4f);
    EXPECT_FLOAT_EQ(show->length, 0.9f);
    ASSERT_EQ(show->events.size(), 1u);
    EXPECT_FLOAT_EQ(show->events[0].time, 0.9f);
    // Without start times of their own, elements follow each other by the default delay. Hiding
    // reverses the list, so B goes first and A starts one delay later.
    auto hide = ClipBuilders::Hide({{"A", UIAnimType::FADE}, {"B", UIAnimType::FADE}}, s);
    EXPECT_EQ(hide->tracks[0].path, "B");
    EXPECT_FLOAT_EQ(hide->tracks[1].keys.front().time, s.defaultHideDelay);
    // With two elements, the last one starts after one delay and then runs its full duration.
    EXPECT_FLOAT_EQ(hide->length, s.defaultHideDelay + s.defaultHideDuration);
}

// A refused controller must say where the fault is, by layer, element or clip, because these files
// are written by hand.
TEST(ClipBuilders, BadBuildDataIsRefusedWithThePlace) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // Each row breaks one rule. The last declares P as an int, which clashes with the bool that a
    // toggle layer needs.
    const Case cases[] = {
        {R"({"layers": [{"name": "L", "build": {"type": "BOOL_TOGGLE_DEFAULT_HIDE", "elements": []}}]})",
         "layers[0]: layer 'L': a toggle layer needs \"parameter\""},
        {R"({"layers": [{"name": "L", "build": {"type": "SCREEN", "elements": [{"path": "A", "anim": "SPIN"}]}}]})",
         "elements[0]: unknown \"anim\" 'SPIN'"},
        {R"({"layers": [{"name": "L", "build": {"type": "POPUP", "elements": []}}]})",
         "\"type\" must be SCREEN"},
        {R"({"clips": {"C": {"build": {"clip": "wobble", "elements": []}}}, "layers": [{"name": "L", "states": [{"name": "A"}]}]})",
         "clips.C: \"clip\" must be show, hide"},
        {R"({"parameters": [{"name": "P", "type": "int"}],
             "layers": [{"name": "L", "build": {"type": "BOOL_TOGGLE_DEFAULT_SHOW", "parameter": "P", "elements": []}}]})",
         "parameter 'P' must be a bool"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson(nlohmann::json::parse(c.json), "t", error)) << c.json;
        // Only part of the message is compared, so text around it, such as the full path or the
        // remaining allowed values, may change.
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
    }
}

}  // namespace
