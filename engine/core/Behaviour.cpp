/*
 * Turns enabling, coroutines and delayed calls into requests to the current Runtime. The enabled
 * flag is stored here, while the hooks that follow from it go through the Runtime. Delayed calls
 * are themselves coroutines, so Invoke obeys StartCoroutine's rules, and their handles are kept
 * for CancelInvoke.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    GameObject* go = gameObject();
    // The flag is already stored, so on an inactive object only the value changes and no hook is
    // requested.
    if (!go || !go->activeInHierarchy() || !Runtime::Exists()) return;
    if (enabled) {
        // Through activation, so that a behaviour of an object whose activation is still under
        // way gets its Awake before this OnEnable.
        Runtime::Current().ActivateComponent(this);
    } else {
        Runtime::Current().OnBehaviourDisabled(this);
    }
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject() && gameObject()->activeInHierarchy() && !IsDestroyRequested();
}

Coroutine Behaviour::StartCoroutine(Routine routine) {
    if (!routine.state_) return {};
    if (!gameObject() || !gameObject()->activeInHierarchy()) {
        Debug::LogError("Coroutine couldn't be started because the game object '" + name() + "' is inactive!");
        return {};
    }
    // A Routine can be started once; a second attempt gets an empty handle.
    if (routine.state_->started || routine.state_->finished) return {};
    return Runtime::Current().AdoptRoutine(this, std::move(routine.state_));
}

void Behaviour::StopCoroutine(const Coroutine& routine) {
    if (Runtime::Exists()) Runtime::Current().StopRoutine(routine);
}

void Behaviour::StopAllCoroutines() {
    if (Runtime::Exists()) Runtime::Current().StopRoutinesOf(this);
}

namespace {
// Takes the name as an owned string because the coroutine outlives the caller's string_view. With
// a request at 10.0 and a delay of 0.5, due is 10.5, and the 1e-9 absorbs rounding in the
// comparison.
Routine InvokeLater(Behaviour* self, std::string method, double due) {
    // Due `delay` game seconds after the request (a routine's WaitForSeconds would count from
    // the end of the frame instead).
    co_await WaitUntil([due] { return Time::timeAsDouble() >= due - 1e-9; });
    const MethodInfo* m = self->type().FindMethod(method);
    if (m) m->invoke(*self, {});
}
}  // namespace

void Behaviour::Invoke(std::string_view method, float delay) {
    if (!type().FindMethod(method)) {
        Debug::LogError("Trying to Invoke method: " + type().name() + "." + std::string(method) +
                        " couldn't be called.");
        return;
    }
    // Drops handles of finished calls, so repeated Invokes do not grow the list without end.
    std::erase_if(invokes_, [](const Coroutine& c) { return !c.isRunning(); });
    invokes_.push_back(StartCoroutine(InvokeLater(this, std::string(method), Time::timeAsDouble() + delay)));
}

void Behaviour::CancelInvoke() {
    for (auto& c : invokes_) StopCoroutine(c);
    invokes_.clear();
}

}  // namespace engine
