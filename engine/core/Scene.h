#pragma once
// A loaded scene: a name and the root objects it owns. Scenes are managed by SceneManager.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;

class Scene final : public Object {
public:
    explicit Scene(std::string name);
    ~Scene() override;

    bool isLoaded() const { return loaded_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const { return static_cast<int>(roots_.size()); }

private:
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;
    friend struct SceneManagerAccess;
    friend class Runtime;
    // Before the scene's objects are destroyed one by one, first to last: the roots are kept
    // last first from then on, so that each goes from the end of the list without moving the
    // others (tearing down is linear in the number of objects); GetRootGameObjects still lists
    // them first to last.
    void PrepareTeardown();
    std::vector<std::unique_ptr<GameObject>> roots_;
    bool loaded_ = true;
    bool reversed_ = false;
};

enum class LoadSceneMode { Single, Additive };

// Progress of an asynchronous scene load or unload.
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    // While false, a load holds at progress 0.9 and the queue of operations behind it waits.
    bool allowSceneActivation = true;
    // Raised once when the operation is done (also for handlers added after it is done? no:
    // check isDone first).
    Event<AsyncOperation*> completed;

    // Waiting on an operation in a routine resumes once it is done.
    bool await_ready() const noexcept { return done_; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto& s = *h.promise().state;
        detail::SetWait(s, detail::WaitKind::Until, 0);
        s.predicate = [this] { return done_; };
    }
    void await_resume() const noexcept {}

private:
    friend class SceneManager;
    friend struct SceneManagerAccess;
    float progress_ = 0.f;
    bool done_ = false;
};

}  // namespace engine
