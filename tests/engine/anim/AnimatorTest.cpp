/*
 * Drives an Animator through real frames of a Runtime and checks what comes out: the scale of a
 * child object, the reported state, the parameters and the clip events. Controllers are JSON text
 * turned into an AnimatorController, and a small rig attaches one to a root object whose "Box"
 * child the clips move. A frame is worth 1/60 s, so the expected numbers are frame counts turned
 * into clip time. Clip events reach a probe component through its registered method names. Tests
 * that change process-wide settings, such as the time scale, the log echo or the builders, put
 * them back before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"

using namespace engine;

namespace animtest {

// Receives the clip events by name and records them.
class EventProbe : public Behaviour {
public:
    std::vector<std::string> calls;
    // Lets a test act from inside a clip event. It may stay empty, in which case the call is just
    // recorded.
    std::function<void(EventProbe&, const std::string&)> onCall;
    void OnShowAnimationFinished() { Record("show"); }
    void OnHideAnimationFinished() { Record("hide"); }
    void Mark(std::string what) { Record(what); }
    void Record(const std::string& s) {
        // The name is stored before the callback runs, so the record is complete even when the
        // callback destroys the probe's object.
        calls.push_back(s);
        if (onCall) onCall(*this, s);
    }
};

// Reads the animated value in Update and LateUpdate of the same frame.
class FrameProbe : public Behaviour {
public:
    // Has to be set before the first frame runs, because both hooks dereference it without a
    // check.
    Transform* target = nullptr;
    // The animated scale stays within 0 to 1 in the clip used here, so -1 would show that a hook
    // did not run.
    float inUpdate = -1, inLate = -1;
    void Update() override { inUpdate = target->localScale().x; }
    void LateUpdate() override { inLate = target->localScale().x; }
};

}  // namespace animtest

// The event's "function" text is looked up among these registered names, so a string here must
// match the one in the controller data. Renaming the C++ method alone changes nothing for the
// clips.
ENGINE_COMPONENT(animtest::EventProbe, Behaviour) {
    type.Method("OnShowAnimationFinished", &animtest::EventProbe::OnShowAnimationFinished);
    type.Method("OnHideAnimationFinished", &animtest::EventProbe::OnHideAnimationFinished);
    // Takes the event's "arg" as its parameter, which is how "grown" and "beat" end up in the
    // probe's list.
    type.Method("Mark", &animtest::EventProbe::Mark);
}
ENGINE_COMPONENT(animtest::FrameProbe, Behaviour) {}

namespace {

using animtest::EventProbe;

// Builds a controller from JSON text. Malformed JSON makes the parser throw. Well-formed data that
// the controller refuses gives a null result and a non-fatal test failure carrying the reason, so
// the caller carries on with a null controller.
std::shared_ptr<const AnimatorController> Controller(const char* text) {
    std::string error;
    auto c = AnimatorController::FromJson(nlohmann::json::parse(text), "test", error);
    EXPECT_TRUE(c) << error;
    return c;
}

// A root with an animator and a child "Box" whose scale the clips drive.
struct Rig {
    // Members are initialised in the order they are declared, so the runtime must stay first: the
    // GameObjects below are created in it, and the child and the components need the root.
    Runtime rt;
    GameObject* root = GameObject::Create("Root");
    GameObject* box = GameObject::Create("Box", root->transform());
    Animator* anim = root->AddComponent<Animator>();
    EventProbe* probe = root->AddComponent<EventProbe>();
    explicit Rig(const char* controller) { anim->SetController(Controller(controller)); }
    // One axis is enough, as the clips either move x alone or give x and y the same values.
    float scale() const { return box->transform()->localScale().x; }
};

// Grow: scale 0 -> 1 over 1 s, with an event at the end.
const char* kGrow = R"({
  "parameters": [{"name": "Big", "type": "bool"}, {"name": "Go", "type": "trigger"},
                 {"name": "Level", "type": "int"}, {"name": "Rate", "type": "float", "default": 1}],
  "clips": {
    "Grow": {"tracks": [{"path": "Box", "property": "localScale",
                         "keys": [{"t": 0, "v": [0, 0, 1]}, {"t": 1, "v": [1, 1, 1]}]}],
             "events": [{"t": 1, "function": "Mark", "arg": "grown"}]},
    "Pulse": {"loop": true, "length": 0.5,
              "tracks": [{"path": "Box", "property": "localScale.x", "keys": [{"t": 0, "v": 2}, {"t": 0.5, "v": 3}]}],
              "events": [{"t": 0.25, "function": "Mark", "arg": "beat"}]}
  },
  "layers": [{"name": "Base Layer", "default": "Rest",
    "states": [{"name": "Rest"}, {"name": "Grow", "clip": "Grow"}, {"name": "Pulse", "clip": "Pulse"},
               {"name": "Scaled", "clip": "Grow", "speedParameter": "Rate"}, {"name": "Large", "clip": "Grow"}],
    "transitions": [{"from": "Rest", "to": "Large", "conditions": [["Big", "if"]]},
                    {"from": "Large", "to": "Rest", "conditions": [["Big", "ifNot"]]},
                    {"from": "Any", "to": "Pulse", "conditions": [["Go", "if"]], "canTransitionToSelf": false},
                    {"from": "Rest", "to": "Scaled", "conditions": [["Level", "greater", 2]]}]
  }]
})";

// Follows one pass of a clip that does not loop, first to its middle and then far past its end.
TEST(Animator, PlaysAStateAndFiresItsEndEventOnce) {
    Rig r(kGrow);
    // Capture has to be on before the frames run, or the event would leave no trace line to count
    // below.
    Trace::StartCapture();
    r.anim->Play("Grow", 0, 0.f);
    r.rt.Frames(30);
    // 30 frames are 0.5 s of a 1 s clip that goes from 0 to 1, hence a scale of 0.5.
    EXPECT_NEAR(r.scale(), 0.5f, 0.01f);
    EXPECT_TRUE(r.anim->GetCurrentAnimatorStateInfo(0).IsName("Grow"));
    // A state answers to its short name and to the name with its layer in front.
    EXPECT_TRUE(r.anim->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Grow"));
    EXPECT_NEAR(r.anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 0.01f);
    // The event sits at t = 1, and playback has reached only 0.5.
    EXPECT_TRUE(r.probe->calls.empty());
    r.rt.Frames(90);  // well past the end: the clip holds its last pose
    EXPECT_FLOAT_EQ(r.scale(), 1.f);
    // 120 frames make 2 s in all, twice the clip's length, yet the event time is crossed once and
    // must not be reported again while the pose is held.
    EXPECT_EQ(r.probe->calls, std::vector<std::string>{"grown"});
    int traced = 0;
    for (auto& line : Trace::captured())
        if (line["type"] == "anim_event" && line["function"] == "Mark" && line["state"] == "Grow") ++traced;
    EXPECT_EQ(traced, 1);
    Trace::StopCapture();
}

TEST(Animator, LoopingClipFiresItsEventEveryCycle) {
    Rig r(kGrow);
    r.anim->Play("Pulse");
    r.rt.Frames(90);  // 1.5 s: beats at 0.25, 0.75, 1.25
    EXPECT_EQ(r.probe->calls, (std::vector<std::string>{"beat", "beat", "beat"}));
    // Normalized time counts whole loops instead of wrapping: 1.5 s over a length of 0.5 s gives
    // 3.
    EXPECT_NEAR(r.anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 3.f, 0.05f);
    // After 1.5 s playback stands at a loop boundary, where the value may be near the last key (3)
    // or back at the first (2), so just the range is checked.
    EXPECT_GE(r.scale(), 2.f);
    EXPECT_LE(r.scale(), 3.f);
}

// The animator's speed multiplies clip time: 15 frames are 0.25 s, and at speed 2 that is 0.5 s
// into the clip.
TEST(Animator, SpeedScalesPlayback) {
    Rig r(kGrow);
    r.anim->speed = 2.f;
    r.anim->Play("Grow", 0, 0.f);
    r.rt.Frames(15);
    EXPECT_NEAR(r.scale(), 0.5f, 0.01f);
    // 31 frames at double speed come to about 1.03 s, one frame beyond the end, so that rounding
    // cannot leave the event at t = 1 unreached.
    r.rt.Frames(16);
    EXPECT_EQ(r.probe->calls.size(), 1u);
}

// "Scaled" plays the Grow clip with "Rate" as its speed parameter. A rate of 0.5 turns 60 frames,
// or 1 s, into 0.5 s of clip time. The default of 1 would have finished the clip.
TEST(Animator, StateSpeedParameterMultipliesIn) {
    Rig s(kGrow);
    s.anim->SetFloat("Rate", 0.5f);
    s.anim->Play("Scaled", 0, 0.f);
    s.rt.Frames(60);
    EXPECT_NEAR(s.scale(), 0.5f, 0.01f);
}

TEST(Animator, StartsFromAGivenNormalizedTimeAndKeepsTimeWhenAskedAgain) {
    Rig r(kGrow);
    r.anim->Play("Grow", 0, 0.5f);
    r.rt.Frame();
    // The first frame after Play already advances time, so the pose is one step past the requested
    // start: 0.5 + 1/60.
    EXPECT_NEAR(r.scale(), 0.5f + 1.f / 60.f, 0.002f);
    r.rt.Frames(11);
    r.anim->Play("Grow");  // already playing: continues
    r.rt.Frame();
    // 1 + 11 + 1 frames since the first Play. Had the second Play restarted the state, the scale
    // would be back near its start.
    EXPECT_NEAR(r.scale(), 0.5f + 13.f / 60.f, 0.002f);
    // Layer -1 names no particular layer; the state is still found on layer 0.
    r.anim->Play("Grow", -1, 0.f);  // explicit time restarts
    r.rt.Frame();
    EXPECT_NEAR(r.scale(), 1.f / 60.f, 0.002f);
}

// Moves between states by parameters alone, without Play. From "Rest" the flag "Big" leads to
// "Large" and back, while "Go" leads to "Pulse" from any state.
TEST(Animator, ParametersDriveTransitions) {
    Rig r(kGrow);
    r.rt.Frame();
    EXPECT_TRUE(r.anim->GetCurrentAnimatorStateInfo(0).IsName("Rest"));
    r.anim->SetBool("Big", true);
    EXPECT_TRUE(r.anim->GetBool("Big"));
    r.rt.Frames(2);
    EXPECT_TRUE(r.anim->GetCurrentAnimatorStateInfo(0).IsName("Large"));
    r.anim->SetBool("Big", false);
    r.rt.Frames(2);
    EXPECT_TRUE(r.anim->GetCurrentAnimatorStateInfo(0).IsName("Rest"));

    // A trigger is consumed by the transition it fires, and an any-state transition that may
    // not go to itself does not restart the state.
    r.anim->SetTrigger("Go");
    // A trigger that is set but not yet used reads as true through GetBool, which is how the test
    // sees whether a transition has consumed it.
    EXPECT_TRUE(r.anim->GetBool("Go"));
    r.rt.Frame();
    EXPECT_TRUE(r.anim->GetCurrentAnimatorStateInfo(0).IsName("Pulse"));
    EXPECT_FALSE(r.anim->GetBool("Go"));
    r.rt.Frames(10);
    r.anim->SetTrigger("Go");
    r.rt.Frame();
    // At least 11 frames have passed in "Pulse", about 0.183 s of a 0.5 s clip, or 0.37
    // normalized. A restart would have put this back near 0.
    EXPECT_GT(r.anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f);
    EXPECT_TRUE(r.anim->GetBool("Go"));  // not consumed: nothing used it
    // An unused trigger stays pending until something consumes it or it is reset.
    r.anim->ResetTrigger("Go");
    EXPECT_FALSE(r.anim->GetBool("Go"));
}

// "greater" is strict: with a threshold of 2, a level of 2 stays in "Rest" and a level of 3 moves
// on to "Scaled".
TEST(Animator, NumericConditions) {
    Rig n(kGrow);
    n.anim->SetInteger("Level", 2);
    n.rt.Frames(2);
    EXPECT_TRUE(n.anim->GetCurrentAnimatorStateInfo(0).IsName("Rest"));
    n.anim->SetInteger("Level", 3);
    n.rt.Frame();
    EXPECT_TRUE(n.anim->GetCurrentAnimatorStateInfo(0).IsName("Scaled"));
    EXPECT_EQ(n.anim->GetInteger("Level"), 3);
}

TEST(Animator, UnknownParametersAndStatesAreReportedNotFatal) {
    Rig r(kGrow);
    std::vector<std::string> warnings;
    // The handler writes to the local vector by reference, so it has to be removed before the test
    // returns; otherwise a later message would reach a dead object.
    auto sub = Debug::logMessageReceived().Add([&](LogType, const std::string& m) { warnings.push_back(m); });
    Debug::SetEcho(false);
    r.anim->SetBool("Nope", true);
    r.anim->SetBool("Nope", true);
    r.anim->SetInteger("Big", 1);  // wrong type
    r.anim->Play("Missing");
    // Reading an unknown parameter gives false and, as the count below shows, adds no further
    // warning.
    EXPECT_FALSE(r.anim->GetBool("Nope"));
    r.rt.Frame();
    EXPECT_TRUE(r.anim->GetCurrentAnimatorStateInfo(0).IsName("Rest"));
    Debug::logMessageReceived().Remove(sub);
    Debug::SetEcho(true);
    // One warning each for "Nope", for the wrong type on "Big" and for "Missing". This is an
    // ASSERT because the lines after it index into the vector.
    ASSERT_EQ(warnings.size(), 3u);  // the second SetBool on the same name is not repeated
    EXPECT_NE(warnings[0].find("'Nope' does not exist"), std::string::npos);
    EXPECT_NE(warnings[2].find("'Missing'"), std::string::npos);
}

// Two animators in one runtime share a controller but keep their own playback state. With the time
// scale at 0, one stands still and the other goes on.
TEST(Animator, UpdateModeChoosesScaledOrUnscaledTime) {
    Rig scaled(kGrow);
    GameObject* other = GameObject::Create("Other");
    // The track path "Box" is resolved below each animator's own object, so two children of the
    // same name do not get in each other's way.
    GameObject* otherBox = GameObject::Create("Box", other->transform());
    auto* unscaled = other->AddComponent<Animator>();
    unscaled->SetController(scaled.anim->controller);
    unscaled->updateMode = AnimatorUpdateMode::UnscaledTime;
    scaled.anim->Play("Grow", 0, 0.f);
    unscaled->Play("Grow", 0, 0.f);
    Time::SetTimeScale(0.f);
    scaled.rt.Frames(30);
    // Game time does not move, so the scale is that of the key at t = 0.
    EXPECT_FLOAT_EQ(scaled.scale(), 0.f);
    // Unscaled time still adds 1/60 s a frame: 30 frames reach 0.5.
    EXPECT_NEAR(otherBox->transform()->localScale().x, 0.5f, 0.01f);
    Time::SetTimeScale(1.f);
}

// Fixes the place of animation in the frame. In the second frame Update still reads the pose of
// the first, 1/60, and LateUpdate reads the new one, 2/60. One frame would not do, since Update
// would then read a value no clip had written.
TEST(Animator, IsEvaluatedAfterUpdateAndBeforeLateUpdate) {
    Rig r(kGrow);
    auto* fp = r.root->AddComponent<animtest::FrameProbe>();
    fp->target = r.box->transform();
    r.anim->Play("Grow", 0, 0.f);
    r.rt.Frames(2);
    EXPECT_NEAR(fp->inUpdate, 1.f / 60.f, 0.002f);
    EXPECT_NEAR(fp->inLate, 2.f / 60.f, 0.002f);
}

// Both clips hold a constant value, 2 and 4, so the blended scale depends on the fade weight
// alone: 2 + 2 * weight.
TEST(Animator, CrossFadeBlendsFromTheOldPose) {
    const char* twoPoses = R"({
      "clips": {"A": {"tracks": [{"path": "Box", "property": "localScale.x", "keys": [{"t": 0, "v": 2}, {"t": 1, "v": 2}]}]},
                "B": {"tracks": [{"path": "Box", "property": "localScale.x", "keys": [{"t": 0, "v": 4}, {"t": 1, "v": 4}]}]}},
      "layers": [{"name": "Base Layer", "default": "A", "states": [{"name": "A", "clip": "A"}, {"name": "B", "clip": "B"}]}]
    })";
    Rig r(twoPoses);
    r.rt.Frame();
    EXPECT_FLOAT_EQ(r.scale(), 2.f);
    // The fade length is in seconds here, whatever the length of the clips.
    r.anim->CrossFadeInFixedTime("B", 0.5f);
    r.rt.Frames(15);  // a quarter second into a half second fade
    EXPECT_TRUE(r.anim->IsInTransition(0));
    // While the fade runs, the target is reported as the next state.
    EXPECT_TRUE(r.anim->GetNextAnimatorStateInfo(0).IsName("B"));
    // 0.25 s of 0.5 s is a weight of 0.5, halfway between 2 and 4.
    EXPECT_NEAR(r.scale(), 3.f, 0.1f);
    // 35 frames are about 0.58 s, past the end of the fade, so B's value must hold exactly.
    r.rt.Frames(20);
    EXPECT_FALSE(r.anim->IsInTransition(0));
    EXPECT_FLOAT_EQ(r.scale(), 4.f);
    // Normalized duration: a fraction of the source state's length (1 s).
    r.anim->CrossFade("A", 0.5f);
    // 0.5 of a 1 s clip is again 0.5 s, so 15 frames lie halfway, this time on the way from 4 down
    // to 2.
    r.rt.Frames(15);
    EXPECT_NEAR(r.scale(), 3.f, 0.1f);
}

TEST(Animator, WriteDefaultsRestoresWhatTheStateDoesNotAnimate) {
    Rig r(kGrow);
    // Must come before the first frame: the value found at binding is what a state without a track
    // for it writes back.
    r.box->transform()->SetLocalScale(Vector3(0.7f, 0.7f, 0.7f));
    r.rt.Frame();  // binds: 0.7 is the default
    r.anim->Play("Grow", 0, 0.5f);
    r.rt.Frame();
    EXPECT_NEAR(r.scale(), 0.5f, 0.03f);
    // "Rest" has no clip, so nothing animates the scale there and the default has to be written in
    // place of the last Grow pose.
    r.anim->Play("Rest", 0, 0.f);
    r.rt.Frame();
    EXPECT_FLOAT_EQ(r.scale(), 0.7f);
}

// Switching the animator off and on drops its parameters and its state, unless
// keepAnimatorStateOnDisable is set.
TEST(Animator, DisablingStartsOverUnlessKept) {
    Rig r(kGrow);
    r.anim->SetBool("Big", true);
    r.rt.Frames(5);
    EXPECT_TRUE(r.anim->GetCurrentAnimatorStateInfo(0).IsName("Large"));
    r.anim->SetEnabled(false);
    r.anim->SetEnabled(true);
    // No frame has run since the toggle, so the reset belongs to the toggle itself and does not
    // wait for an evaluation.
    EXPECT_FALSE(r.anim->GetBool("Big"));
    // Had "Big" survived, this frame would have led from "Rest" to "Large" again.
    r.rt.Frame();
    EXPECT_TRUE(r.anim->GetCurrentAnimatorStateInfo(0).IsName("Rest"));

    r.anim->keepAnimatorStateOnDisable = true;
    r.anim->SetBool("Big", true);
    r.rt.Frames(2);
    // The second half goes through the object's active flag instead of the component's own, so
    // both ways of disabling are covered.
    r.root->SetActive(false);
    r.root->SetActive(true);
    EXPECT_TRUE(r.anim->GetBool("Big"));
}

TEST(Animator, EventHandlerMayDestroyTheAnimatorsObject) {
    Rig r(kGrow);
    // The handler runs in the middle of the animator's own evaluation. Destroy waits for the end
    // of the frame, and the frames after that must cope with the object being gone.
    r.probe->onCall = [](EventProbe& p, const std::string&) { Object::Destroy(p.gameObject()); };
    // From 0.9 the event at t = 1 is about six frames away, which leaves several of the ten frames
    // to run after the destruction. The rig's pointers into "Root" must not be used from then on.
    r.anim->Play("Grow", 0, 0.9f);
    r.rt.Frames(10);
    EXPECT_EQ(GameObject::Find("Root"), nullptr);
}

TEST(Animator, ControllerDataErrorsNameTheFault) {
    struct Case {
        const char* json;
        // Looked for as a part of the error text, so the wording around it may change freely.
        const char* expected;
    };
    // The JSON itself is well formed in each case, since the parser would throw otherwise; the
    // fault lies in the meaning. An entry should hold nothing else that could be refused first:
    // the transition to the unknown state 'B', for example, has an exit time so that it is not
    // turned down for lacking a condition.
    const Case cases[] = {
        {R"({"layers": []})", "missing \"layers\""},
        {R"({"layers": [{"name": "L", "states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]}]})",
         "unknown state 'B'"},
        {R"({"layers": [{"name": "L", "states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [["X", "if"]]}]}]})",
         "unknown parameter 'X'"},
        {R"({"parameters": [{"name": "N", "type": "float"}], "layers": [{"name": "L", "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [["N", "if"]]}]}]})",
         "does not fit parameter 'N'"},
        {R"({"layers": [{"name": "L", "states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]}]})",
         "needs conditions or an exit time"},
        {R"({"clips": {"C": {"tracks": [{"property": "wobble", "keys": [{"t": 0, "v": 1}]}]}},
             "layers": [{"name": "L", "states": [{"name": "A", "clip": "C"}]}]})",
         "unknown property 'wobble'"},
        {R"({"clips": {"C": {"tracks": [{"property": "localScale", "keys": [{"t": 0, "v": 1}]}]}},
             "layers": [{"name": "L", "states": [{"name": "A", "clip": "C"}]}]})",
         "takes 3 numbers"},
        {R"({"layers": [{"name": "L", "states": [{"name": "A", "clip": "Nope"}]}]})", "unknown clip 'Nope'"},
        {R"({"parameters": [{"name": "P", "type": "string"}], "layers": [{"name": "L", "states": [{"name": "A"}]}]})",
         "unknown type 'string'"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto ctrl = AnimatorController::FromJson(nlohmann::json::parse(c.json), "t", error);
        EXPECT_FALSE(ctrl) << c.json;
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
    }
}

// A file that cannot be opened gives a null controller and a filled error string, not an
// exception.
TEST(Animator, MissingControllerFileIsReported) {
    std::string error;
    Debug::SetEcho(false);
    auto c = AnimatorController::Load(std::string(CRASHCAR_BINARY_DIR) + "/no-such-controller.json", &error);
    Debug::SetEcho(true);
    EXPECT_FALSE(c);
    EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

// --- builders ---------------------------------------------------------------------------

// "build" objects go to whatever builders a higher layer registered; the runtime has none.
TEST(Animator, BuildObjectsGoToTheRegisteredBuilders) {
    // Neither layer names a default state, so the first one listed or built is where it starts.
    const char* kBuilt = R"({"clips": {"Pop": {"build": {"to": 3}}},
                            "layers": [{"name": "Base Layer", "states": [{"name": "Pop", "clip": "Pop"}]},
                                       {"name": "Extra", "weight": 0.5, "build": {"state": "Waiting"}}]})";
    // SetBuilders hands back the set it replaces. Starting from an empty set makes the refusal
    // below independent of what was registered before.
    AnimationBuilders previous = AnimatorController::SetBuilders({});
    std::string error;
    EXPECT_FALSE(AnimatorController::FromJson(nlohmann::json::parse(kBuilt), "t", error));
    EXPECT_NE(error.find("clips.Pop: \"build\" needs a clip builder, and none is registered"), std::string::npos)
        << error;

    AnimationBuilders fake;
    // A clip builder returns the clip, or null with the reason in its string argument.
    fake.clip = [](const nlohmann::json& b, std::string& why) -> std::shared_ptr<AnimationClip> {
        // The comma makes two steps of this: the reason is assigned first, then null is returned.
        if (!b.contains("to")) return why = "no \"to\"", nullptr;
        auto clip = std::make_shared<AnimationClip>();
        AnimationTrack t;
        t.path = "Box";
        t.property = "localScale.x";
        // One component, to match "localScale.x"; only the first slot of the key's value is
        // filled.
        t.components = 1;
        Keyframe k;
        k.value[0] = b["to"].get<float>();
        // A single key gives a constant pose, so the scale is 3 at whatever time it is read.
        t.keys = {k};
        clip->tracks.push_back(t);
        clip->Finish();
        return clip;
    };
    // A layer builder fills the layer it is given and may also add parameters to the controller,
    // which the HasParameter check below looks for.
    fake.layer = [](AnimatorController& c, const std::string& name, const nlohmann::json& b, AnimatorLayer& out,
                    std::string&) {
        c.EnsureParameter("Built", AnimatorParameterType::Bool);
        out.name = name;
        out.states.push_back({});
        out.states.back().name = b["state"].get<std::string>();
        return true;
    };
    AnimatorController::SetBuilders(fake);
    {
        // The rig lives in its own scope, so its runtime is gone before the builders are changed
        // back.
        Rig r(kBuilt);
        ASSERT_TRUE(r.anim->hasController());
        EXPECT_EQ(r.anim->GetLayerName(1), "Extra");
        EXPECT_FLOAT_EQ(r.anim->GetLayerWeight(1), 0.5f);  // the file's weight wins over the builder's
        // The starting state is already in place before any frame has run.
        EXPECT_TRUE(r.anim->GetCurrentAnimatorStateInfo(1).IsName("Waiting"));
        EXPECT_TRUE(r.anim->HasParameter("Built"));
        r.rt.Frame();
        // "Pop" is played without a call to Play. The second layer has a state without a clip, so
        // it does not pull the value away from 3.
        EXPECT_FLOAT_EQ(r.scale(), 3.f);
    }
    // A builder's refusal names the place in the file.
    EXPECT_FALSE(AnimatorController::FromJson(nlohmann::json::parse(R"({"clips": {"Bad": {"build": {}}},
        "layers": [{"name": "L", "states": [{"name": "A"}]}]})"), "t", error));
    EXPECT_NE(error.find("clips.Bad: no \"to\""), std::string::npos) << error;
    // The set is shared by the whole process; later tests must find the one that was there before.
    AnimatorController::SetBuilders(previous);
}

}  // namespace
