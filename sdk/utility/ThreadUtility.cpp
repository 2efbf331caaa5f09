/*
 * Moves work between threads: callbacks bound for the main thread, and workers that run a method
 * and report its outcome. A callback from another thread is pushed onto the list at g_head and
 * waits there until InvokeAwaitingCallbacks drains it. SetMainThreadId has to run on the main
 * thread first; until then no thread counts as main and callbacks are queued. A worker's method is
 * wrapped to yield a result text, run under RunGuarded by the body from NamedWorkerBody, and
 * launched by Start, which hands the worker to Workers for joining.
 */
#include "sdk/utility/ThreadUtility.h"

#include <pthread.h>

#include <exception>
#include <mutex>
#include <vector>

#include "sdk/utility/UtilityLog.h"
#include "sdk/utility/Type.h"

namespace Lumenor::Utility {
namespace {

// The queue for the main thread: a singly linked list pushed at its head.
struct Node {
    std::function<void()> callback;
    Node* next = nullptr;
};
std::atomic<Node*> g_head{nullptr};

// Starts at 1 because mainThreadId_ uses 0 for "not named yet", which must match no thread.
std::atomic<std::int32_t> g_nextThreadId{1};

// Drops the callbacks without running them. The caller must have detached the list from g_head
// first, so that no other thread can reach its nodes.
void FreeList(Node* n) {
    while (n) {
        Node* next = n->next;
        delete n;
        n = next;
    }
}

// Every thread started here, joined when the process exits.
class Workers {
public:
    static Workers& Get() {
        static Workers workers;
        return workers;
    }
    // Also clears out workers that have ended, so the list doesn't grow with each thread ever
    // started.
    void Add(std::shared_ptr<WorkerThread> w) {
        std::vector<std::shared_ptr<WorkerThread>> finished;
        {
            std::lock_guard lock(mutex_);
            for (auto it = list_.begin(); it != list_.end();) {
                if (!(*it)->IsAlive()) {
                    // Only collected under the lock; the joins come after it is released, so other
                    // callers of Add don't wait for them. The join is still needed although the
                    // body has ended, because destroying a joinable std::thread terminates the
                    // process.
                    finished.push_back(std::move(*it));
                    it = list_.erase(it);
                } else {
                    ++it;
                }
            }
            list_.push_back(std::move(w));
        }
        for (auto& f : finished) f->Join();
    }
    ~Workers() {
        std::vector<std::shared_ptr<WorkerThread>> all;
        {
            std::lock_guard lock(mutex_);
            all.swap(list_);
        }
        for (auto& w : all) w->Join();
    }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<WorkerThread>> list_;
};

// Uses the dynamic type, so a TaskCanceledException gives "Lumenor.Utility.TaskCanceledException:
// A task was canceled."
std::string Describe(const std::exception& e) {
    return detail::DottedCppName(typeid(e).name()) + ": " + e.what();
}

// Whether `e` holds a ThreadAbortException as its nested error.
bool HasNestedAbort(const std::exception& e) {
    // An exception made by std::throw_with_nested also derives from std::nested_exception, which
    // this cross-cast finds. Only one level is examined: an abort nested two deep answers false.
    const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
    if (!nested || !nested->nested_ptr()) return false;
    try {
        // An exception_ptr doesn't reveal its type, so the nested error is rethrown and sorted by
        // the handlers.
        std::rethrow_exception(nested->nested_ptr());
    } catch (const ThreadAbortException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Runs the worker's body and turns its end into the result text.
template <class Body>
std::string RunGuarded(const std::string& name, Body&& body) {
    // The handler for ThreadAbortException must stay ahead of the one for std::exception, its
    // base, or aborts would be reported as "Unexpected error".
    try {
        return body();
    } catch (const ThreadAbortException&) {
        Utility::LogError("Thread aborted while executing " + name);
        return "Aborted";
    } catch (const std::exception& e) {
        if (HasNestedAbort(e)) {
            Utility::LogError("Thread aborted with nested exception while executing " + name);
            return "Aborted with nested exception";
        }
        Utility::LogErrorFormat("Exception while executing thread:\n{0}", Describe(e));
        return "Unexpected error";
    } catch (...) {
        Utility::LogErrorFormat("Exception while executing thread:\n{0}", "unknown exception");
        return "Unexpected error";
    }
}

}  // namespace

engine::ClassState ThreadUtility::resetStatics{[] {
    // A new runtime starts with an empty queue and has to name its main thread again.
    FreeList(g_head.exchange(nullptr));
    wasDispatched_ = false;
    mainThreadId_ = 0;
}};

void WorkerThread::Join() {
    std::lock_guard lock(joinMutex_);
    // joinable() turns false after the first join, so the holder of the worker and Workers can
    // both call this. The id check avoids a thread joining itself, which std::thread reports as a
    // deadlock error.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::int32_t ThreadUtility::CurrentThreadId() {
    // Drawn on the thread's first call and then fixed for its lifetime.
    thread_local const std::int32_t id = g_nextThreadId.fetch_add(1);
    return id;
}

void ThreadUtility::SetMainThreadId() {
    mainThreadId_ = CurrentThreadId();
}

bool ThreadUtility::IsMainThread() {
    return CurrentThreadId() == mainThreadId_.load();
}

void ThreadUtility::ExecuteOnMainThread(std::function<void()> callback) {
    if (!callback) return;
    bool onMain = IsMainThread();
    if (!wasDispatched_ && onMain) {
        Utility::LogWarning(
            "[Thread] The main-thread dispatcher has never been called: invoke "
            "ThreadUtility.InvokeAwaitingCallbacks "
            "every frame or install the SDK's routine host service (IRoutineHostService).");
    }
    if (onMain) {
        // Runs ahead of callbacks still in the queue, and an exception reaches the caller, whereas
        // one from a queued callback is logged by the dispatch.
        callback();
        return;
    }
    Node* node = new Node{std::move(callback), g_head.load(std::memory_order_relaxed)};
    // A failed exchange writes the current head into node->next, so the retry needs no loop body.
    // The release order makes the callback's contents visible to the acquire in
    // InvokeAwaitingCallbacks.
    while (!g_head.compare_exchange_weak(node->next, node, std::memory_order_release,
                                         std::memory_order_relaxed)) {
    }
}

void ThreadUtility::InvokeAwaitingCallbacks() {
    wasDispatched_ = true;
    // Detaches the whole list in one step. What other threads queue while the batch runs starts a
    // new list and waits for the next dispatch.
    Node* taken = g_head.exchange(nullptr, std::memory_order_acquire);
    if (!taken) return;
    // The list holds the newest first: reverse it to run in queueing order.
    Node* ordered = nullptr;
    // Callbacks queued as A, B, C arrive linked C, B, A; moving each node to the front of
    // `ordered` gives A, B, C.
    while (taken) {
        Node* next = taken->next;
        taken->next = ordered;
        ordered = taken;
        taken = next;
    }
    while (ordered) {
        Node* next = ordered->next;
        try {
            ordered->callback();
        } catch (const std::exception& e) {
            Utility::LogErrorFormat("[Thread] A callback queued for the main thread failed:\n{0}", Describe(e));
        } catch (...) {
            Utility::LogError("[Thread] A callback queued for the main thread failed.");
        }
        delete ordered;
        ordered = next;
    }
}

std::shared_ptr<WorkerThread> ThreadUtility::Start(std::string name, std::function<void()> body) {
    auto worker = std::make_shared<WorkerThread>();
    worker->name_ = std::move(name);
    WorkerThread* raw = worker.get();
    {
        // The thread may end before Start returns; Join waits for the handle to be stored.
        std::lock_guard lock(worker->joinMutex_);
        worker->thread_ = std::thread([raw, body = std::move(body)] {
            // Linux limits a thread name to 15 bytes plus the terminator and rejects longer ones,
            // so the name is cut: "BackgroundDownloader" becomes "BackgroundDownl".
            if (!raw->name_.empty()) pthread_setname_np(pthread_self(), raw->name_.substr(0, 15).c_str());
            body();
            // Must remain the last use of `raw`: once this is false, Workers may let go of its
            // reference to the worker.
            raw->alive_ = false;
        });
    }
    Workers::Get().Add(worker);
    return worker;
}

namespace {
// The body of a named worker: the start line, the method (null: reported, with an empty result),
// the result line, then the callback, which always runs.
std::function<void()> NamedWorkerBody(std::string name, std::function<std::string()> method,
                                      std::function<void()> callback) {
    return [name = std::move(name), method = std::move(method), callback = std::move(callback)] {
        std::string result;
        if (!method) {
            Utility::LogError("Target method passed to the thread is null");
        } else {
            Utility::LogInfoFormat("[Thread / {0}] Started", name);
            result = RunGuarded(name, method);
        }
        // An aborted worker named "Loader" logs "[Thread / Loader] Result: Aborted". The callback
        // follows on this same worker thread.
        Utility::LogInfoFormat("[Thread / {0}] Result: {1}", name, result);
        if (callback) callback();
    };
}
}  // namespace

std::shared_ptr<WorkerThread> ThreadUtility::RunMethodInThread(ThreadMethod targetMethod,
                                                               std::function<void()> callback) {
    std::function<std::string()> method;
    // A null method leaves `method` empty, which NamedWorkerBody reports. Only the function is
    // moved out of targetMethod, as its name is still needed below.
    if (targetMethod.method) {
        method = [target = std::move(targetMethod.method)] {
            target();
            return std::string("Success");
        };
    }
    return Start(targetMethod.name, NamedWorkerBody(targetMethod.name, std::move(method), std::move(callback)));
}

std::shared_ptr<WorkerThread> ThreadUtility::RunMethodInThreadAsync(AsyncThreadMethod targetMethod,
                                                                    std::function<void()> callback) {
    std::function<std::string()> method;
    if (targetMethod.method) {
        method = [target = std::move(targetMethod.method)] {
            try {
                std::future<void> task = target();
                // Blocks this worker until the task ends and rethrows its exception. A future
                // without shared state counts as finished. Cancellation is caught here to get its
                // own result text; other errors go on to RunGuarded.
                if (task.valid()) task.get();
            } catch (const TaskCanceledException&) {
                return std::string("Async task cancelled.");
            }
            return std::string("Success");
        };
    }
    return Start(targetMethod.name, NamedWorkerBody(targetMethod.name, std::move(method), std::move(callback)));
}

void ThreadUtility::RunInBackground(std::function<void()> job) {
    // The empty name leaves the thread unnamed. Exceptions are caught inside the job because one
    // escaping a std::thread function terminates the process.
    Start({}, [job = std::move(job)] {
        try {
            job();
        } catch (const std::exception& e) {
            Utility::LogErrorFormat("[Thread] Background job failed:\n{0}", Describe(e));
        } catch (...) {
            Utility::LogError("[Thread] Background job failed.");
        }
    });
}

}  // namespace Lumenor::Utility
