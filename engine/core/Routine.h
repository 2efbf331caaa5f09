#pragma once
// Routines: C++20 coroutines owned by a Behaviour, resumed by the runtime at the frame point
// their wait asks for. A routine function returns engine::Routine and waits with co_await:
//
//   engine::Routine Blink() {
//       co_await engine::WaitForSeconds(0.5f);     // game seconds (scaled)
//       co_await engine::WaitForSecondsRealtime(1); // real seconds
//       co_await engine::NextFrame();               // after Update of the next frame
//       co_await engine::WaitForEndOfFrame();       // after rendering of this frame
//       co_await engine::WaitForFixedUpdate();      // after the next physics step
//       co_await engine::WaitUntil([&] { return ready; });
//       co_await OtherRoutine();                    // runs it, resumes when it ends
//   }
//   StartCoroutine(Blink());
//
// Routines stop when their object is deactivated or destroyed, or when stopped explicitly.
// Member-function routines are safe (the object outlives them); a lambda routine must not
// capture anything by reference that may die before it.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

#include "engine/core/Ref.h"

namespace engine {

class Behaviour;
class Routine;

namespace detail {
enum class WaitKind { None, Frame, Seconds, Realtime, EndOfFrame, FixedUpdate, Until, Child };

struct RoutineState {
    std::coroutine_handle<> handle;
    WaitKind wait = WaitKind::None;
    int waitFrame = 0;
    double until = 0;
    std::function<bool()> predicate;  // Until: resume when true
    RoutineState* child = nullptr;    // Child: the routine this one waits for
    std::exception_ptr error;
    Ref<Behaviour> owner;
    bool started = false;
    bool secondsFromNextFrame = false;  // Seconds: `until` still holds the length of the wait
    bool finished = false;
    bool stopRequested = false;
    bool busy = false;  // being resumed: destruction waits until it suspends
    ~RoutineState() {
        if (handle) handle.destroy();
    }
};
// Records the wait of the routine that is suspending.
void SetWait(RoutineState& s, WaitKind kind, double amount);
// Runs the body of a routine that has not run yet up to its first wait (or its end); what it
// throws is logged and ends it.
void StartRoutineBody(RoutineState& s);
}  // namespace detail

// The return type of routine functions.
class Routine {
public:
    struct promise_type {
        // The state owns the coroutine frame (and so this promise): the promise only points
        // back at it, or neither would ever be freed.
        detail::RoutineState* state = nullptr;
        Routine get_return_object() {
            auto owned = std::make_shared<detail::RoutineState>();
            owned->handle = std::coroutine_handle<promise_type>::from_promise(*this);
            state = owned.get();
            return Routine(std::move(owned));
        }
        // The body waits to be started (StartCoroutine, or being waited on by another routine):
        // a routine that is made but never started, or refused, never runs.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            state->finished = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { state->error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&&) = default;
    Routine& operator=(Routine&&) = default;

    bool finished() const { return !state_ || state_->finished; }

    // Waiting on a routine runs it as part of this one and resumes when it has ended; one
    // that ends without waiting lets this one go on at once.
    bool await_ready() const noexcept { return finished(); }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
        detail::StartRoutineBody(*state_);
        if (state_->finished) return false;
        auto& self = *h.promise().state;
        detail::SetWait(self, detail::WaitKind::Child, 0);
        self.child = state_.get();
        return true;
    }
    void await_resume() const noexcept {}

private:
    friend class Behaviour;
    explicit Routine(std::shared_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::RoutineState> state_;
};

// Handle of a started routine (for StopCoroutine and for waiting on it).
class Coroutine {
public:
    Coroutine() = default;
    bool isRunning() const {
        auto s = state_.lock();
        return s && !s->finished && !s->stopRequested;
    }
    explicit operator bool() const { return !state_.expired(); }

private:
    friend class Behaviour;
    friend class Runtime;
    explicit Coroutine(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    std::weak_ptr<detail::RoutineState> state_;
};

namespace detail {
template <WaitKind K>
struct SimpleWait {
    double amount = 0;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const {
        SetWait(*h.promise().state, K, amount);
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes after Update of the next frame.
struct NextFrame : detail::SimpleWait<detail::WaitKind::Frame> {};
// Resumes on the first frame on which `seconds` of game time have passed since the end of this
// frame (the game time of the next frame).
struct WaitForSeconds : detail::SimpleWait<detail::WaitKind::Seconds> {
    explicit WaitForSeconds(double seconds) { amount = seconds; }
};
// Resumes on the first frame on which `seconds` of real time have passed.
struct WaitForSecondsRealtime : detail::SimpleWait<detail::WaitKind::Realtime> {
    explicit WaitForSecondsRealtime(double seconds) { amount = seconds; }
};
// Resumes at the end of this frame, after rendering.
struct WaitForEndOfFrame : detail::SimpleWait<detail::WaitKind::EndOfFrame> {};
// Resumes after the next physics step.
struct WaitForFixedUpdate : detail::SimpleWait<detail::WaitKind::FixedUpdate> {};

// Resumes after Update of the first later frame on which the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto& s = *h.promise().state;
        SetWait(s, detail::WaitKind::Until, 0);
        s.predicate = std::move(condition);
    }
    void await_resume() const noexcept {}
};
struct WaitWhile : WaitUntil {
    explicit WaitWhile(std::function<bool()> c) : WaitUntil([c = std::move(c)] { return !c(); }) {}
};

// Waiting on a started routine resumes once it has ended or was stopped.
inline WaitUntil operator co_await(const Coroutine& running) {
    return WaitUntil([running] { return !running.isRunning(); });
}

}  // namespace engine
