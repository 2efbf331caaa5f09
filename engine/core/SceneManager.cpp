/*
 * Loads, unloads, creates and lists scenes in the current Runtime's scene list, reading them
 * through an installed loader. LoadScene waits for the runtime's scene-operation point, the Async
 * calls join a queue that a per-frame step drains, and LoadSceneNow works inside the call; loads
 * end in LoadInto and unloads in UnloadNow. Both run hooks and event handlers midway, so root
 * objects are held by Ref and rechecked before use. The queue, step flag and events are reset with
 * the runtime, while the loader stays.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <deque>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
struct LoaderHooks {
    SceneManager::Loader load;
    SceneManager::Exists exists;
};
LoaderHooks& Hooks() {
    static LoaderHooks h;
    return h;
}

// Asynchronous operations run one at a time, in request order.
struct PendingOp {
    std::shared_ptr<AsyncOperation> op;
    std::function<void()> finish;  // the work, once the operation may complete
    bool isLoad = false;
    bool stepped = false;
};
std::deque<PendingOp>& Queue() {
    static std::deque<PendingOp> q;
    return q;
}
bool g_stepRegistered = false;

const ClassState resetSceneManager{[] {
    Queue().clear();
    // The step belongs to the runtime being torn down; EnsureStep adds one to the next runtime
    // only while this is false.
    g_stepRegistered = false;
    SceneManager::sceneLoaded().Clear();
    SceneManager::sceneUnloaded().Clear();
    SceneManager::activeSceneChanged().Clear();
}};

std::vector<std::unique_ptr<Scene>>& Scenes() { return Runtime::Current().scenes(); }

bool IsUserScene(const Scene* s) { return s && !Runtime::Current().IsHiddenScene(s); }

}  // namespace

struct SceneManagerAccess {
// `announce`: raise activeSceneChanged when the active scene goes (a single load that replaces
// every scene announces the new one itself, once).
static void UnloadNow(Scene* scene, bool announce = true) {
    Runtime& rt = Runtime::Current();
    Ref<Scene> ref(scene);
    // Hooks of one root may destroy another or move it out of the scene (kept across loads).
    std::vector<Ref<GameObject>> roots;
    for (GameObject* root : scene->GetRootGameObjects()) roots.emplace_back(root);
    scene->PrepareTeardown();
    for (auto& root : roots)
        if (root && root->scene() == scene) rt.DestroyNow(root.get());
    // A hook run by the loop may have removed the scene itself, leaving nothing to unlist.
    if (!ref) return;
    scene->roots_.clear();
    auto& scenes = Scenes();
    // Takes the scene off the list but keeps it alive to the end of the function, since both
    // events below pass its pointer to handlers.
    std::unique_ptr<Scene> owned;
    for (auto it = scenes.begin(); it != scenes.end(); ++it) {
        if (it->get() == scene) {
            owned = std::move(*it);
            scenes.erase(it);
            break;
        }
    }
    if (!owned) return;
    owned->loaded_ = false;
    if (Trace::enabled()) Trace::Write("scene_unloaded", {{"scene", owned->name()}});
    SceneManager::sceneUnloaded().Invoke(owned.get());
    if (rt.activeScene() == scene) {
        // With no break, the last user scene listed wins: if A is unloaded from A, B, C, then C
        // becomes active. Null when none is left.
        Scene* next = nullptr;
        for (auto& s : scenes)
            if (IsUserScene(s.get())) next = s.get();
        rt.SetActiveSceneInternal(next);
        if (announce) SceneManager::activeSceneChanged().Invoke(scene, next);
    }
}

static Scene* LoadInto(std::string_view name, LoadSceneMode mode, std::string* error) {
    Runtime& rt = Runtime::Current();
    auto& hooks = Hooks();
    if (!hooks.load) {
        if (error) *error = "no scene loader installed";
        return nullptr;
    }
    // Read the new scene first: a refused file leaves the loaded scenes as they were.
    auto scene = std::make_unique<Scene>(std::string(name));
    Scene* raw = scene.get();
    std::string err;
    if (!hooks.load(name, *raw, &err)) {
        // The caller that asked for the error reports it; otherwise it goes to the log.
        if (error)
            *error = err;
        else
            Debug::LogError(err);
        return nullptr;
    }
    if (mode == LoadSceneMode::Single) {
        // Collected first because UnloadNow erases from the list being walked.
        std::vector<Scene*> old;
        for (auto& s : Scenes())
            if (IsUserScene(s.get())) old.push_back(s.get());
        for (Scene* s : old) UnloadNow(s, false);
    }
    // Listed before the new roots' hooks run, so that an Awake can already find the scene by name.
    // Handlers get activeSceneChanged before the Awakes and sceneLoaded after them.
    Scenes().push_back(std::move(scene));
    // Read only after the unloads, because an earlier pointer to a replaced scene would dangle.
    // Handlers of a Single load therefore normally get null as the previous scene.
    Scene* previous = rt.activeScene();
    if (mode == LoadSceneMode::Single || !previous) {
        rt.SetActiveSceneInternal(raw);
        if (previous != raw) SceneManager::activeSceneChanged().Invoke(previous, raw);
    }
    // An Awake of one root may destroy another: handles, taken before any hook runs.
    std::vector<Ref<GameObject>> roots;
    for (GameObject* root : raw->GetRootGameObjects()) roots.emplace_back(root);
    for (auto& root : roots)
        if (root && root->scene() == raw) rt.ActivateHierarchy(root.get());
    if (Trace::enabled())
        Trace::Write("scene_loaded", {{"scene", raw->name()}, {"mode", mode == LoadSceneMode::Single ? "single" : "additive"}});
    SceneManager::sceneLoaded().Invoke(raw, mode);
    return raw;
}

// Adds the queue's step to the runtime once, on the first async request. Each frame the step
// finishes operations from the head until the queue is empty, a load is held, or another load
// comes up. With load A, load B and unload U queued, one frame finishes A and the next finishes
// both B and U.
static void EnsureStep() {
    if (g_stepRegistered) return;
    g_stepRegistered = true;
    Runtime::Current().AddFrameStep([] {
        auto& q = Queue();
        while (!q.empty()) {
            PendingOp& head = q.front();
            if (head.isLoad && !head.stepped) {
                head.stepped = true;
                head.op->progress_ = 0.9f;
            }
            if (head.isLoad && !head.op->allowSceneActivation) return false;  // the queue waits
            // Taken out because pop_front destroys head, and popped before the work runs because
            // that work may queue more operations. The local op keeps the operation alive if the
            // caller has dropped it.
            auto op = head.op;
            auto finish = std::move(head.finish);
            q.pop_front();
            if (finish) finish();
            // Done means the work has run, not that it succeeded: a load refused by the loader
            // also ends here, with its error in the log.
            op->progress_ = 1.f;
            op->done_ = true;
            op->completed.Invoke(op.get());
            if (!q.empty() && q.front().isLoad && !q.front().stepped) return false;  // one load step per frame
        }
        return false;
    });
}
};
using A = SceneManagerAccess;

void SceneManager::SetLoader(Loader load, Exists exists) {
    Hooks().load = std::move(load);
    Hooks().exists = std::move(exists);
}

// Adds an empty scene at once, without the loader or any event, and makes it active only if no
// scene is. A name clashes only with user scenes.
Scene* SceneManager::CreateScene(std::string name) {
    Runtime& rt = Runtime::Current();
    for (auto& s : Scenes()) {
        if (s->name() == name && IsUserScene(s.get())) {
            Debug::LogError("Cannot create a scene named '" + name + "': a scene with this name is loaded");
            return nullptr;
        }
    }
    Scenes().push_back(std::make_unique<Scene>(std::move(name)));
    Scene* s = Scenes().back().get();
    if (!rt.activeScene()) rt.SetActiveSceneInternal(s);
    return s;
}

// Checks deferred loads up front, so a wrong name fails at the call and not a frame later. Without
// an exists hook no name passes.
static bool Known(std::string_view name) {
    auto& h = Hooks();
    if (h.exists && h.exists(name)) return true;
    Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it is not among the scenes of the game.");
    return false;
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    if (!Known(name)) return false;
    // Owned copy, since the caller's view may be gone when the operation runs. Returning true
    // means only that the load was queued.
    std::string n(name);
    Runtime::Current().QueueSceneOperation([n, mode] { A::LoadInto(n, mode, nullptr); });
    return true;
}

// Skips the Known check and unloads inside the call, so in Single mode the caller's old scene
// pointers dangle after a successful load.
Scene* SceneManager::LoadSceneNow(std::string_view name, LoadSceneMode mode, std::string* error) {
    return A::LoadInto(name, mode, error);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    if (!Known(name)) return nullptr;
    auto op = std::make_shared<AsyncOperation>();
    std::string n(name);
    Queue().push_back({op, [n, mode] { A::LoadInto(n, mode, nullptr); }, true, false});
    A::EnsureStep();
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene* scene) {
    if (!scene || !scene->isLoaded()) return nullptr;
    int userScenes = 0;
    for (auto& s : Scenes())
        if (IsUserScene(s.get())) ++userScenes;
    if (IsUserScene(scene) && userScenes <= 1) {
        Debug::LogError("Unloading the last loaded scene " + scene->name() + " is not supported.");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    // A handle, since the scene may be gone before its turn; the operation then completes without
    // unloading anything.
    Ref<Scene> ref(scene);
    Queue().push_back({op, [ref] {
                           if (ref) A::UnloadNow(ref.get());
                       },
                       false, false});
    A::EnsureStep();
    return op;
}

Scene* SceneManager::GetActiveScene() { return Runtime::Exists() ? Runtime::Current().activeScene() : nullptr; }

bool SceneManager::SetActiveScene(Scene* scene) {
    if (!scene || !scene->isLoaded() || !IsUserScene(scene)) return false;
    Runtime& rt = Runtime::Current();
    Scene* prev = rt.activeScene();
    rt.SetActiveSceneInternal(scene);
    if (prev != scene) activeSceneChanged().Invoke(prev, scene);
    return true;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : Scenes())
        if (s->name() == name) return s.get();
    return nullptr;
}

int SceneManager::sceneCount() {
    int n = 0;
    for (auto& s : Scenes())
        if (IsUserScene(s.get())) ++n;
    return n;
}

// The index counts user scenes only: with A, a hidden scene and B listed, 1 gives B. An index out
// of range gives null.
Scene* SceneManager::GetSceneAt(int index) {
    int n = 0;
    for (auto& s : Scenes()) {
        if (!IsUserScene(s.get())) continue;
        if (n++ == index) return s.get();
    }
    return nullptr;
}

// Hands ownership of a root from one scene's list to another's, without running Awake, OnEnable or
// OnDisable.
bool SceneManager::MoveGameObjectToScene(GameObject* go, Scene* scene) {
    if (!go || !scene || !scene->isLoaded()) {
        Debug::LogError("MoveGameObjectToScene needs an object and a loaded scene");
        return false;
    }
    if (go->parent_) {
        Debug::LogError("Gameobject is not a root in a scene");
        return false;
    }
    Scene* from = go->scene_;
    if (from == scene) return true;
    std::unique_ptr<GameObject> owned;
    for (auto it = from->roots_.begin(); it != from->roots_.end(); ++it) {
        if (it->get() == go) {
            owned = std::move(*it);
            from->roots_.erase(it);
            break;
        }
    }
    if (!owned) return false;
    // Each object stores its scene, so the whole subtree is updated; the lambda receives itself in
    // order to recurse.
    auto setScene = [&](auto& self, GameObject* o) -> void {
        o->scene_ = scene;
        for (auto& c : o->children_) self(self, c.get());
    };
    setScene(setScene, go);
    scene->roots_.push_back(std::move(owned));
    return true;
}

// Accepts a GameObject or a component, and ignores anything else. The object survives Single loads
// because they unload user scenes only, and its new scene is hidden.
void SceneManager::DontDestroyOnLoad(Object* object) {
    GameObject* go = dynamic_cast<GameObject*>(object);
    if (!go) {
        if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
    }
    if (!go) return;
    if (go->parent_) {
        Debug::LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
        return;
    }
    MoveGameObjectToScene(go, Runtime::Current().dontDestroyScene());
}

Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() {
    static Event<Scene*, LoadSceneMode> e;
    return e;
}
Event<Scene*>& SceneManager::sceneUnloaded() {
    static Event<Scene*> e;
    return e;
}
Event<Scene*, Scene*>& SceneManager::activeSceneChanged() {
    static Event<Scene*, Scene*> e;
    return e;
}

}  // namespace engine
