/*
 * Drives the frame: time, systems, Start, fixed steps, Update, routines, LateUpdate, queued
 * destruction and rendering run in a set order. Activation and enabling file behaviours into
 * per-hook lists that the frame walks; disabling blanks their slots, and the lists are compacted
 * once nothing is walking them. Component hooks are run so that an exception is logged instead of
 * ending the frame. Since a hook may destroy, disable or create objects, code that goes on after
 * one works from weak handles or indexes and checks the state again.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>
#include <cassert>
#include <thread>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Random.h"

namespace engine {
namespace {
Runtime* g_current = nullptr;
constexpr int kFixedList = 0, kUpdateList = 1, kLateList = 2;
// Indexed by the list numbers above, as are lists_, listSlot_ and the hook names in RunList; a
// change to one order must be made in all of them.
constexpr std::uint32_t kListHook[3] = {kHookFixedUpdate, kHookUpdate, kHookLateUpdate};
}  // namespace

namespace detail {
// Wipes what the previous wait left behind. Callers that need a child or a predicate must
// therefore set it after this call, as the awaiters in Routine.h do.
void SetWait(RoutineState& s, WaitKind kind, double amount) {
    const auto& t = timeState();
    s.wait = kind;
    s.waitFrame = t.frameCount;
    s.predicate = nullptr;
    s.child = nullptr;
    s.secondsFromNextFrame = false;
    switch (kind) {
        case WaitKind::Seconds:
            // Counted from the end of this frame: the next frame's time is added once known.
            s.until = amount;
            s.secondsFromNextFrame = true;
            break;
        case WaitKind::Realtime: s.until = t.realtime + amount; break;
        default: s.until = 0; break;
    }
}

namespace {
void LogRoutineError(RoutineState& s) {
    if (!s.error) return;
    try {
        std::rethrow_exception(s.error);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("routine failed: ") + e.what());
    } catch (...) {
        Debug::LogError("routine failed");
    }
    s.error = nullptr;
    // A body that throws has already reached its final suspend, but a WaitUntil condition that
    // throws has not, so this is where its routine is marked as ended.
    s.finished = true;
}
}  // namespace

void StartRoutineBody(RoutineState& s) {
    if (s.started || s.finished || !s.handle) return;
    s.started = true;
    // While busy is set, a stop request from inside the body just raises a flag; destroying the
    // coroutine frame while it runs would pull its locals from under it.
    s.busy = true;
    s.handle.resume();
    s.busy = false;
    LogRoutineError(s);
}
}  // namespace detail

namespace {
std::vector<std::function<void()>>& StartHooks() {
    // Built on first use, so a hook may be added during static initialisation in whatever order
    // that happens. The list is not emptied, and its hooks run again for every later runtime.
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

void Runtime::AddStartHook(std::function<void()> hook) { StartHooks().push_back(std::move(hook)); }

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
    assert(!g_current && "only one runtime at a time");
    // Every declaration has run by now (they register before main); a broken one stops here.
    static const bool declarationsChecked = (TypeInfo::VerifyDeclarations(), true);
    (void)declarationsChecked;
    // Set before the start hooks run, so that they can reach this runtime through Current().
    g_current = this;
    detail::timeState() = detail::TimeState{};
    detail::timeState().headless = options_.headless;
    if (options_.seed) Random::InitState(*options_.seed);
    wallStart_ = wallLast_ = std::chrono::steady_clock::now();
    for (auto& hook : StartHooks()) hook();
}

Runtime::~Runtime() {
    // Scenes go first (their objects' OnDisable/OnDestroy may still use systems), then the
    // systems in reverse order of creation, then every class-wide state.
    // By index and through handles: hooks may add scenes (and objects) or destroy roots.
    for (size_t i = 0; i < scenes_.size(); ++i) {
        std::vector<Ref<GameObject>> roots;
        for (GameObject* root : scenes_[i]->GetRootGameObjects()) roots.emplace_back(root);
        scenes_[i]->PrepareTeardown();
        for (auto& root : roots)
            if (root) DestroyNow(root.get());
    }
    RunDestroyQueue();
    routines_.clear();
    scenes_.clear();
    // These point into scenes_, whose contents have just been freed.
    activeScene_ = nullptr;
    dontDestroyScene_ = nullptr;
    templateScene_ = nullptr;
    templateHolder_ = nullptr;
    while (!systems_.empty()) systems_.pop_back();
    ClassState::ResetAll();
    // Cleared after the scenes, systems and class-wide resets, which can still find the runtime
    // through Current() while they run.
    g_current = nullptr;
    detail::timeState() = detail::TimeState{};
}

Runtime& Runtime::Current() {
    assert(g_current && "no runtime");
    return *g_current;
}

bool Runtime::Exists() { return g_current != nullptr; }

void Runtime::AddSystem(std::unique_ptr<RuntimeSystem> system) {
    systems_.push_back(std::move(system));
    SortSystems();
}

// Systems may be added while a phase runs (created on first use): a phase works on the list as
// it was when it began, and the newcomer takes part from the next phase on.
std::vector<RuntimeSystem*> Runtime::SystemsSnapshot() const {
    std::vector<RuntimeSystem*> out;
    out.reserve(systems_.size());
    for (auto& s : systems_) out.push_back(s.get());
    return out;
}

void Runtime::SortSystems() {
    // The sort is stable: systems with equal order() keep the order in which they were added.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

void Runtime::GuardedCall(const Component* c, const char* hook, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogError(std::string(hook) + " of " + (c ? c->type().name() + " on '" + c->name() + "'" : "?") +
                        " threw: " + e.what());
    } catch (...) {
        Debug::LogError(std::string(hook) + " of " + (c ? c->type().name() + " on '" + c->name() + "'" : "?") +
                        " threw");
    }
}

// ---------------------------------------------------------------------------------------------
// Activation

void Runtime::ActivateComponent(Component* c) {
    Ref<Component> ref(c);
    GameObject* go = c->gameObject();
    if (!c->awoken_) {
        c->awoken_ = true;
        go->awoken_ = true;
        GuardedCall(c, "Awake", [&] { c->Awake(); });
        // The handle is tested first: if Awake destroyed the component, its object may be gone too
        // and go must not be read.
        if (!ref || !go->activeInHierarchy_) return;
    }
    if (!c->enabledSelf() || c->enabledCalled_) return;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        OnBehaviourEnabled(b);
    } else {
        c->enabledCalled_ = true;
        GuardedCall(c, "OnEnable", [&] { c->OnEnable(); });
    }
}

void Runtime::RefreshComponentEnabled(Component* c) {
    GameObject* go = c->gameObject();
    // On an inactive object the flag has no effect yet; ActivateHierarchy looks at it when the
    // object becomes active.
    if (!go || !go->activeInHierarchy_) return;
    if (c->enabledSelf()) {
        ActivateComponent(c);
    } else if (c->enabledCalled_) {
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
            OnBehaviourDisabled(b);
        } else {
            c->enabledCalled_ = false;
            GuardedCall(c, "OnDisable", [&] { c->OnDisable(); });
        }
    }
}

void Runtime::ActivateHierarchy(GameObject* root) {
    // First the flags of the whole subtree, so hooks see the final state; then the hooks.
    std::vector<Ref<GameObject>> changed;
    auto mark = [&](auto& self, GameObject* o) -> void {
        // An object whose own flag is off ends the descent, so what lies below it stays inactive
        // whatever its own flags say.
        if (o->activeInHierarchy_ || !o->activeSelf_) return;
        o->activeInHierarchy_ = true;
        changed.emplace_back(o);
        for (auto& child : o->children_) self(self, child.get());
    };
    bool parentActive = root->parent_ ? root->parent_->activeInHierarchy_ : root->scene_ != nullptr;
    if (!parentActive) return;
    mark(mark, root);
    // mark records an object before its children, so the hooks of a parent run before those of its
    // descendants.
    for (auto& ref : changed) {
        GameObject* o = ref.get();
        if (!o) continue;
        std::vector<Ref<Component>> comps;
        comps.reserve(o->components_.size());
        // Hooks may add or remove components, which would invalidate a walk over components_
        // itself. A component added meanwhile is not in this copy.
        for (auto& c : o->components_) comps.emplace_back(c.get());
        for (auto& cref : comps) {
            // A hook may have destroyed the object itself, or deactivated it.
            if (!ref || !o->activeInHierarchy_) break;
            if (Component* c = cref.get(); c && c->gameObject() == o) ActivateComponent(c);
        }
    }
}

void Runtime::DeactivateHierarchy(GameObject* root) {
    std::vector<Ref<GameObject>> changed;
    auto mark = [&](auto& self, GameObject* o) -> void {
        if (!o->activeInHierarchy_) return;
        bool parentActive = o->parent_ ? o->parent_->activeInHierarchy_ : o->scene_ != nullptr;
        // The root is cleared regardless of its flags. Its flag goes down before the children are
        // visited, so they find an inactive parent and follow.
        if (o->activeSelf_ && parentActive && o != root) return;
        o->activeInHierarchy_ = false;
        changed.emplace_back(o);
        for (auto& child : o->children_) self(self, child.get());
    };
    mark(mark, root);
    for (auto& ref : changed) {
        GameObject* o = ref.get();
        if (!o) continue;
        std::vector<Ref<Component>> comps;
        for (auto& c : o->components_) comps.emplace_back(c.get());
        for (auto& cref : comps) {
            Component* c = cref.get();
            if (!c || !c->enabledCalled_) continue;
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                OnBehaviourDisabled(b);
            } else {
                c->enabledCalled_ = false;
                GuardedCall(c, "OnDisable", [&] { c->OnDisable(); });
            }
        }
        // Also covers behaviours that were already disabled. Disabling a behaviour by itself does
        // not stop its routines, so they may still be running here.
        for (auto& cref : comps)
            if (auto* b = dynamic_cast<Behaviour*>(cref.get())) StopRoutinesOf(b);
    }
}

void Runtime::OnBehaviourEnabled(Behaviour* b) {
    if (b->enabledCalled_) return;
    b->enabledCalled_ = true;
    const std::uint32_t hooks = b->type().hooks();
    for (int l = 0; l < 3; ++l) {
        // The slot remembers the behaviour's place in the list, which lets OnBehaviourDisabled
        // blank it without a search.
        if ((hooks & kListHook[l]) && b->listSlot_[l] < 0) {
            b->listSlot_[l] = static_cast<int>(lists_[l].size());
            lists_[l].push_back(b);
        }
    }
    // pendingStart_ stops a second entry when the behaviour is disabled and enabled again before
    // the next start phase.
    if (!b->started_ && !b->pendingStart_) {
        b->pendingStart_ = true;
        pendingStart_.emplace_back(b);
    }
    // Kept last: the hook may destroy b, and nothing here touches it afterwards.
    GuardedCall(b, "OnEnable", [&] { b->OnEnable(); });
}

void Runtime::OnBehaviourDisabled(Behaviour* b) {
    if (!b->enabledCalled_) return;
    b->enabledCalled_ = false;
    for (int l = 0; l < 3; ++l) {
        if (b->listSlot_[l] >= 0) {
            // Blanked instead of erased, because RunList may be walking this list by index and an
            // erase would make it skip a behaviour.
            lists_[l][static_cast<size_t>(b->listSlot_[l])] = nullptr;
            b->listSlot_[l] = -1;
            listsDirty_[l] = true;
        }
    }
    GuardedCall(b, "OnDisable", [&] { b->OnDisable(); });
}

// Closes the gaps left by disabled behaviours and keeps the order: [A, null, B] becomes [A, B],
// and B's slot changes from 2 to 1. While a pass is running this does nothing, since moving
// entries would upset its index.
void Runtime::CompactLists() {
    if (iterating_ > 0) return;
    for (int l = 0; l < 3; ++l) {
        if (!listsDirty_[l]) continue;
        auto& list = lists_[l];
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            if (!list[r]) continue;
            list[r]->listSlot_[l] = static_cast<int>(w);
            list[w++] = list[r];
        }
        list.resize(w);
        listsDirty_[l] = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Frame

void Runtime::AdvanceTime(double realDelta) {
    auto& t = detail::timeState();
    if (realDelta < 0) realDelta = 0;
    t.frameCount++;
    t.realtime += realDelta;
    t.unscaledDeltaTime = realDelta;
    t.unscaledTime += realDelta;
    // The cap applies after scaling and to game time alone. With a timeScale of 2 and a maximum of
    // 0.3, a real delta of 0.1 gives 0.2, while 0.5 would give 1.0 and is cut to 0.3; realtime and
    // unscaledTime still advance by the full 0.5.
    double scaled = std::min(static_cast<double>(t.timeScale) * realDelta, t.maximumDeltaTime);
    t.deltaTime = scaled;
    t.time += scaled;
}

void Runtime::Frame(std::optional<double> realDelta) {
    double delta;
    if (options_.virtualClock) {
        // The passed delta counts with the virtual clock alone; the real clock measures the time
        // since the previous frame, or since construction for the first one.
        delta = realDelta.value_or(options_.frameInterval);
    } else {
        auto now = std::chrono::steady_clock::now();
        delta = std::chrono::duration<double>(now - wallLast_).count();
        wallLast_ = now;
    }
    AdvanceTime(delta);
    auto& t = detail::timeState();

    for (RuntimeSystem* s : SystemsSnapshot()) s->OnFrameStart();
    RunSceneOperations();
    // RunList skips behaviours that have not started, so those just created by scene operations
    // need their Start here to take part in this frame's fixed steps.
    RunStartPhase();

    // Fixed steps until the physics clock has caught up with game time. The tolerance keeps a
    // step whose end lands on the frame's time within float rounding.
    int maxSteps = static_cast<int>(t.maximumDeltaTime / t.fixedDeltaTime) + 1;
    // The bound comes from the longest game-time delta: a maximum of 0.1 with steps of 0.03 allows
    // 3 + 1 = 4 steps.
    for (int step = 0; step < maxSteps; ++step) {
        double fdt = t.fixedDeltaTime;
        // With steps of 0.02, fixedTime at 0.04 and time at 0.10, steps end at 0.06, 0.08 and
        // 0.10. The third may come out a hair above 0.10, which the slack of 0.000002 lets
        // through.
        if (t.fixedTime + fdt > t.time + fdt * 1e-4) break;
        t.fixedTime += fdt;
        // The real time that a step stands for: 0.02 at a timeScale of 0.5 is 0.04. A scale of
        // zero would divide by zero.
        t.fixedUnscaledTime += t.timeScale > 0 ? fdt / t.timeScale : 0;
        t.inFixedStep = true;
        RunList(kFixedList);
        for (RuntimeSystem* s : SystemsSnapshot()) s->OnPhysicsStep(static_cast<float>(fdt));
        RunRoutines(detail::WaitKind::FixedUpdate);
        t.inFixedStep = false;
    }
    if (t.fixedTime + t.fixedDeltaTime <= t.time - t.fixedDeltaTime * 1e-4) {
        // More than maximumDeltaTime behind: drop the backlog rather than spiral.
        t.fixedTime = t.time - std::fmod(t.time - t.fixedTime, t.fixedDeltaTime);
    }

    // A second start phase, for behaviours enabled during the fixed steps, so that they get their
    // Start before this frame's Update.
    RunStartPhase();
    RunList(kUpdateList);
    RunRoutines(detail::WaitKind::Frame);
    for (RuntimeSystem* s : SystemsSnapshot()) s->OnAnimate();
    RunList(kLateList);
    // Comes before OnRender, so systems do not draw what was destroyed this frame. A Destroy
    // called after this point waits for the next frame's pass.
    RunDestroyQueue();
    for (RuntimeSystem* s : SystemsSnapshot()) s->OnRender();
    RunRoutines(detail::WaitKind::EndOfFrame);
    for (RuntimeSystem* s : SystemsSnapshot()) s->OnEndFrame();
    CompactLists();
}

void Runtime::Frames(int count) {
    for (int i = 0; i < count && !Application::isQuitting(); ++i) Frame();
}

void Runtime::RunFor(double seconds) {
    auto& t = detail::timeState();
    // The small margin absorbs rounding. Ten frames of 0.1 add up to slightly less than 1.0 in
    // doubles, and without it a run of one second would take an eleventh frame.
    double end = t.realtime + seconds - 1e-9;
    while (t.realtime < end && !Application::isQuitting()) Frame();
}

void Runtime::RunStartPhase() {
    // Behaviours enabled during a Start get theirs in the same phase.
    while (!pendingStart_.empty()) {
        auto batch = std::move(pendingStart_);
        pendingStart_.clear();
        for (auto& ref : batch) {
            Behaviour* b = ref.get();
            if (!b) continue;
            // Cleared before the checks below, so that a behaviour found disabled here can be
            // queued again by OnBehaviourEnabled.
            b->pendingStart_ = false;
            if (b->started_) continue;
            if (!b->enabledCalled_) continue;  // queued again when next enabled
            b->started_ = true;
            GuardedCall(b, "Start", [&] { b->Start(); });
        }
    }
}

void Runtime::RunList(int l) {
    ++iterating_;
    auto& list = lists_[l];
    // The length is fixed at the start: behaviours enabled during the pass are appended beyond n
    // and wait for the next one. Access is by index because that append may move the vector's
    // storage.
    const size_t n = list.size();
    static const char* const kHookName[3] = {"FixedUpdate", "Update", "LateUpdate"};
    // One try block around the whole pass (not one per call): a hook that throws is logged and
    // the pass goes on with the next behaviour.
    size_t i = 0;
    while (i < n) {
        Behaviour* current = nullptr;
        try {
            for (; i < n; ++i) {
                Behaviour* b = list[i];
                if (!b || !b->started_) continue;
                current = b;
                if (l == kFixedList)
                    b->FixedUpdate();
                else if (l == kUpdateList)
                    b->Update();
                else
                    b->LateUpdate();
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // Thrown again inside GuardedCall so that the logging is the same as for other hooks.
            GuardedCall(current, kHookName[l], [&] { std::rethrow_exception(error); });
            // i still stands at the behaviour that threw; without this step the loop would call it
            // again for ever.
            ++i;
        }
    }
    --iterating_;
    CompactLists();
}

// ---------------------------------------------------------------------------------------------
// Routines

Coroutine Runtime::AdoptRoutine(Behaviour* owner, std::shared_ptr<detail::RoutineState> state) {
    state->owner = Ref<Behaviour>(owner);
    Coroutine handle{std::weak_ptr<detail::RoutineState>(state)};
    // Listed before the body runs, so that StopRoutinesOf finds it if the body deactivates its own
    // object.
    routines_.push_back(state);
    // The body runs now up to its first wait; if it ends there, the next pass drops it.
    detail::StartRoutineBody(*state);
    return handle;
}

void Runtime::StopRoutine(const Coroutine& c) {
    auto s = c.state_.lock();
    if (!s) return;
    s->stopRequested = true;
    // Erasing may free the coroutine frame and shifts the list. If the routine is running or
    // RunRoutines is walking the list, the flag alone is set and a pass removes the routine at its
    // end.
    if (!s->busy && resumingRoutines_ == 0) {
        std::erase(routines_, s);
    }
}

void Runtime::StopRoutinesOf(const Behaviour* owner) {
    for (auto& s : routines_) {
        if (s && s->owner.get() == owner) s->stopRequested = true;
    }
    if (resumingRoutines_ > 0) return;
    std::erase_if(routines_, [](const auto& s) { return s->stopRequested && !s->busy; });
}

void Runtime::Resume(detail::RoutineState& s) {
    // If the body waits again, SetWait overwrites this. None is not ready in any phase, so a wait
    // that is over cannot resume the routine twice.
    s.wait = detail::WaitKind::None;
    s.busy = true;
    s.handle.resume();
    s.busy = false;
    detail::LogRoutineError(s);
}

// Resumes `s` if its wait is over in this phase; returns true when it has finished.
bool Runtime::ProcessRoutine(detail::RoutineState& s, detail::WaitKind phase) {
    using detail::WaitKind;
    const auto& t = detail::timeState();
    if (s.finished) return true;
    bool ready = false;
    switch (s.wait) {
        case WaitKind::Child:
            if (s.child && !s.child->finished) {
                s.busy = true;
                // The child is not in routines_ through this wait, so the parent drives it, to
                // whatever depth they nest. When the child ends here, the parent resumes in the
                // same pass.
                ProcessRoutine(*s.child, phase);
                s.busy = false;
            }
            ready = !s.child || s.child->finished;
            break;
        // A wait that begins in Update of frame 10 meets the routine pass of that same frame; the
        // frame test holds it until frame 11.
        case WaitKind::Frame: ready = phase == WaitKind::Frame && t.frameCount > s.waitFrame; break;
        case WaitKind::Seconds:
            if (s.secondsFromNextFrame && t.frameCount > s.waitFrame) {
                // Turns the length into a deadline once a later frame's time is known. A wait of
                // 0.5 begun in frame 10, with frame 11 at time 2.1, is over on the first frame at
                // 2.6 or later.
                s.until += t.time;
                s.secondsFromNextFrame = false;
            }
            ready = phase == WaitKind::Frame && t.frameCount > s.waitFrame && t.time >= s.until - 1e-9;
            break;
        case WaitKind::Realtime:
            ready = phase == WaitKind::Frame && t.frameCount > s.waitFrame && t.realtime >= s.until - 1e-9;
            break;
        case WaitKind::Until:
            if (phase == WaitKind::Frame && t.frameCount > s.waitFrame) {
                // The condition is user code and may stop this very routine; busy keeps the state
                // alive until it returns, and the stopRequested test below then prevents the
                // resume.
                s.busy = true;
                try {
                    ready = !s.predicate || s.predicate();
                } catch (...) {
                    // A condition that throws ends its routine, like a body that throws.
                    s.error = std::current_exception();
                    detail::LogRoutineError(s);
                }
                s.busy = false;
            }
            break;
        // Needs no frame test: a wait begun in Update ends this frame, and one begun during the
        // end-of-frame pass is not looked at again until the next.
        case WaitKind::EndOfFrame: ready = phase == WaitKind::EndOfFrame; break;
        case WaitKind::FixedUpdate: ready = phase == WaitKind::FixedUpdate; break;
        case WaitKind::None: ready = false; break;
    }
    if (ready && !s.stopRequested) Resume(s);
    return s.finished;
}

void Runtime::RunRoutines(detail::WaitKind phase) {
    const size_t n = routines_.size();
    ++resumingRoutines_;
    for (size_t i = 0; i < n; ++i) {
        // A resumed routine may start others and so move the vector's storage; the copied pointer
        // keeps this state valid meanwhile. Newcomers lie beyond n and are left for a later pass.
        std::shared_ptr<detail::RoutineState> s = routines_[i];
        if (s->stopRequested || s->finished) continue;
        if (!s->owner) {
            s->stopRequested = true;
            continue;
        }
        s->busy = true;
        ProcessRoutine(*s, phase);
        s->busy = false;
    }
    --resumingRoutines_;
    std::erase_if(routines_, [](const auto& s) { return s->finished || (s->stopRequested && !s->busy); });
}

// ---------------------------------------------------------------------------------------------
// Destruction

void Runtime::QueueDestroy(Object* object, double delay) {
    // A repeated immediate request is dropped. A delayed one does not set the flag, so the object
    // can still be destroyed sooner; the delayed entry then finds an empty handle.
    if (object->destroyRequested_ && delay <= 0) return;
    if (delay <= 0) object->destroyRequested_ = true;
    destroyQueue_.push_back({Ref<Object>(object), detail::timeState().time + std::max(0.0, delay)});
}

void Runtime::RunDestroyQueue() {
    const double now = detail::timeState().time;
    // Destroying may queue more (OnDestroy calling Destroy): those run in the same pass.
    for (size_t i = 0; i < destroyQueue_.size(); ++i) {
        if (destroyQueue_[i].due > now + 1e-9) continue;
        Ref<Object> target = destroyQueue_[i].target;
        // Marks the entry as handled for the erase below. The handle is copied out first because
        // DestroyNow may add to the queue and move its storage.
        destroyQueue_[i].target = nullptr;
        if (target) DestroyNow(target.get());
    }
    // Delayed entries whose object has died in some other way have empty handles too and leave the
    // queue here.
    std::erase_if(destroyQueue_, [](const PendingDestroy& p) { return !p.target; });
}

// Runs the closing hooks first and frees the memory last, re-checking the handle after hooks that
// may have removed the object. Objects take their subtree with them, components leave their
// object, and scenes are passed to SceneManager.
void Runtime::DestroyNow(Object* object) {
    if (!object) return;
    // A hook of a destruction under way (OnDisable, OnDestroy) asking again for the object, its
    // object or a descendant: that goes with the running destruction, hooks and all.
    if (object->destroying_) {
        Debug::LogWarning("'" + object->name() + "' is being destroyed already: it is not destroyed again");
        return;
    }
    {
        const GameObject* owner = dynamic_cast<const GameObject*>(object);
        if (!owner) {
            if (auto* c = dynamic_cast<const Component*>(object)) owner = c->gameObject();
        }
        // Starts at the object itself, or at a component's object, and climbs: an ancestor being
        // destroyed takes this one with it.
        for (; owner; owner = owner->parent_)
            if (owner->destroying_) return;
    }
    object->destroyRequested_ = true;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        go->destroying_ = true;
        Ref<GameObject> ref(go);
        if (go->activeInHierarchy_) {
            // Disabling the subtree from here down, as deactivation would.
            bool savedSelf = go->activeSelf_;
            go->activeSelf_ = false;
            DeactivateHierarchy(go);
            if (!ref) return;
            // The flag was lowered just to drive the deactivation; OnDestroy hooks see the value
            // the object had.
            go->activeSelf_ = savedSelf;
        }
        std::vector<Ref<Component>> awake;
        auto collect = [&](auto& self, GameObject* o) -> void {
            // A descendant whose own destruction is under way (this one was asked for from its
            // hooks) runs its hooks there, once.
            if (o != go && o->destroying_) return;
            o->destroyRequested_ = true;
            for (auto& c : o->components_) {
                c->destroyRequested_ = true;
                // OnDestroy is paired with Awake: a component that was never awoken gets neither.
                if (c->awoken_) awake.emplace_back(c.get());
            }
            for (auto& child : o->children_) self(self, child.get());
        };
        collect(collect, go);
        for (auto& cref : awake)
            if (Component* c = cref.get()) GuardedCall(c, "OnDestroy", [c] { c->OnDestroy(); });
        if (!ref) return;
        std::unique_ptr<GameObject> owned;
        auto& siblings = go->parent_ ? go->parent_->children_ : go->scene_->roots_;
        // From the back: what goes in bulk (a scene torn down, a failed load) goes last first.
        for (auto it = siblings.end(); it != siblings.begin();) {
            if ((--it)->get() == go) {
                // Moved out before the erase, so the object's destructor runs when the sibling
                // list no longer holds it.
                owned = std::move(*it);
                siblings.erase(it);
                break;
            }
        }
        if (go->parent_) go->parent_->transform()->hasChanged = true;
        owned.reset();
        return;
    }
    if (auto* c = dynamic_cast<Component*>(object)) {
        GameObject* go = c->gameObject();
        if (!go) return;
        if (c == go->transform()) {
            Debug::LogError("Can't destroy Transform component of '" + go->name() +
                            "'. If you want to destroy the game object, please call 'Destroy' on the game "
                            "object instead.");
            // Refused, so the mark is taken back; left set, IsDestroyRequested would keep
            // reporting a destruction that is not coming.
            c->destroyRequested_ = false;
            return;
        }
        c->destroying_ = true;
        Ref<Component> ref(c);
        if (c->enabledCalled_) {
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                OnBehaviourDisabled(b);
            } else {
                c->enabledCalled_ = false;
                GuardedCall(c, "OnDisable", [c] { c->OnDisable(); });
            }
        }
        if (!ref) return;
        // Disabling leaves routines running, so a component destroyed by itself has to stop them
        // here.
        if (auto* b = dynamic_cast<Behaviour*>(c)) StopRoutinesOf(b);
        if (c->awoken_) GuardedCall(c, "OnDestroy", [c] { c->OnDestroy(); });
        if (!ref) return;
        // Searched after the hooks, since they may have changed the list and moved the component's
        // place in it.
        auto& comps = go->components_;
        for (auto it = comps.begin(); it != comps.end(); ++it) {
            if (it->get() == c) {
                auto owned = std::move(*it);
                comps.erase(it);
                break;
            }
        }
        return;
    }
    if (auto* scene = dynamic_cast<Scene*>(object)) {
        SceneManager::UnloadSceneAsync(scene);
    }
}

// ---------------------------------------------------------------------------------------------
// Scenes and application events

Scene* Runtime::dontDestroyScene() {
    if (!dontDestroyScene_) {
        // Scenes are held by unique_ptr, so the raw pointer kept below stays valid when the vector
        // grows.
        scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad"));
        dontDestroyScene_ = scenes_.back().get();
    }
    return dontDestroyScene_;
}

GameObject* Runtime::templateHolder() {
    if (!templateHolder_) {
        scenes_.push_back(std::make_unique<Scene>("Templates"));
        templateScene_ = scenes_.back().get();
        templateHolder_ = GameObject::CreateUnactivated("Templates", nullptr, templateScene_);
        // With its own flag off, ActivateHierarchy does not descend past the holder, so objects
        // kept under it are not awoken.
        templateHolder_->activeSelf_ = false;
    }
    return templateHolder_;
}

void Runtime::RunSceneOperations() {
    // Taken out first: an operation queued by one of these runs in the next frame, not in this
    // loop.
    auto ops = std::move(sceneOps_);
    sceneOps_.clear();
    for (auto& op : ops) op();
    for (size_t i = 0; i < frameSteps_.size(); ++i) {
        if (!frameSteps_[i]()) continue;  // true: the step is done
        // Finished steps are blanked and erased after the loop, so indexes hold while it runs.
        // Steps that return false stay and are called again next frame.
        frameSteps_[i] = nullptr;
    }
    std::erase_if(frameSteps_, [](const auto& f) { return !f; });
}

namespace {
template <class F>
void ForEachBehaviour(std::vector<std::unique_ptr<Scene>>& scenes, F&& f) {
    // Collected before the first call, because handlers may create or destroy objects and scenes;
    // those destroyed meanwhile are skipped through their handles.
    std::vector<Ref<Behaviour>> all;
    for (auto& s : scenes) {
        for (GameObject* root : s->GetRootGameObjects()) {
            for (Behaviour* b : root->GetComponentsInChildren<Behaviour>(false)) all.emplace_back(b);
        }
    }
    for (auto& ref : all)
        if (Behaviour* b = ref.get()) f(b);
}
}  // namespace

void Runtime::SendApplicationPause(bool paused) {
    ForEachBehaviour(scenes_, [&](Behaviour* b) {
        // Tested at the moment of the call, since an earlier handler may have disabled this
        // behaviour.
        if (b->isActiveAndEnabled()) GuardedCall(b, "OnApplicationPause", [&] { b->OnApplicationPause(paused); });
    });
}

void Runtime::SendApplicationFocus(bool focused) {
    ForEachBehaviour(scenes_, [&](Behaviour* b) {
        if (b->isActiveAndEnabled()) GuardedCall(b, "OnApplicationFocus", [&] { b->OnApplicationFocus(focused); });
    });
}

void Runtime::SendApplicationQuit() {
    if (quitSent_) return;
    // Set before the handlers run, so a handler that triggers quitting again does not start a
    // second round.
    quitSent_ = true;
    ForEachBehaviour(scenes_, [&](Behaviour* b) {
        if (b->isActiveAndEnabled()) GuardedCall(b, "OnApplicationQuit", [&] { b->OnApplicationQuit(); });
    });
}

}  // namespace engine
