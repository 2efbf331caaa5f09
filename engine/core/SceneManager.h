#pragma once
// Loading and unloading scenes by name. Scene files are read by the data module's loader
// (engine/data), which registers itself here. A plain load takes effect at the start of the
// next frame; asynchronous loads advance one step per frame, hold at 0.9 while activation is
// held back, and run one at a time in request order.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

namespace engine {

class SceneManager {
public:
    // Reads the named scene into `scene` (objects created inactive-in-hierarchy, references
    // resolved); returns false with `error` set when the scene is missing or malformed.
    using Loader = std::function<bool(std::string_view name, Scene& scene, std::string* error)>;
    using Exists = std::function<bool(std::string_view name)>;
    static void SetLoader(Loader load, Exists exists);

    static Scene* CreateScene(std::string name);
    // Loads at the start of the next frame. Returns false (and logs) if the scene is unknown.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads now, outside of any frame hooks (start-up, tools, tests). Null on failure.
    static Scene* LoadSceneNow(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single,
                               std::string* error = nullptr);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                          LoadSceneMode mode = LoadSceneMode::Additive);
    // Destroys the scene's objects and removes it. The only loaded scene cannot be unloaded.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene* scene);

    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(std::string_view name);
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    // Only root objects, only into a loaded scene.
    static bool MoveGameObjectToScene(GameObject* object, Scene* scene);
    // Keeps a root object (with its hierarchy) across single loads.
    static void DontDestroyOnLoad(Object* object);

    static Event<Scene*, LoadSceneMode>& sceneLoaded();
    static Event<Scene*>& sceneUnloaded();
    static Event<Scene*, Scene*>& activeSceneChanged();
};

}  // namespace engine
