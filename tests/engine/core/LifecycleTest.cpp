/*
 * Pins down when the runtime calls the hooks of a behaviour, and in which order, from creation to
 * teardown. Recorder components add "tag.Hook" entries to a shared log, and the tests compare that
 * log, or the entries of one hook, with the expected list. A recorder can also run a callback from
 * inside a hook, which is how objects get created, disabled or destroyed in the middle of a pass.
 * Frames last 1/60 s and fixed steps 0.02 s, so whether FixedUpdate shows up depends on how many
 * frames have run. The teardown tests make their own Runtime to control when it ends.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "tests/engine/core/Recorder.h"

using namespace engine;
using enginetest::Log;
using enginetest::Recorder;
using V = std::vector<std::string>;

namespace {
// Tearing down the runtime calls hooks that write to the log after a test has ended. The log is
// therefore cleared before the next test, not after the last one.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { Log().clear(); }
    Runtime rt;
};

// Leaves the object inactive. The caller can add more recorders and children and then calls
// SetActive(true) to start the hooks.
Recorder* AddRecorder(GameObject* go, const std::string& tag) {
    // Tag before Awake: the object is created inactive so that AddComponent runs no hooks.
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>();
    r->tag = tag;
    return r;
}
}  // namespace

// Awake and OnEnable run inside SetActive, while Start waits for the next frame. Fixed steps come
// before Update: 2/60 s is 0.033 s, which holds one step of 0.02 s.
TEST_F(LifecycleTest, FirstFrameOrder) {
    auto* go = GameObject::Create("a");
    AddRecorder(go, "a");
    go->SetActive(true);
    EXPECT_EQ(Log(), (V{"a.Awake", "a.OnEnable"}));
    Log().clear();
    rt.Frame();  // 1/60 s: no fixed step yet (0.02 s)
    EXPECT_EQ(Log(), (V{"a.Start", "a.Update", "a.LateUpdate"}));
    Log().clear();
    rt.Frame();  // 2/60 s: one fixed step
    EXPECT_EQ(Log(), (V{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, AwakeAndEnableInterleavePerComponentParentFirst) {
    auto* parent = GameObject::Create("p");
    parent->SetActive(false);
    auto* child = GameObject::Create("c", parent->transform());
    AddRecorder(parent, "p1");
    AddRecorder(parent, "p2");
    child->SetActive(true);  // still inactive in hierarchy: no hooks
    // The child is active itself, but its parent is not, so adding the component runs no hook and
    // the tag can still be set in time.
    auto* c = child->AddComponent<Recorder>();
    c->tag = "c";
    EXPECT_TRUE(Log().empty());
    parent->SetActive(true);
    // Each component gets its Awake and OnEnable as a pair before the next one is touched, and the
    // parent's components come before the child's.
    EXPECT_EQ(Log(), (V{"p1.Awake", "p1.OnEnable", "p2.Awake", "p2.OnEnable", "c.Awake", "c.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledBehaviourGetsAwakeButNotEnableOrStart) {
    auto* go = GameObject::Create("a");
    auto* r = AddRecorder(go, "a");
    r->SetEnabled(false);
    go->SetActive(true);
    // These frames use up 0.05 s, or two fixed steps, with 0.01 s left over. The next frame brings
    // that to about 0.027 s, hence the single FixedUpdate below, which comes after Start.
    rt.Frames(3);
    EXPECT_EQ(Log(), (V{"a.Awake"}));
    r->SetEnabled(true);
    rt.Frame();
    EXPECT_EQ(Log(), (V{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ObjectCreatedInUpdateStartsNextFrame) {
    auto* spawner = GameObject::Create("s");
    auto* r = AddRecorder(spawner, "s");
    bool spawned = false;
    // The callback outlives this test body, since the fixture's runtime still calls hooks when it
    // is torn down. Comparing the hook name first means the captured local is not read at that
    // point. Without the flag, a new object would appear each frame.
    r->onHook = [&](Recorder&, const std::string& hook) {
        if (hook == "Update" && !spawned) {
            spawned = true;
            auto* go = GameObject::Create("n");
            AddRecorder(go, "n");
            go->SetActive(true);
        }
    };
    spawner->SetActive(true);
    Log().clear();
    rt.Frame();
    // The new object wakes at once, inside the spawner's Update, but takes no further part in this
    // frame: no Start, Update or LateUpdate.
    EXPECT_EQ(Log(), (V{"s.Start", "s.Update", "n.Awake", "n.OnEnable", "s.LateUpdate"}));
    Log().clear();
    rt.Frame();
    // The log is filtered by hook because this second frame also contains a fixed step.
    EXPECT_EQ(enginetest::Only("Start"), (V{"n.Start"}));
    EXPECT_EQ(enginetest::Only("Update"), (V{"s.Update", "n.Update"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrameAndHandlesReadEmpty) {
    auto* a = GameObject::Create("a");
    AddRecorder(a, "a");
    auto* b = GameObject::Create("b", a->transform());  // inactive in hierarchy under a
    b->AddComponent<Recorder>()->tag = "b";
    a->SetActive(true);
    // Handles to the root, to a child and to a component, to show that all three read empty once
    // the root is destroyed.
    Ref<GameObject> ra(a), rb(b);
    Ref<Recorder> rrec(b->GetComponent<Recorder>());
    // Gets Start out of the way, so the next frame shows just the regular hooks and the
    // destruction.
    rt.Frame();
    Log().clear();
    a->GetComponent<Recorder>()->onHook = [&](Recorder& self, const std::string& hook) {
        if (hook == "Update") Object::Destroy(self.gameObject());
    };
    rt.Frame();
    // Both Updates and LateUpdates ran: destruction waits for the end of the frame.
    EXPECT_EQ(Log(), (V{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate",
                        "a.OnDisable", "b.OnDisable", "a.OnDestroy", "b.OnDestroy"}));
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    EXPECT_FALSE(rrec);
    EXPECT_EQ(ra.get(), nullptr);
    Log().clear();
    rt.Frames(3);
    EXPECT_TRUE(Log().empty());
}

// The delay counts scaled time. At half speed 0.9 s gives 0.45 s, short of the 0.5 s asked for;
// after 1.1 s it is 0.55 s.
TEST_F(LifecycleTest, DestroyWithDelayUsesGameTime) {
    auto* a = GameObject::Create("a");
    Ref<GameObject> ra(a);
    Object::Destroy(a, 0.5f);
    Time::SetTimeScale(0.5f);
    rt.RunFor(0.9);  // 0.45 s of game time
    EXPECT_TRUE(ra);
    rt.RunFor(0.2);
    EXPECT_FALSE(ra);
}

TEST_F(LifecycleTest, DeactivationCallsDisableOnSubtreeAndOnDestroyOnlyAfterAwake) {
    auto* a = GameObject::Create("a");
    auto* never = GameObject::Create("never");
    AddRecorder(a, "a");
    AddRecorder(never, "never");  // stays inactive: never awoken
    a->SetActive(true);
    a->SetActive(false);
    Object::Destroy(a);
    Object::Destroy(never);
    rt.Frame();
    // OnDisable is logged once, at the deactivation, and destruction does not repeat it. The
    // object that was never awoken leaves no entry at all.
    EXPECT_EQ(Log(), (V{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyComponentOnlyRemovesThatComponent) {
    auto* a = GameObject::Create("a");
    auto* r1 = AddRecorder(a, "r1");
    AddRecorder(a, "r2");
    a->SetActive(true);
    // Destruction of a single component is deferred just like that of an object.
    Object::Destroy(r1);
    rt.Frame();  // r1 still updates in the frame it was destroyed in
    EXPECT_EQ(enginetest::Only("Update"), (V{"r1.Update", "r2.Update"}));
    EXPECT_EQ(a->GetComponents<Recorder>().size(), 1u);
    EXPECT_EQ(enginetest::Only("OnDestroy"), (V{"r1.OnDestroy"}));
    Log().clear();
    rt.Frame();
    EXPECT_EQ(enginetest::Only("Update"), (V{"r2.Update"}));
}

TEST_F(LifecycleTest, DisablingDuringUpdateSkipsLaterHooksSafely) {
    // r1 disables r2 and destroys r3 immediately-deferred in the same Update pass.
    auto* go = GameObject::Create("x");
    auto* r1 = AddRecorder(go, "r1");
    auto* r2 = AddRecorder(go, "r2");
    auto* r3 = AddRecorder(go, "r3");
    go->SetActive(true);
    rt.Frame();
    Log().clear();
    // r3 is freed by the first call, so this callback must not see a second Update: exactly one
    // frame may follow. Both changes hit components that come later in the pass that is running.
    r1->onHook = [&](Recorder&, const std::string& hook) {
        if (hook == "Update") {
            r2->SetEnabled(false);
            Object::DestroyImmediate(r3);
        }
    };
    rt.Frame();
    EXPECT_EQ(enginetest::Only("Update"), (V{"r1.Update"}));
    EXPECT_EQ(enginetest::Only("LateUpdate"), (V{"r1.LateUpdate"}));
    // r1 and r2 remain. Disabling a component does not take it out of the lookup.
    EXPECT_EQ(go->GetComponents<Recorder>().size(), 2u);
}

// Covers lookup by name, by path with or without a leading slash, and by component type up and
// down the hierarchy.
TEST_F(LifecycleTest, FindAndComponentLookups) {
    auto* root = GameObject::Create("Root");
    auto* mid = GameObject::Create("Mid", root->transform());
    auto* leaf = GameObject::Create("Leaf", mid->transform());
    auto* rec = leaf->AddComponent<Recorder>();
    EXPECT_EQ(GameObject::Find("Leaf"), leaf);
    EXPECT_EQ(GameObject::Find("Root/Mid/Leaf"), leaf);
    EXPECT_EQ(GameObject::Find("/Root/Mid"), mid);
    EXPECT_EQ(root->transform()->Find("Mid/Leaf"), leaf->transform());
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), rec);
    // The search upwards begins at the object itself, so it finds the leaf's own transform.
    EXPECT_EQ(leaf->GetComponentInParent<Transform>(), leaf->transform());
    mid->SetActive(false);
    // Switching off the middle object hides the leaf from a search by name, though the leaf's own
    // flag is still on. The component search finds it again when told to include inactive objects.
    EXPECT_EQ(GameObject::Find("Leaf"), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), rec);
    EXPECT_FALSE(leaf->activeInHierarchy());
    EXPECT_TRUE(leaf->activeSelf());
}

// Moving an object below an inactive parent disables it, and moving it out enables it again. Awake
// is not repeated.
TEST_F(LifecycleTest, ReparentUnderInactiveParentDisables) {
    auto* off = GameObject::Create("off");
    off->SetActive(false);
    auto* a = GameObject::Create("a");
    AddRecorder(a, "a");
    a->SetActive(true);
    a->transform()->SetParent(off->transform());
    EXPECT_FALSE(a->activeInHierarchy());
    a->transform()->SetParent(nullptr);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(Log(), (V{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable"}));
}

// The first runtime ends with an object alive and the time scale changed; neither may be visible
// in the second.
TEST(RuntimeTeardown, SecondRuntimeStartsClean) {
    Log().clear();
    {
        Runtime rt;
        auto* a = GameObject::Create("a");
        a->SetActive(false);
        a->AddComponent<Recorder>()->tag = "a";
        a->SetActive(true);
        Time::SetTimeScale(0.3f);
        rt.Frames(5);
    }
    // The runtime's destructor destroys what is still alive, with its hooks.
    EXPECT_EQ(enginetest::Only("OnDestroy"), (V{"a.OnDestroy"}));
    Runtime rt2;
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    EXPECT_EQ(GameObject::Find("a"), nullptr);
}

TEST(RuntimeErrors, ThrowingHookIsLoggedAndOthersStillRun) {
    Runtime rt;
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    struct Counter : Behaviour {
        int updates = 0;
        void Update() override { ++updates; }
    };
    std::vector<std::string> errors;
    auto token = Debug::logMessageReceived().Add([&](LogType t, const std::string& m) {
        if (t == LogType::Error) errors.push_back(m);
    });
    Debug::SetEcho(false);
    auto* go = GameObject::Create("x");
    go->AddComponent<Counter>();
    // Placed between two counters, so the second one shows that the pass goes on after the
    // exception.
    go->AddComponent<Thrower>();
    auto* after = go->AddComponent<Counter>();
    rt.Frames(2);
    Debug::SetEcho(true);
    Debug::logMessageReceived().Remove(token);
    EXPECT_EQ(after->updates, 2);
    // Two frames, two errors: a behaviour that threw is called again in the next frame. The ASSERT
    // protects the indexing below.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Update"), std::string::npos);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
}

// An object that destroys itself at once from inside one of its own hooks: the runtime must
// not touch the freed object afterwards, and every hook that ran is paired.
TEST_F(LifecycleTest, DestroyImmediateOfOwnObjectInsideAHook) {
    struct Case {
        // The hook of a1 from which the object destroys itself. The expected list holds what ran
        // before that and the matching OnDisable and OnDestroy: after "Awake" there was no
        // OnEnable, so there is no OnDisable either, and a2 and c, not yet awake, leave nothing.
        std::string hook;
        V expected;
    } cases[] = {
        {"Awake", {"a1.Awake", "a1.OnDestroy"}},
        {"OnEnable", {"a1.Awake", "a1.OnEnable", "a1.OnDisable", "a1.OnDestroy"}},
        {"Start",
         {"a1.Awake", "a1.OnEnable", "a2.Awake", "a2.OnEnable", "c.Awake", "c.OnEnable", "a1.Start",
          "a1.OnDisable", "a2.OnDisable", "c.OnDisable", "a1.OnDestroy", "a2.OnDestroy", "c.OnDestroy"}},
        {"Update",
         {"a1.Awake", "a1.OnEnable", "a2.Awake", "a2.OnEnable", "c.Awake", "c.OnEnable", "a1.Start",
          "a2.Start", "c.Start", "a1.Update", "a1.OnDisable", "a2.OnDisable", "c.OnDisable", "a1.OnDestroy",
          "a2.OnDestroy", "c.OnDestroy"}},
    };
    for (const Case& c : cases) {
        Log().clear();
        auto* a = GameObject::Create("a");
        auto* a1 = AddRecorder(a, "a1");
        AddRecorder(a, "a2");
        auto* child = GameObject::Create("c", a->transform());
        child->AddComponent<Recorder>()->tag = "c";
        Ref<GameObject> ref(a);
        a1->onHook = [&](Recorder& self, const std::string& hook) {
            if (hook == c.hook) Object::DestroyImmediate(self.gameObject());
        };
        a->SetActive(true);
        // The cases share one runtime, so the fixed-step clock runs on from one to the next. The
        // "Update" case starts at frame 7, about 0.117 s; the five steps that fit in there were
        // already due by frame 6, at 0.1 s. That is why its list has no FixedUpdate, and why
        // adding or reordering cases can change the expected lists.
        rt.Frames(2);
        EXPECT_FALSE(ref) << c.hook;
        EXPECT_EQ(Log(), c.expected) << c.hook;
    }
}

// Destroying an object that is already being destroyed (from its own OnDisable or OnDestroy,
// or a descendant of it) does nothing more: every behaviour still gets one OnDisable and one
// OnDestroy.
TEST_F(LifecycleTest, DestroyImmediateDuringDestructionIsNotRepeated) {
    struct Case {
        std::string hook;
        // Chooses whom a1 destroys from its hook: the child below it, or its own object.
        bool targetChild;
    } cases[] = {{"OnDisable", false}, {"OnDestroy", false}, {"OnDisable", true}, {"OnDestroy", true}};
    for (const Case& c : cases) {
        Log().clear();
        auto* a = GameObject::Create("a");
        auto* a1 = AddRecorder(a, "a1");
        AddRecorder(a, "a2");
        auto* child = GameObject::Create("c", a->transform());
        child->AddComponent<Recorder>()->tag = "c";
        Ref<GameObject> rc(child);
        a1->onHook = [&](Recorder& self, const std::string& hook) {
            if (hook != c.hook) return;
            if (c.targetChild) {
                // The handle is checked first, as the child may be gone by the time the hook runs.
                if (rc) Object::DestroyImmediate(rc.get());
            } else {
                Object::DestroyImmediate(self.gameObject());
            }
        };
        a->SetActive(true);
        // Drops the entries from the activation; what counts from here on is the destruction.
        Log().clear();
        Object::Destroy(a);
        rt.Frame();
        // The hooks are compared one kind at a time, so the test fixes the order within OnDisable
        // and within OnDestroy, not how the two mix.
        EXPECT_EQ(enginetest::Only("OnDisable"), (V{"a1.OnDisable", "a2.OnDisable", "c.OnDisable"}))
            << c.hook << " child " << c.targetChild;
        EXPECT_EQ(enginetest::Only("OnDestroy"), (V{"a1.OnDestroy", "a2.OnDestroy", "c.OnDestroy"}))
            << c.hook << " child " << c.targetChild;
        EXPECT_FALSE(rc);
    }
}

// A child's OnDestroy that destroys its parent at once: the child's hooks run once, and the
// parent's destruction takes the child with it.
TEST_F(LifecycleTest, DestroyingTheParentFromAChildsOnDestroyRunsEachHookOnce) {
    auto* parent = GameObject::Create("p");
    AddRecorder(parent, "p");
    auto* child = GameObject::Create("c", parent->transform());
    auto* c = child->AddComponent<Recorder>();
    c->tag = "c";
    Ref<GameObject> rp(parent), rc(child);
    c->onHook = [&](Recorder&, const std::string& hook) {
        // The parent's destruction reaches this child again while its own is still in progress.
        // The handle makes sure the parent is not asked to go a second time.
        if (hook == "OnDestroy" && rp) Object::DestroyImmediate(rp.get());
    };
    parent->SetActive(true);
    Log().clear();
    Object::Destroy(child);
    rt.Frame();
    // The child comes first here, the reverse of a destruction that starts at the parent, because
    // its hook is what sets off the parent's.
    EXPECT_EQ(enginetest::Only("OnDestroy"), (V{"c.OnDestroy", "p.OnDestroy"}));
    EXPECT_EQ(enginetest::Only("OnDisable"), (V{"c.OnDisable", "p.OnDisable"}));
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
}

// A behaviour enabled by another one's hook while its object is being activated gets its
// Awake before its OnEnable, and each once.
TEST_F(LifecycleTest, EnablingABehaviourNotYetAwokenRunsAwakeFirst) {
    auto* parent = GameObject::Create("p");
    auto* p = AddRecorder(parent, "p");
    auto* child = GameObject::Create("c", parent->transform());
    auto* c = child->AddComponent<Recorder>();
    c->tag = "c";
    // Done while the hierarchy is inactive, so it logs nothing and the child is still waiting for
    // its Awake.
    c->SetEnabled(false);
    p->onHook = [&](Recorder&, const std::string& hook) {
        if (hook == "Awake") c->SetEnabled(true);
    };
    parent->SetActive(true);
    // The child is awoken and enabled inside the parent's Awake, ahead of the parent's own
    // OnEnable. When the activation gets to the child afterwards, nothing is left to do for it.
    EXPECT_EQ(Log(), (V{"p.Awake", "c.Awake", "c.OnEnable", "p.OnEnable"}));
}

// A component that removes itself in its Awake is not handed back as if it lived.
TEST_F(LifecycleTest, AddComponentReturnsNullWhenTheComponentDestroyedItself) {
    struct SelfRemoving : Behaviour {
        void Awake() override { Object::DestroyImmediate(this); }
    };
    auto* go = GameObject::Create("a");
    EXPECT_EQ(go->AddComponent<SelfRemoving>(), nullptr);
    // The lookup must agree with the returned null: the component is no longer on the object.
    EXPECT_EQ(go->GetComponent<SelfRemoving>(), nullptr);
}

// Tearing a runtime down reaches what hooks add while the scenes are being emptied (a new
// scene, an object kept across loads): every object that got OnEnable gets its OnDestroy.
namespace {
// Kept outside the components because they are read after the runtime and its objects are gone.
int g_enabled = 0, g_destroyed = 0;
struct Counted : Behaviour {
    void OnEnable() override { ++g_enabled; }
    void OnDestroy() override { ++g_destroyed; }
};
}  // namespace

TEST(RuntimeTeardown, ObjectsAddedByTeardownHooksAreTornDownToo) {
    g_enabled = g_destroyed = 0;
    // Works during teardown: its OnDestroy opens a further scene and leaves a counted object that
    // survives scene loads. It does not count itself, so the totals cover just the late objects.
    struct AddsScene : Behaviour {
        void OnDestroy() override {
            // The instance id gives each of the four scenes a name of its own.
            SceneManager::CreateScene("late-" + std::to_string(GetInstanceID()));
            GameObject* late = GameObject::Create("late");
            late->AddComponent<Counted>();
            SceneManager::DontDestroyOnLoad(late);
        }
    };
    {
        Runtime rt;
        for (int i = 0; i < 4; ++i) GameObject::Create("a")->AddComponent<AddsScene>();
    }
    // Four objects add one late object each. Equal counts mean the teardown went on until those
    // were destroyed as well.
    EXPECT_EQ(g_enabled, 4);
    EXPECT_EQ(g_destroyed, 4);
    Runtime rt2;
    EXPECT_EQ(SceneManager::sceneCount(), 0);
}
