/*
 * Drives SceneManager with loaders that build scenes in code, so every scene name here stands for
 * a few objects and no scene data. LoadSceneNow acts within the call, while LoadScene and the
 * async operations are requests that rt.Frame() carries out, so tests check the state both before
 * and after a frame. The loader is shared by the whole program, which is why each test installs
 * the one it needs before its first load. The last test swaps in a loader whose objects run a
 * shared callback from their hooks.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {
// A loader that makes one root object named after the scene.
void InstallFakeLoader() {
    // The first callback fills the scene, the second says whether a name can be loaded at all.
    // "missing" fails the second and "broken" passes it but fails while loading, so both kinds of
    // refusal can be reached.
    SceneManager::SetLoader(
        [](std::string_view name, Scene& scene, std::string* error) {
            if (name == "broken") {
                *error = "broken.json: bad";
                return false;
            }
            GameObject::CreateUnactivated(std::string(name) + "-root", nullptr, &scene);
            return true;
        },
        [](std::string_view name) { return name != "missing"; });
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFakeLoader();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // "main" being loaded and active.
        ASSERT_NE(SceneManager::LoadSceneNow("main"), nullptr);
    }
    Runtime rt;
};
}  // namespace

TEST_F(SceneTest, SingleLoadReplacesScenesButKeepsDontDestroyObjects) {
    auto* kept = GameObject::Create("kept");
    SceneManager::DontDestroyOnLoad(kept);
    // The Ref turns false once its object is destroyed, which a raw pointer could not show.
    Ref<GameObject> oldRoot(GameObject::Find("main-root"));
    ASSERT_TRUE(oldRoot);
    std::vector<std::pair<std::string, std::string>> changes;
    // Names are copied inside the callback because a Scene pointer may not outlive it; a null
    // scene is recorded as "-".
    auto token = SceneManager::activeSceneChanged().Add([&](Scene* from, Scene* to) {
        changes.emplace_back(from ? from->name() : "-", to ? to->name() : "-");
    });
    EXPECT_TRUE(SceneManager::LoadScene("next"));
    EXPECT_TRUE(oldRoot);  // takes effect at the start of the next frame
    rt.Frame();
    EXPECT_FALSE(oldRoot);
    EXPECT_NE(GameObject::Find("next-root"), nullptr);
    EXPECT_EQ(GameObject::Find("kept"), kept);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "next");
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    // One change announced: the replaced scene is gone by then, so it reads as none.
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::string>>{{"-", "next"}}));
    // The callback writes to the local vector, so it has to be removed before that vector goes out
    // of scope.
    SceneManager::activeSceneChanged().Remove(token);
}

TEST_F(SceneTest, UnknownAndBrokenScenesAreRefused) {
    EXPECT_FALSE(SceneManager::LoadScene("missing"));
    EXPECT_EQ(SceneManager::LoadSceneAsync("missing"), nullptr);
    std::string error;
    EXPECT_EQ(SceneManager::LoadSceneNow("broken", LoadSceneMode::Additive, &error), nullptr);
    EXPECT_EQ(error, "broken.json: bad");
    // The failed additive load must not leave a half-built scene in the count.
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    // A refused single load leaves the loaded scene as it was.
    EXPECT_EQ(SceneManager::LoadSceneNow("broken", LoadSceneMode::Single, &error), nullptr);
    EXPECT_NE(GameObject::Find("main-root"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "main");
}

// Operations finish in the order they were requested. The load stops at 0.9 until activation is
// allowed, and the unload of another scene waits behind it even though nothing else holds it back.
TEST_F(SceneTest, AsyncLoadHoldsAtNinetyPercentAndStallsTheQueue) {
    Scene* second = SceneManager::LoadSceneNow("second", LoadSceneMode::Additive);
    ASSERT_NE(second, nullptr);
    auto load = SceneManager::LoadSceneAsync("extra", LoadSceneMode::Additive);
    ASSERT_NE(load, nullptr);
    load->allowSceneActivation = false;
    auto unload = SceneManager::UnloadSceneAsync(second);
    ASSERT_NE(unload, nullptr);
    int completed = 0;
    load->completed.Add([&](AsyncOperation*) { ++completed; });
    rt.Frames(5);
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_FALSE(unload->isDone());  // waits behind the held load
    EXPECT_EQ(GameObject::Find("extra-root"), nullptr);
    load->allowSceneActivation = true;
    rt.Frame();
    EXPECT_TRUE(load->isDone());
    EXPECT_EQ(completed, 1);
    EXPECT_NE(GameObject::Find("extra-root"), nullptr);
    rt.Frame();
    EXPECT_TRUE(unload->isDone());
    EXPECT_EQ(GameObject::Find("second-root"), nullptr);
    EXPECT_NE(GameObject::Find("main-root"), nullptr);
    // "main", "second" and "extra" were loaded; without "second" two remain.
    EXPECT_EQ(SceneManager::sceneCount(), 2);
}

TEST_F(SceneTest, LastSceneCannotBeUnloadedAndMovesNeedRoots) {
    // "main" is the only scene at this point, so the request is refused with null; "other" is
    // created only afterwards.
    EXPECT_EQ(SceneManager::UnloadSceneAsync(SceneManager::GetActiveScene()), nullptr);
    Scene* other = SceneManager::CreateScene("other");
    auto* root = GameObject::Create("r");
    auto* child = GameObject::Create("c", root->transform());
    EXPECT_FALSE(SceneManager::MoveGameObjectToScene(child, other));
    EXPECT_TRUE(SceneManager::MoveGameObjectToScene(root, other));
    EXPECT_EQ(root->scene(), other);
    // The child follows its root into the new scene but is not a root itself, so the root count
    // below is 1.
    EXPECT_EQ(child->scene(), other);
    EXPECT_EQ(other->rootCount(), 1);
}

namespace {
// Two roots whose behaviours act on each other while their scene is activated or unloaded.
struct Meddler : Behaviour {
    std::function<void(Meddler&, const char*)> act;
    void Awake() override {
        if (act) act(*this, "Awake");
    }
    void OnDisable() override {
        if (act) act(*this, "OnDisable");
    }
    void OnDestroy() override {
        if (act) act(*this, "OnDestroy");
    }
};
// Copied into each Meddler when its scene is loaded, so it must be set before the load; changing
// it later does not reach existing components.
std::function<void(Meddler&, const char*)> g_meddle;
void InstallMeddlingLoader() {
    SceneManager::SetLoader(
        [](std::string_view name, Scene& scene, std::string*) {
            // "first" acts on "second", and "third" shows that the walk over the roots goes on
            // past the one that was removed.
            for (const char* root : {"first", "second", "third"}) {
                GameObject* go =
                    GameObject::CreateUnactivated(std::string(name) + "-" + root, nullptr, &scene);
                // The callback can be set after AddComponent because the object is not activated
                // yet: Awake runs later and finds it in place.
                go->AddComponent<Meddler>()->act = g_meddle;
            }
            return true;
        },
        [](std::string_view) { return true; });
}
}  // namespace

// A root's hook that destroys or rescues another root of the same scene while the scene is
// being activated or unloaded: the scene code works on what is left, never on freed objects.
TEST(SceneHooks, RootsActingOnEachOtherDuringLoadAndUnload) {
    enum class Act { DestroyDuringAwake, DestroyDuringUnload, KeepDuringUnload };
    for (Act act : {Act::DestroyDuringAwake, Act::DestroyDuringUnload, Act::KeepDuringUnload}) {
        Runtime rt;
        InstallMeddlingLoader();
        // Only "a-first" acts, so the roots of "b", which carry the same callback, do nothing. The
        // target is looked up among the scene's current roots on each call, so a later hook finds
        // no "a-second" once it has been destroyed or moved away.
        g_meddle = [act](Meddler& self, const char* hook) {
            GameObject* go = self.gameObject();
            if (go->name() != "a-first") return;
            GameObject* second = nullptr;
            for (GameObject* root : go->scene()->GetRootGameObjects())
                if (root->name() == "a-second") second = root;
            if (!second) return;
            // As a std::string the hook name is compared by content; comparing the raw pointers
            // would not be.
            const std::string h = hook;
            if (act == Act::DestroyDuringAwake && h == "Awake") Object::DestroyImmediate(second);
            if (act == Act::DestroyDuringUnload && h == "OnDisable") Object::DestroyImmediate(second);
            if (act == Act::KeepDuringUnload && h == "OnDisable") SceneManager::DontDestroyOnLoad(second);
        };
        ASSERT_NE(SceneManager::LoadSceneNow("a"), nullptr);
        EXPECT_NE(GameObject::Find("a-third"), nullptr);
        // Only the Awake case removes "a-second" during the load; the other two wait for
        // OnDisable, which comes when "b" replaces "a".
        EXPECT_EQ(GameObject::Find("a-second") != nullptr, act != Act::DestroyDuringAwake);
        ASSERT_NE(SceneManager::LoadSceneNow("b"), nullptr);  // single: unloads "a"
        EXPECT_EQ(SceneManager::GetActiveScene()->name(), "b");
        EXPECT_EQ(GameObject::Find("a-first"), nullptr);
        EXPECT_EQ(GameObject::Find("a-third"), nullptr);
        GameObject* kept = GameObject::Find("a-second");
        if (act == Act::KeepDuringUnload) {
            ASSERT_NE(kept, nullptr);
            // The rescued root must also stay active, not merely survive the unload it was pulled
            // out of.
            EXPECT_TRUE(kept->activeInHierarchy());
        } else {
            EXPECT_EQ(kept, nullptr);
        }
        g_meddle = nullptr;
    }
}
