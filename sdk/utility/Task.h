#pragma once
// Asynchronous results of the SDK services: a Task<T> completes once, with a value or with an
// error, and can be waited on by callbacks (ContinueWith) or by coroutines that return a Task
// themselves (co_await). Everything happens on the thread that completes the task, which in
// the SDK is the main thread; nothing here locks.
//
//   Utility::Task<int> Twice(Utility::Task<int> t) { co_return 2 * co_await t; }
//   Utility::TaskCompletionSource<int> source;
//   auto doubled = Twice(source.GetTask());   // runs up to its first wait
//   source.SetResult(21);                     // resumes it here; doubled.Result() == 42
//
// A coroutine starts at once and runs until it waits on an unfinished task; what it throws
// faults its own task. Ownership runs one way only, from what will complete a task to what
// waits on it: a waiting coroutine is owned by the task it waits on, so when nothing can
// complete that task any more (its last holder let it go), the waiting coroutine is destroyed
// with it instead of leaking. Whoever must keep a wait alive holds the completion source; a
// coroutine awaits temporaries (or moved tasks), so that it never holds what it waits on.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Lumenor::Utility {

namespace detail {

// Owns a suspended coroutine frame until it is resumed (or destroys it if it never is).
class SuspendedFrame {
public:
    explicit SuspendedFrame(std::coroutine_handle<> h) : handle_(h) {}
    SuspendedFrame(const SuspendedFrame&) = delete;
    SuspendedFrame& operator=(const SuspendedFrame&) = delete;
    ~SuspendedFrame() {
        if (handle_) handle_.destroy();
    }
    void Resume() { std::exchange(handle_, {}).resume(); }

private:
    std::coroutine_handle<> handle_;
};

template <class T>
struct TaskState {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;
    std::vector<std::function<void()>> continuations;

    void Finish() {
        done = true;
        auto run = std::move(continuations);
        continuations.clear();
        for (auto& c : run) c();
    }
};

}  // namespace detail

template <class T>
class Task {
public:
    using Value = typename detail::TaskState<T>::Value;

    // An empty task (never completes); a default for fields.
    Task() = default;

    static Task FromResult(Value value) requires(!std::is_void_v<T>) {
        Task t(std::make_shared<detail::TaskState<T>>());
        t.state_->value = std::move(value);
        t.state_->done = true;
        return t;
    }
    static Task Completed() requires std::is_void_v<T> {
        Task t(std::make_shared<detail::TaskState<T>>());
        t.state_->value.emplace();
        t.state_->done = true;
        return t;
    }
    static Task FromException(std::exception_ptr error) {
        Task t(std::make_shared<detail::TaskState<T>>());
        t.state_->error = std::move(error);
        t.state_->done = true;
        return t;
    }

    bool IsValid() const { return static_cast<bool>(state_); }
    bool IsCompleted() const { return state_ && state_->done; }
    bool IsFaulted() const { return IsCompleted() && state_->error; }
    std::exception_ptr Exception() const { return state_ ? state_->error : nullptr; }
    // The value of a completed task; rethrows its error. Calling it early is a programming
    // error (std::logic_error).
    const Value& Result() const {
        if (!IsCompleted()) throw std::logic_error("Task result read before the task completed");
        if (state_->error) std::rethrow_exception(state_->error);
        return *state_->value;
    }

    // Runs `f(task)` when the task completes (at once if it already has).
    void ContinueWith(std::function<void(const Task&)> f) const {
        if (!state_) return;
        if (state_->done) return f(*this);
        // The continuation holds the state weakly: a task is kept alive by its completer.
        std::weak_ptr<detail::TaskState<T>> weak = state_;
        state_->continuations.push_back([weak, f = std::move(f)] {
            if (auto s = weak.lock()) f(Task(std::move(s)));
        });
    }

    // co_await inside a coroutine returning a Task.
    struct Awaiter {
        std::shared_ptr<detail::TaskState<T>> state;
        bool await_ready() const noexcept { return !state || state->done; }
        void await_suspend(std::coroutine_handle<> h) {
            auto frame = std::make_shared<detail::SuspendedFrame>(h);
            // While suspended the frame owns nothing of the awaited task; the task owns the
            // frame. The state is handed back on completion.
            std::weak_ptr<detail::TaskState<T>> weak = state;
            state.reset();
            weak.lock()->continuations.push_back([this, weak, frame] {
                state = weak.lock();
                frame->Resume();
            });
        }
        Value await_resume() {
            if (!state) throw std::logic_error("awaited an empty task");
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (std::is_void_v<T>)
                return {};
            else
                return *state->value;
        }
    };
    // Awaiting a temporary hands its hold on the task to the wait (so a wait that never ends
    // holds nothing); awaiting a named task keeps that name's hold.
    Awaiter operator co_await() const& { return Awaiter{state_}; }
    Awaiter operator co_await() && { return Awaiter{std::move(state_)}; }

    struct promise_type;

private:
    template <class>
    friend class TaskCompletionSource;
    explicit Task(std::shared_ptr<detail::TaskState<T>> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {
template <class T>
struct PromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() {
        state->error = std::current_exception();
        state->Finish();
    }
};
template <class T>
struct PromiseReturn : PromiseBase<T> {
    void return_value(T value) {
        this->state->value = std::move(value);
        this->state->Finish();
    }
};
template <>
struct PromiseReturn<void> : PromiseBase<void> {
    void return_void() {
        state->value.emplace();
        state->Finish();
    }
};
}  // namespace detail

template <class T>
struct Task<T>::promise_type : detail::PromiseReturn<T> {
    Task get_return_object() { return Task(this->state); }
};

// The completing side of a task.
template <class T>
class TaskCompletionSource {
public:
    using Value = typename detail::TaskState<T>::Value;
    TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}

    Task<T> GetTask() const { return Task<T>(state_); }
    bool IsCompleted() const { return state_->done; }

    // False when the task had already completed (nothing changes then).
    bool TrySetResult(Value value) {
        if (state_->done) return false;
        state_->value = std::move(value);
        // Continuations may drop the last other holder of this source: keep the state alive.
        auto keep = state_;
        keep->Finish();
        return true;
    }
    bool TrySetResult() requires std::is_void_v<T> { return TrySetResult(std::monostate{}); }
    bool TrySetException(std::exception_ptr error) {
        if (state_->done) return false;
        state_->error = std::move(error);
        auto keep = state_;
        keep->Finish();
        return true;
    }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

}  // namespace Lumenor::Utility
