/*
 * Exercises the small animation helpers: timed tweens, putting detached parts back, callbacks sent
 * by method name, and the copying of animation data. Each test owns a runtime and moves it on by
 * frames or seconds, since tweens advance and destroyed objects vanish only as frames run. Tweens
 * report through callbacks that write into a log or a local flag, and the tests then read what was
 * collected. Engine references turn false once their object is destroyed, which is how cleanup is
 * checked.
 */
#include <gtest/gtest.h>

#include "engine/physics/Rigidbody.h"

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/input/AnimCallbacks.h"
#include "game/input/AutomaticAnimation.h"
#include "game/input/SimpleAnimation.h"
#include "game/input/SimpleTransformReset.h"

namespace {

using engine::GameObject;
using engine::Vector3;

// Filled through a reference held by the tween's callbacks, so it must outlive the tween. The two
// times stay -1 until the first report and the completion.
struct TweenLog {
    std::vector<float> values;
    int completions = 0;
    double completedAt = -1;  // real time
    double firstFrameAt = -1;
};

// Both callbacks read the real clock, not game time, so the log shows how long a tween took even
// when the time scale is changed.
SimpleAnimation* Tween(TweenLog& log, float time, float delay = 0) {
    return SimpleAnimation::AnimateLinear(
        time, delay,
        [&log](float t) {
            // Checked before the push, so only the first report sets the time.
            if (log.values.empty()) log.firstFrameAt = engine::Time::realtimeSinceStartupAsDouble();
            log.values.push_back(t);
        },
        [&log] {
            ++log.completions;
            log.completedAt = engine::Time::realtimeSinceStartupAsDouble();
        });
}

TEST(SimpleAnimation, HalfSecondAtThirtyFramesPerSecond) {
    engine::Runtime rt;
    rt.SetFrameInterval(1.0 / 30);
    TweenLog log;
    SimpleAnimation* anim = Tween(log, 0.5f);
    EXPECT_EQ(anim->gameObject()->name(), "Animation");
    // Taken before the run, because anim itself must not be used once the tween has removed its
    // object.
    engine::Ref<GameObject> object(anim->gameObject());
    rt.RunFor(1.0);
    // Half a second at 30 frames per second is 15 steps of 1/15. Adding those up in floats can end
    // just below 1, and then a 16th report is needed.
    ASSERT_GE(log.values.size(), 15u);
    ASSERT_LE(log.values.size(), 16u);
    EXPECT_NEAR(log.values[0], 1.f / 15, 1e-6);  // one frame's share, never 0
    for (size_t i = 1; i < log.values.size(); ++i) EXPECT_GT(log.values[i], log.values[i - 1]);
    // Exactly 1, so the last step is clamped: an unclamped 16th would report 16/15.
    EXPECT_EQ(log.values.back(), 1.f);
    EXPECT_EQ(log.completions, 1);
    EXPECT_FALSE(object);  // the temporary object is gone
}

TEST(SimpleAnimation, ZeroLengthReportsOneOnceAndCompletes) {
    engine::Runtime rt;
    TweenLog log;
    Tween(log, 0.f);
    rt.Frame();
    EXPECT_EQ(log.values, std::vector<float>{1.f});
    EXPECT_EQ(log.completions, 1);
    // More frames show that the finished tween does not report or complete again.
    rt.Frames(3);
    EXPECT_EQ(log.values.size(), 1u);

    TweenLog negative;  // a negative length is treated as none
    Tween(negative, -2.f);
    rt.Frame();
    EXPECT_EQ(negative.values, std::vector<float>{1.f});
    EXPECT_EQ(negative.completions, 1);
}

TEST(SimpleAnimation, StopPreventsCompletion) {
    engine::Runtime rt;
    TweenLog log;
    SimpleAnimation* anim = Tween(log, 1.f);
    // Stop has to remove the temporary object too, not just silence the callbacks.
    engine::Ref<GameObject> object(anim->gameObject());
    rt.Frames(10);
    anim->Stop();
    const size_t reported = log.values.size();
    // Long enough for the one-second tween to have ended, had it still been running.
    rt.Frames(100);
    EXPECT_EQ(log.values.size(), reported);
    EXPECT_EQ(log.completions, 0);
    EXPECT_FALSE(object);
}

// At a scale of 0.2, half a second of game time takes 0.5 / 0.2 = 2.5 real seconds. With the
// unscaled delay of 1 second the tween ends at about 3.5, well inside the 5 seconds run below.
TEST(SimpleAnimation, SlowMotionStretchesTheTweenButNotItsDelay) {
    engine::Runtime rt;
    rt.Frame();
    engine::Time::SetTimeScale(0.2f);
    rt.Frame();  // the scale holds from here on
    const double start = engine::Time::realtimeSinceStartupAsDouble();
    TweenLog slow;
    Tween(slow, 0.5f, 1.f);
    rt.RunFor(5.0);
    EXPECT_EQ(slow.completions, 1);
    EXPECT_NEAR(slow.firstFrameAt - start, 1.0, 2.0 / 60);             // the delay runs in real time
    EXPECT_NEAR(slow.completedAt - slow.firstFrameAt, 2.5, 2.0 / 60);  // 0.5 s of game time
    EXPECT_EQ(slow.values.back(), 1.f);
}

TEST(SimpleAnimation, AnimatePositionToAPointAndFollowingATransform) {
    engine::Runtime rt;
    auto* mover = GameObject::Create("mover")->transform();
    mover->SetPosition({0, 0, 0});
    bool done = false;
    SimpleAnimation::AnimatePosition(0.5f, mover, Vector3(10, 0, 0), [&] { done = true; });
    rt.Frames(15);
    // About half of the way, near 5. The wide bounds keep the test from depending on the exact
    // number of frames or the easing.
    EXPECT_GT(mover->position().x, 3.f);
    EXPECT_LT(mover->position().x, 7.f);
    rt.Frames(20);
    EXPECT_TRUE(done);
    EXPECT_EQ(mover->position(), Vector3(10, 0, 0));

    auto* target = GameObject::Create("target")->transform();
    target->SetPosition({0, 5, 0});
    // This overload takes a transform instead of a point, and a null completion callback is
    // accepted.
    SimpleAnimation::AnimatePosition(0.5f, mover, target, nullptr);
    rt.Frames(10);
    target->SetPosition({0, 20, 0});  // moves on the way: followed
    rt.Frames(30);
    // The end point is read from the target as it is now: a position saved at the start would
    // leave the mover at y = 5.
    EXPECT_EQ(mover->position(), Vector3(0, 20, 0));

    // The moved object destroyed on the way: the tween runs out harmlessly.
    TweenLog log;
    SimpleAnimation::AnimatePosition(0.5f, mover, Vector3(1, 1, 1), [&] { ++log.completions; });
    rt.Frames(5);
    engine::Object::Destroy(mover->gameObject());
    rt.Frames(40);
    // Completion is still reported although the mover is gone, so code waiting for it does not
    // hang.
    EXPECT_EQ(log.completions, 1);
}

TEST(SimpleTransformReset, PutsDetachedPartsBackUnderTheirParent) {
    engine::Runtime rt;
    auto* car = GameObject::Create("car");
    auto* door = GameObject::Create("door", car->transform());
    auto* hinge = GameObject::Create("hinge", door->transform());
    auto* doorBody = door->AddComponent<engine::Rigidbody>();
    auto* hingeBody = hinge->AddComponent<engine::Rigidbody>();
    auto* carBody = car->AddComponent<engine::Rigidbody>();
    door->transform()->SetLocalPosition({1, 0, 0});
    door->transform()->SetLocalEulerAngles({0, 30, 0});
    auto* reset = door->AddComponent<SimpleTransformReset>();
    // The part joins the shared list as soon as the component is added, before its pose is saved
    // on the first frame.
    EXPECT_EQ(SimpleTransformReset::objects.size(), 1u);
    rt.Frame();  // started: saved

    // Moving the car after the save tells a local pose from a world one: the door must return to
    // (1, 0, 50), beside the moved car, not to (1, 0, 0).
    car->transform()->SetPosition({0, 0, 50});
    door->transform()->SetParent(nullptr, true);  // the door flies off
    door->transform()->SetPosition({7, 3, -2});
    SimpleTransformReset::ResetAllTransforms();
    EXPECT_EQ(door->transform()->parent(), car->transform());
    EXPECT_EQ(door->transform()->localPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(door->transform()->position(), Vector3(1, 0, 50));
    EXPECT_NEAR(door->transform()->localEulerAngles().y, 30.f, 1e-3);
    // The reset part and its children are frozen; the rest of the car is not.
    EXPECT_TRUE(doorBody->isKinematic());
    EXPECT_TRUE(hingeBody->isKinematic());
    EXPECT_FALSE(carBody->isKinematic());

    engine::Object::Destroy(reset);
    // Destruction takes effect with the frame; after it the shared list must not keep an entry for
    // a component that is gone.
    rt.Frame();
    EXPECT_TRUE(SimpleTransformReset::objects.empty());
}

TEST(AnimCallbacks, ActOnTheReferenceObjectByName) {
    engine::Runtime rt;
    auto* own = GameObject::Create("own");
    // Added before the callbacks component, which picks up the animator of its own object when it
    // is added.
    auto* animator = own->AddComponent<engine::Animator>();
    auto* cb = own->AddComponent<AnimCallbacks>();
    EXPECT_EQ(cb->referenceObject.get(), own);
    EXPECT_EQ(cb->anim.get(), animator);
    auto* other = GameObject::Create("other");
    // Redirected, so that the messages sent to own must act on other and leave own alone.
    cb->referenceObject = other;
    // Sent by name, as animation events do, so renaming one of these methods breaks callers
    // without a compile error.
    own->SendMessage("DisableObject");
    EXPECT_FALSE(other->activeSelf());
    own->SendMessage("EnableObject");
    EXPECT_TRUE(other->activeSelf());
    engine::Ref<GameObject> ref(other);
    own->SendMessage("DestroyObject");
    // The object goes away with the frame, not during the message.
    rt.Frame();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(own->activeSelf());
}

TEST(AutomaticAnimation, DefaultsAndCopies) {
    engine::Runtime rt;
    auto* go = GameObject::Create("panel");
    auto* aa = go->AddComponent<AutomaticAnimation>();
    EXPECT_EQ(aa->baseLayer.name, "Base Layer");
    EXPECT_TRUE(aa->showBaseLayer);
    EXPECT_FALSE(aa->showCustomLayers);
    EXPECT_EQ(aa->baseLayer.settings.defaultRotationAmount, -180.f);
    EXPECT_EQ(aa->baseLayer.settings.defaultOverscaleAmount, 1.25f);
    auto* button = GameObject::Create("button", go->transform());
    AutomaticAnimation::Layer layer;
    layer.name = "Extra";
    layer.layerType = AutomaticAnimation::LayerType::IDLE_ANIMATION;
    layer.elements.push_back({button, AutomaticAnimation::AnimType::ROTATE, 0.5f, true});
    aa->layers.push_back(layer);
    std::string error;
    aa->controller = engine::AnimatorController::FromJson(
        nlohmann::json::parse(R"({"layers": [{"name": "Base Layer", "states": [{"name": "Idle"}]}]})"), "panel",
        error);
    ASSERT_TRUE(aa->controller) << error;

    GameObject* copy = engine::Object::Instantiate(go);
    auto* copied = copy->GetComponent<AutomaticAnimation>();
    // Copies share one controller; it is not cloned with the hierarchy.
    EXPECT_EQ(copied->controller, aa->controller);
    ASSERT_EQ(copied->layers.size(), 1u);
    EXPECT_EQ(copied->layers[0].name, "Extra");
    ASSERT_EQ(copied->layers[0].elements.size(), 1u);
    EXPECT_EQ(copied->layers[0].elements[0].animType, AutomaticAnimation::AnimType::ROTATE);
    // The element inside the copied hierarchy points to the copy's own button.
    EXPECT_EQ(copied->layers[0].elements[0].element.get(), copy->transform()->GetChild(0)->gameObject());
}

}  // namespace
