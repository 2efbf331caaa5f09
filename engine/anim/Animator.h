#pragma once
// The animation controller component: plays the states of an AnimatorController asset on the
// objects below it. Each frame, after Update and the routines and before LateUpdate (or in the
// physics step, for AnimatePhysics), every enabled animator advances its layers, takes the
// transitions whose conditions hold, writes the animated properties and then calls the clip
// events that were passed as messages to its own object (SendMessage).
//
// Blending: layers apply in order, each over the ones below by its weight (layer 0 always
// counts fully); a state with writeDefaults puts every property that the controller animates
// anywhere back to its value at bind time unless the state animates it. Defaults are taken
// when the animator first binds to its objects (first evaluation), or on Rebind().
//
// Play/CrossFade take effect at the next evaluation. A normalizedTime of -infinity keeps the
// current time when the state is already playing and starts from 0 otherwise. While a
// transition runs, no other transition of that layer starts (Play and CrossFade still do).

#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/AnimatedProperty.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Runtime.h"

namespace engine {

enum class AnimatorUpdateMode { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };

struct AnimatorStateInfo {
    std::string name;       // short name ("Show")
    std::string layerName;  // "Base Layer"
    float normalizedTime = 0.f;  // whole part: completed loops
    float length = 0.f;          // seconds
    float speed = 1.f;
    bool loop = false;
    // Short name, or "Layer.State".
    bool IsName(std::string_view n) const { return n == name || n == layerName + "." + name; }
};

class Animator : public Behaviour {
public:
    std::shared_ptr<const AnimatorController> controller;
    float speed = 1.f;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    bool keepAnimatorStateOnDisable = false;

    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    void SetController(std::shared_ptr<const AnimatorController> c);
    bool hasController() const { return controller != nullptr; }

    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);
    void PlayInFixedTime(std::string_view stateName, int layer = -1, float fixedTime = kKeepTime);
    void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = kKeepTime, float normalizedTransitionTime = 0.f);
    void CrossFadeInFixedTime(std::string_view stateName, float fixedTransitionDuration, int layer = -1,
                              float fixedTimeOffset = kKeepTime, float normalizedTransitionTime = 0.f);

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const;

    int layerCount() const;
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view name) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The destination of a running transition (the current state's info when none runs).
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // Re-finds the animated objects and takes their present values as the defaults.
    void Rebind();
    // Advances by `deltaTime` seconds (already scaled) and writes the pose; the frame's
    // animation pass calls this, tools and tests may too.
    void Evaluate(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;

    // The forms data bindings call ("Play", "SetTrigger", "ResetTrigger" with a name).
    void PlayMessage(const std::string& state);
    void SetTriggerMessage(const std::string& name);
    void ResetTriggerMessage(const std::string& name);

private:
    struct Playback {
        int state = -1;
        float time = 0.f;  // seconds into the state
    };
    struct Pending {
        int state = -1;
        float startTime = kKeepTime;  // seconds, or kKeepTime
        bool crossFade = false;
        float durationSeconds = 0.f;
        float transitionProgress = 0.f;  // 0..1 already done
    };
    struct LayerRun {
        Playback current, previous;
        bool inTransition = false;
        float transitionDuration = 0.f;  // seconds
        float transitionElapsed = 0.f;
        std::optional<Pending> pending;
        float weight = 1.f;
    };
    struct ParamValue {
        float f = 0.f;
        int i = 0;
        bool b = false;
    };
    struct Binding {
        PropertyBinding property;
        float defaults[4] = {};
    };
    struct FiredEvent {
        std::string function;
        MessageArg arg;
        std::string state;
    };

    void EnsureRuntime();
    void ResetState();
    void BindAll();
    int FindParam(std::string_view name, AnimatorParameterType type, const char* op) const;
    bool FindState(std::string_view name, int layer, int& outLayer, int& outState) const;
    // FindState, logging a warning naming the state when there is none.
    bool FindStateOrWarn(std::string_view name, int layer, int& outLayer, int& outState) const;
    float StateSpeed(int layer, int state) const;
    void Enter(int layer, Playback& pb, int state, float time, std::vector<FiredEvent>& fired);
    void Advance(int layer, Playback& pb, float dt, std::vector<FiredEvent>& fired);
    bool CheckTransitions(int layer, std::vector<FiredEvent>& fired);
    bool ConditionsHold(const AnimatorTransition& t) const;
    void StartTransition(int layer, int to, float offsetSeconds, float durationSeconds, float progress,
                         std::vector<FiredEvent>& fired);
    void ApplyPending(int layer, std::vector<FiredEvent>& fired);
    void WritePose();
    // Adds the sampled values of a state to `out` (per binding) and marks what it animates.
    void SampleState(int layer, const Playback& pb, std::vector<float>& out, std::vector<char>& has) const;
    AnimatorStateInfo Info(int layer, const Playback& pb) const;

    std::shared_ptr<const AnimatorController> runtimeFor_;  // controller the runtime state was built for
    std::vector<LayerRun> layers_;
    std::vector<ParamValue> params_;
    std::vector<Binding> bindings_;
    std::unordered_map<const AnimationClip*, std::vector<int>> trackBindings_;  // per track: binding or -1
    bool bound_ = false;
    mutable std::set<std::string, std::less<>> warned_;
};

// Runs the animators at the animation point of the frame (and AnimatePhysics ones per step).
class AnimatorSystem : public RuntimeSystem {
public:
    void Add(Animator* a);
    void Remove(Animator* a);
    void OnAnimate() override;
    void OnPhysicsStep(float dt) override;
    int order() const override { return 0; }

private:
    void Run(bool physics, float dt);
    std::vector<Ref<Animator>> animators_;
};

}  // namespace engine
