#pragma once
// Handing work between threads.
// - ExecuteOnMainThread runs a callback at once on the main thread, or queues it from any other
//   thread for the next dispatch; the SDK's routine host dispatches once per frame. The queue is
//   a lock-free list: appends are a compare-and-swap, a dispatch takes the whole list at once,
//   so nothing queued during a dispatch is lost.
// - RunMethodInThread runs a named method on a new thread, logs how it ended and calls back on
//   that thread, whatever the outcome (a missing method included, with an empty result).
//   Worker threads keep the process alive: they are joined when it exits.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/ClassState.h"

namespace Lumenor::Utility {

// Thrown inside a worker's method to abort it ("Aborted").
class ThreadAbortException : public std::runtime_error {
public:
    ThreadAbortException() : std::runtime_error("Thread was being aborted.") {}
};
// Thrown by an awaited task that was cancelled.
class TaskCanceledException : public std::runtime_error {
public:
    TaskCanceledException() : std::runtime_error("A task was canceled.") {}
};

// A method for a worker thread: its name (the thread's name and the log's tag) and body.
struct ThreadMethod {
    std::string name;
    std::function<void()> method;
    ThreadMethod() = default;
    ThreadMethod(std::nullptr_t) {}
    template <class F>
    ThreadMethod(std::string n, F&& f) : name(std::move(n)), method(std::forward<F>(f)) {}
};
// A method whose work is an awaitable task.
struct AsyncThreadMethod {
    std::string name;
    std::function<std::future<void>()> method;
    AsyncThreadMethod() = default;
    AsyncThreadMethod(std::nullptr_t) {}
    template <class F>
    AsyncThreadMethod(std::string n, F&& f) : name(std::move(n)), method(std::forward<F>(f)) {}
};

class WorkerThread {
public:
    const std::string& Name() const { return name_; }
    bool IsAlive() const { return alive_.load(); }
    // Waits for the thread to end (never call it from the thread itself).
    void Join();

private:
    friend class ThreadUtility;
    std::string name_;
    std::thread thread_;
    std::atomic<bool> alive_{true};
    std::mutex joinMutex_;
};

class ThreadUtility {
public:
    static void SetMainThreadId();
    static bool IsMainThread();
    // The calling thread's small id (1, 2, ... in order of first use).
    static std::int32_t CurrentThreadId();
    static std::int32_t mainThreadId() { return mainThreadId_.load(); }
    static bool wasDispatched() { return wasDispatched_.load(); }

    static void ExecuteOnMainThread(std::function<void()> callback);
    // Runs everything queued, in the order it was queued. A callback that throws is logged and
    // the rest of the batch still runs.
    static void InvokeAwaitingCallbacks();

    static std::shared_ptr<WorkerThread> RunMethodInThread(ThreadMethod targetMethod,
                                                           std::function<void()> callback = {});
    static std::shared_ptr<WorkerThread> RunMethodInThreadAsync(AsyncThreadMethod targetMethod,
                                                                std::function<void()> callback = {});

    // A plain background job (no logging), joined at exit like the workers.
    static void RunInBackground(std::function<void()> job);

private:
    static std::shared_ptr<WorkerThread> Start(std::string name, std::function<void()> body);
    static inline std::atomic<std::int32_t> mainThreadId_{0};
    static inline std::atomic<bool> wasDispatched_{false};
    static engine::ClassState resetStatics;
};

}  // namespace Lumenor::Utility
