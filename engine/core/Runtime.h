#pragma once
// The runtime: owns the scenes, the clock, the per-frame lists of behaviours, the routines and
// the systems (physics, rendering, input, ...), and runs frames in the reference order:
//
//   time advance · systems' frame start (input) · scene operations · Start
//   · fixed steps (FixedUpdate, physics step and its callbacks, WaitForFixedUpdate routines)
//   · Start · Update · routines · animation · LateUpdate · deferred destruction
//   · rendering · end-of-frame routines · systems' frame end (settings commit)
//
// One runtime exists at a time; static engine APIs (Time, SceneManager, GameObject::Find...)
// act on it. Tearing it down destroys every scene and resets all class-wide state.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Behaviour;
class Component;
class GameObject;
class Object;
class Scene;

// A module that takes part in the frame (physics, renderer, input, animation...).
class RuntimeSystem {
public:
    virtual ~RuntimeSystem() = default;
    virtual void OnFrameStart() {}
    // One physics step of `dt` game seconds: simulate, then deliver contact callbacks.
    virtual void OnPhysicsStep(float dt) { (void)dt; }
    virtual void OnAnimate() {}
    virtual void OnRender() {}
    virtual void OnEndFrame() {}
    // Lower runs first within a phase.
    virtual int order() const { return 0; }
};

struct RuntimeOptions {
    // Headless runs and tests use a virtual clock: each frame advances real time by
    // frameInterval without waiting. Windowed runs use the wall clock.
    bool virtualClock = true;
    double frameInterval = 1.0 / 60.0;
    std::optional<int> seed;
    bool headless = true;
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static bool Exists();
    // Work every new runtime does when it starts (e.g. reading the project's layer table);
    // modules register at program start. Runs in registration order, after the clock is set.
    static void AddStartHook(std::function<void()> hook);

    const RuntimeOptions& options() const { return options_; }

    // Runs one frame. With the virtual clock, real time advances by `realDelta` seconds
    // (default: the frame interval); with the wall clock the argument is ignored.
    void Frame(std::optional<double> realDelta = std::nullopt);
    void Frames(int count);
    // Runs frames until `seconds` of real time have passed (virtual clock) or quit is asked.
    void RunFor(double seconds);
    void SetFrameInterval(double seconds) { options_.frameInterval = seconds; }

    // Systems: added once, found by type, torn down after the scenes.
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    // The system of type T, created on first use.
    template <class T>
    T& RequireSystem() {
        if (auto* t = GetSystem<T>()) return *t;
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        AddSystem(std::move(owned));
        return ref;
    }
    void AddSystem(std::unique_ptr<RuntimeSystem> system);

    // Application pause/focus (window focus, or scripted) forwarded to every behaviour.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    // Sends OnApplicationQuit to every behaviour once (the app calls this before teardown).
    void SendApplicationQuit();

    // --- used by the engine's own objects ---
    // Marks `root`'s subtree active in hierarchy where its own flags allow, then runs Awake
    // (first time) and OnEnable top-down on what changed.
    void ActivateHierarchy(GameObject* root);
    // The reverse: OnDisable top-down and routines stopped on what changed.
    void DeactivateHierarchy(GameObject* root);
    // Awake (first time) and OnEnable for a component on an active object.
    void ActivateComponent(Component* c);
    // After a component's enabledSelf() changed: OnEnable or OnDisable as its state now asks
    // (for components with an enabled flag of their own that are not Behaviours).
    void RefreshComponentEnabled(Component* c);
    void OnBehaviourEnabled(Behaviour* b);
    void OnBehaviourDisabled(Behaviour* b);
    void QueueDestroy(Object* object, double delay);
    void DestroyNow(Object* object);
    Coroutine AdoptRoutine(Behaviour* owner, std::shared_ptr<detail::RoutineState> state);
    void StopRoutine(const Coroutine& c);
    void StopRoutinesOf(const Behaviour* owner);
    // Scene list (SceneManager's storage).
    std::vector<std::unique_ptr<Scene>>& scenes() { return scenes_; }
    Scene* activeScene() const { return activeScene_; }
    void SetActiveSceneInternal(Scene* s) { activeScene_ = s; }
    Scene* dontDestroyScene();
    // Templates (objects kept to be instantiated) live under this inactive object of a hidden
    // scene: they are complete but never active, so none of their hooks run.
    GameObject* templateHolder();
    // Scenes that SceneManager does not list (the kept-across-loads scene, the templates).
    bool IsHiddenScene(const Scene* s) const { return s == dontDestroyScene_ || s == templateScene_; }
    // Calls `fn` for a hook, logging (not propagating) what it throws.
    static void GuardedCall(const Component* c, const char* hook, const std::function<void()>& fn);

    // Deferred work that must run at the scene-operation point of the next frame.
    void QueueSceneOperation(std::function<void()> op) { sceneOps_.push_back(std::move(op)); }
    // Work run every frame at the scene-operation point (asynchronous loads step there).
    void AddFrameStep(std::function<bool()> step) { frameSteps_.push_back(std::move(step)); }

private:
    void AdvanceTime(double realDelta);
    void RunStartPhase();
    void RunList(int list);
    void RunRoutines(detail::WaitKind phase);
    bool ProcessRoutine(detail::RoutineState& s, detail::WaitKind phase);
    void Resume(detail::RoutineState& s);
    void RunDestroyQueue();
    void RunSceneOperations();
    void CompactLists();
    void SortSystems();
    std::vector<RuntimeSystem*> SystemsSnapshot() const;

    RuntimeOptions options_;
    std::vector<std::unique_ptr<RuntimeSystem>> systems_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    Scene* dontDestroyScene_ = nullptr;
    Scene* templateScene_ = nullptr;
    GameObject* templateHolder_ = nullptr;

    std::vector<Behaviour*> lists_[3];  // FixedUpdate, Update, LateUpdate
    bool listsDirty_[3] = {false, false, false};
    int iterating_ = 0;
    std::vector<Ref<Behaviour>> pendingStart_;

    std::vector<std::shared_ptr<detail::RoutineState>> routines_;
    // While routines are being resumed, stopped ones stay listed (flagged) until the pass ends:
    // removing them would shift the ones not yet visited.
    int resumingRoutines_ = 0;

    struct PendingDestroy {
        Ref<Object> target;
        double due;
    };
    std::vector<PendingDestroy> destroyQueue_;
    std::vector<std::function<void()>> sceneOps_;
    std::vector<std::function<bool()>> frameSteps_;

    std::chrono::steady_clock::time_point wallStart_, wallLast_;
    bool quitSent_ = false;
};

}  // namespace engine
