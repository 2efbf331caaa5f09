/*
 * Loads sound scene and template files and checks the objects, references and lifecycle hooks that
 * result. The fixture writes a layer table, two templates and the "arena" scene to disk for each
 * test but loads nothing, so a test can add files before it triggers a load. Loading the scene
 * pulls in the templates it names; these stay inactive under the runtime's holder, while instances
 * are copies whose inner references point into the copy. The tests follow that path through
 * linking, waking, copying, caching and nested overrides, and end with asynchronous loading. A
 * separate test without the fixture runs two runtimes one after the other.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/data/Content.h"
#include "engine/data/Rotator.h"
#include "engine/data/Templates.h"
#include "tests/engine/data/TestComponents.h"
#include "tests/engine/data/TestContent.h"

using namespace engine;
using namespace enginetest;

namespace {

// Paths in a template start at its root: "Body/Wheel FL" is a grandchild and "." is the root
// itself. The same path syntax serves fields that hold an object, like body, and fields that hold
// a component, like frontWheel. target is left unset, so a value found there later must come from
// an override.
const char* kCar = R"({
  "name": "Car", "layer": "Car",
  "components": [{"type": "CarBody", "fields": {
      "body": "Body", "frontWheel": "Body/Wheel FL", "self": ".", "debris": {"template": "Debris"}, "topSpeed": 20}}],
  "children": [{"name": "Body", "children": [
      {"name": "Wheel FL", "transform": {"position": [-1, 0, 1.5]},
       "components": [{"type": "Wheel", "fields": {"radius": 0.4}}]}]}]
})";

// Spawner 2 refers to Goal, which comes later in the file, and Goal's owner refers back to Spawner
// 2. No order of building objects could satisfy both at once, so references can be resolved only
// when all objects exist. Parked overrides two CarBody fields and leaves the rest to the template.
const char* kArena = R"({"objects": [
  {"name": "Road", "children": [
    {"name": "Spawner 2", "components": [{"type": "Spawner", "fields": {
        "carTemplate": {"template": "Car"}, "spawnPoint": "Road/Point", "target": "Goal",
        "waypoints": ["Road/Point", "Goal"], "interval": 2.5, "count": 3, "label": "north"}}]},
    {"name": "Point", "transform": {"position": [0, 0, 10], "rotation": [0, 90, 0], "scale": [2, 2, 2]}}]},
  {"name": "Goal", "components": [{"type": "Target", "fields": {"hp": 7, "owner": "Road/Spawner 2"}}]},
  {"template": "Car", "name": "Parked", "transform": {"position": [5, 0, 0]},
   "fields": {"CarBody": {"target": "Goal", "topSpeed": 3}}},
  {"name": "Hidden", "active": false, "components": [{"type": "Target", "fields": {"owner": "Goal"}}]},
  {"name": "Off", "components": [{"type": "Target", "enabled": false, "fields": {"owner": "Goal"}}]}
]})";

// Members are constructed before SetUp() runs and destroyed in reverse order, so the runtime
// outlives content and log.
class SceneFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters are static and would otherwise carry over from an earlier test in the same
        // process.
        HookCounts::Reset();
        // Maps the layer name used in kCar to a number: "Car" becomes 9, which the tests compare
        // with layer().
        content.Write("layers.json", R"({"8": "World", "9": "Car"})");
        content.Template("Car", kCar);
        content.Template("Debris", R"({"components": [{"type": "Tag", "fields": {"text": "bits"}}]})");
        content.Scene("arena", kArena);
    }
    template <class T>
    static T* On(const char* path) {
        // A missing object and a missing component both give null, so callers check the result
        // before using it.
        GameObject* o = GameObject::Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    Runtime rt;
    TestContent content;
    ErrorLog log;
};

}  // namespace

TEST_F(SceneFileTest, ReferencesPointToObjectsComponentsAndTemplatesOfTheFile) {
    std::string error;
    Scene* scene = SceneManager::LoadSceneNow("arena", LoadSceneMode::Single, &error);
    ASSERT_NE(scene, nullptr) << error;
    // Road, Goal, Parked, Hidden and Off; the inactive root counts too.
    ASSERT_EQ(scene->rootCount(), 5);

    auto* spawner = On<Spawner>("Road/Spawner 2");
    auto* goal = On<Target>("Goal");
    GameObject* point = GameObject::Find("Road/Point");
    ASSERT_TRUE(spawner && goal && point);
    // The scene load has already read this template, so the call returns the cached object. That
    // makes the pointer comparison with carTemplate meaningful.
    GameObject* car = Templates::Load("Car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(spawner->carTemplate.get(), car);
    // The path names an object, but the field holds a Transform, so the reference resolves to that
    // object's component.
    EXPECT_EQ(spawner->spawnPoint.get(), point->transform());
    EXPECT_EQ(spawner->target.get(), goal);
    ASSERT_EQ(spawner->waypoints.size(), 2u);
    EXPECT_EQ(spawner->waypoints[0].get(), point);
    EXPECT_EQ(spawner->waypoints[1].get(), goal->gameObject());
    EXPECT_FLOAT_EQ(spawner->interval, 2.5f);
    EXPECT_EQ(spawner->count, 3);
    EXPECT_EQ(spawner->label, "north");
    EXPECT_EQ(goal->owner.get(), spawner);
    EXPECT_EQ(goal->hp, 7);
    EXPECT_TRUE(Vector3::Distance(point->transform()->localPosition(), Vector3(0, 0, 10)) < 1e-5f);
    EXPECT_NEAR(point->transform()->localEulerAngles().y, 90.f, 1e-3f);
    EXPECT_TRUE(Vector3::Distance(point->transform()->localScale(), Vector3(2, 2, 2)) < 1e-5f);

    // The template is kept, inactive, under the runtime's holder; its own references point
    // into itself.
    EXPECT_FALSE(car->activeInHierarchy());
    EXPECT_EQ(car->parentObject(), Runtime::Current().templateHolder());
    EXPECT_EQ(car->layer(), 9);
    auto* carBody = car->GetComponent<CarBody>();
    ASSERT_NE(carBody, nullptr);
    EXPECT_EQ(carBody->body.get(), car->transform()->Find("Body")->gameObject());
    EXPECT_EQ(carBody->self.get(), car);
    EXPECT_EQ(carBody->debris.get(), Templates::Load("Debris"));
    // Only the instance in the scene sets target. An empty reference here shows that the override
    // was applied to the copy and did not leak back into the template.
    EXPECT_FALSE(carBody->target);
    EXPECT_FLOAT_EQ(carBody->topSpeed, 20.f);

    // The instance in the scene is a copy with its own inner references and the overrides,
    // whose paths are paths of the scene.
    GameObject* parked = GameObject::Find("Parked");
    ASSERT_NE(parked, nullptr);
    auto* parkedBody = parked->GetComponent<CarBody>();
    ASSERT_NE(parkedBody, nullptr);
    EXPECT_NE(parkedBody, carBody);
    // Inner references are moved to the copy: body now points to Parked's own child and no longer
    // to the template's.
    EXPECT_EQ(parkedBody->body.get(), GameObject::Find("Parked/Body"));
    EXPECT_EQ(parkedBody->frontWheel.get(), On<Wheel>("Parked/Body/Wheel FL"));
    EXPECT_EQ(parkedBody->self.get(), parked);
    EXPECT_EQ(parkedBody->debris.get(), Templates::Load("Debris"));
    // "Goal" is looked up from the scene's roots, as the template contains no such object.
    EXPECT_EQ(parkedBody->target.get(), goal);
    // The override's 3 replaces the template's 20, while the wheel radius of 0.4, which no
    // override mentions, comes through unchanged.
    EXPECT_FLOAT_EQ(parkedBody->topSpeed, 3.f);
    EXPECT_FLOAT_EQ(On<Wheel>("Parked/Body/Wheel FL")->radius, 0.4f);
    EXPECT_EQ(parked->layer(), 9);
    EXPECT_TRUE(Vector3::Distance(parked->transform()->position(), Vector3(5, 0, 0)) < 1e-5f);
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(SceneFileTest, ActivationRunsAwakeOnceEverythingIsLinkedAndNeverOnTemplates) {
    ASSERT_NE(SceneManager::LoadSceneNow("arena"), nullptr);
    auto* spawner = On<Spawner>("Road/Spawner 2");
    auto* goal = On<Target>("Goal");
    auto* parked = On<CarBody>("Parked");
    ASSERT_TRUE(spawner && goal && parked);
    // The elements have different component types, so the list type is spelled out to convert them
    // to their common base Probe.
    for (Probe* p : std::initializer_list<Probe*>{spawner, goal, parked, On<Wheel>("Parked/Body/Wheel FL")}) {
        EXPECT_EQ(p->awakeCount, 1) << p->gameObject()->name();
        EXPECT_EQ(p->enableCount, 1) << p->gameObject()->name();
        // Spawner 2 and Goal refer to each other. Linking and waking them one by one would leave
        // one of them with an empty reference in its Awake, so all links have to be in place
        // before the first hook runs.
        EXPECT_TRUE(p->linkedAtAwake) << p->gameObject()->name();
    }
    // An inactive object sleeps; a disabled behaviour wakes but is not enabled.
    Scene* scene = SceneManager::GetActiveScene();
    GameObject* hidden = nullptr;
    GameObject* off = nullptr;
    // The root list includes inactive objects, so Hidden can be picked out by name here.
    for (GameObject* r : scene->GetRootGameObjects()) {
        if (r->name() == "Hidden") hidden = r;
        if (r->name() == "Off") off = r;
    }
    ASSERT_TRUE(hidden && off);
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_EQ(hidden->GetComponent<Target>()->awakeCount, 0);
    EXPECT_FALSE(off->GetComponent<Target>()->enabled());
    EXPECT_EQ(off->GetComponent<Target>()->awakeCount, 1);
    EXPECT_EQ(off->GetComponent<Target>()->enableCount, 0);
    // The postponed Awake runs during this call, without a frame in between, and its references
    // were linked back at load time.
    hidden->SetActive(true);
    EXPECT_TRUE(hidden->GetComponent<Target>()->linkedAtAwake);

    GameObject* car = Templates::Load("Car");
    EXPECT_EQ(car->GetComponent<CarBody>()->awakeCount, 0);
    EXPECT_EQ(car->transform()->Find("Body/Wheel FL")->gameObject()->GetComponent<Wheel>()->awakeCount, 0);
    // Frames must not wake the template, nor wake the spawner a second time.
    rt.Frames(3);
    EXPECT_EQ(car->GetComponent<CarBody>()->awakeCount, 0);
    EXPECT_EQ(spawner->awakeCount, 1);
}

TEST_F(SceneFileTest, InstantiatedTemplateRemapsInnerReferencesAndKeepsOuterOnes) {
    ASSERT_NE(SceneManager::LoadSceneNow("arena"), nullptr);
    GameObject* car = Templates::Load("Car");
    ASSERT_NE(car, nullptr);
    // The template is inactive under its holder, yet the copy comes out active, in the active
    // scene and already awake.
    GameObject* copy = Object::Instantiate(car, Vector3(1, 2, 3), Quaternion::identity());
    ASSERT_NE(copy, nullptr);
    auto* body = copy->GetComponent<CarBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->scene(), SceneManager::GetActiveScene());
    EXPECT_EQ(body->body.get(), copy->transform()->Find("Body")->gameObject());
    EXPECT_EQ(body->frontWheel.get(),
              copy->transform()->Find("Body/Wheel FL")->gameObject()->GetComponent<Wheel>());
    EXPECT_EQ(body->self.get(), copy);
    EXPECT_EQ(body->debris.get(), Templates::Load("Debris"));  // outside the copied hierarchy
    EXPECT_EQ(body->awakeCount, 1);
    EXPECT_TRUE(body->linkedAtAwake);
    EXPECT_EQ(car->GetComponent<CarBody>()->awakeCount, 0);

    // A copy of the scene's instance keeps its reference to the scene's goal.
    GameObject* parkedCopy = Object::Instantiate(GameObject::Find("Parked"));
    ASSERT_NE(parkedCopy, nullptr);
    EXPECT_EQ(parkedCopy->GetComponent<CarBody>()->target.get(), On<Target>("Goal"));
    EXPECT_EQ(parkedCopy->GetComponent<CarBody>()->self.get(), parkedCopy);
}

TEST_F(SceneFileTest, TemplatesAreReadOncePerRuntimeAndMissingOnesLogOneError) {
    GameObject* first = Templates::Load("Car");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Templates::Load("Car"), first);
    // Only Car was requested; Debris was loaded along with it because Car's debris field names it.
    EXPECT_EQ(Runtime::Current().templateHolder()->childObjects().size(), 2u);  // Car and Debris
    EXPECT_EQ(Templates::Load("Carr"), nullptr);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], "no template named 'Carr'");

    // A kept template that was destroyed is read again on the next use.
    Ref<GameObject> gone(first);
    Object::DestroyImmediate(first);
    EXPECT_FALSE(gone);
    GameObject* again = Templates::Load("Car");
    ASSERT_NE(again, nullptr);
    // The second read builds new links: self points to the new root and not to the destroyed one.
    EXPECT_EQ(again->GetComponent<CarBody>()->self.get(), again);
}

// Does without the fixture, whose runtime would live for the whole test. Here the first runtime
// has to end before the second begins, while the content files and the Ref outlive it.
TEST(SceneFileRuntimes, AFreshRuntimeStartsWithoutTemplates) {
    TestContent content;
    content.Template("Solo", R"({"components": [{"type": "Tag", "fields": {"text": "one"}}]})");
    Ref<GameObject> first;
    {
        Runtime rt;
        first = Templates::Load("Solo");
        ASSERT_TRUE(first);
        content.Template("Solo", R"({"components": [{"type": "Tag", "fields": {"text": "two"}}]})");
        // The file already says "two", but the cached template still answers with "one": a change
        // on disk has no effect while the template is kept.
        EXPECT_EQ(Templates::Load("Solo")->GetComponent<Tag>()->text, "one");
    }
    // Ending the runtime destroyed its templates, and the Ref noticed.
    EXPECT_FALSE(first);
    Runtime rt;
    GameObject* second = Templates::Load("Solo");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetComponent<Tag>()->text, "two");
}

TEST_F(SceneFileTest, TemplateVariantsAndNestedInstancesTakeTheOutermostOverride) {
    content.Template("Wheel",
                     R"({"name": "Wheel", "components": [{"type": "Wheel", "fields": {"radius": 0.3}}]})");
    // A variant: the root of Truck is itself an instance of Car. Its overrides are applied on top
    // of Car's values, and an instance of Truck can override them again.
    content.Template("Truck", R"({"template": "Car", "name": "Truck",
        "fields": {"CarBody": {"topSpeed": 8, "self": "."}},
        "transform": {"scale": [2, 2, 2]}})");
    // The second child has no name of its own and takes the template's, so it is found as
    // "Rig/Wheel".
    content.Template("Rig", R"({"name": "Rig", "children": [
        {"template": "Wheel", "name": "Spare", "fields": {"Wheel": {"radius": 0.9}}},
        {"template": "Wheel"}]})");
    content.Scene("yard", R"({"objects": [
        {"template": "Truck", "name": "T1", "fields": {"CarBody": {"topSpeed": 5}}, "transform": {"position": [0, 0, 4]}},
        {"template": "Truck", "name": "T2"},
        {"template": "Rig"}]})");
    // No error string is passed, so a failure message is taken from the log; the check for empty
    // guards the index.
    ASSERT_NE(SceneManager::LoadSceneNow("yard"), nullptr) << (log.errors.empty() ? "" : log.errors[0]);
    auto* t1 = On<CarBody>("T1");
    auto* t2 = On<CarBody>("T2");
    ASSERT_TRUE(t1 && t2);
    // Car says 20, Truck 8 and the scene 5 for T1, so the outermost value wins. T2 sets nothing
    // and keeps Truck's 8.
    EXPECT_FLOAT_EQ(t1->topSpeed, 5.f);
    EXPECT_FLOAT_EQ(t2->topSpeed, 8.f);
    EXPECT_EQ(t1->self.get(), t1->gameObject());
    EXPECT_EQ(t1->body.get(), GameObject::Find("T1/Body"));
    // Transform parts are overridden separately: T1 gives only a position, so the scale of 2 from
    // Truck survives.
    EXPECT_TRUE(Vector3::Distance(t1->transform()->localScale(), Vector3(2, 2, 2)) < 1e-5f);
    EXPECT_TRUE(Vector3::Distance(t1->transform()->localPosition(), Vector3(0, 0, 4)) < 1e-5f);
    EXPECT_FLOAT_EQ(On<Wheel>("Rig/Spare")->radius, 0.9f);
    EXPECT_FLOAT_EQ(On<Wheel>("Rig/Wheel")->radius, 0.3f);
}

TEST_F(SceneFileTest, AsyncAdditiveLoadHoldsAtNinetyPercentAndStallsAQueuedUnload) {
    content.Scene("second", R"({"objects": [{"name": "SecondRoot"}]})");
    content.Scene(
        "extra",
        R"({"objects": [{"name": "Extra", "components": [{"type": "Target", "fields": {"owner": "Extra"}}]}]})");
    ASSERT_NE(SceneManager::LoadSceneNow("arena"), nullptr);
    Scene* second = SceneManager::LoadSceneNow("second", LoadSceneMode::Additive);
    ASSERT_NE(second, nullptr);

    auto load = SceneManager::LoadSceneAsync("extra", LoadSceneMode::Additive);
    ASSERT_NE(load, nullptr);
    // Has to be set before the first frame runs, or the load could complete and activate the
    // scene.
    load->allowSceneActivation = false;
    // Queued behind the held load, so it has to wait although the scene to unload is unrelated.
    auto unload = SceneManager::UnloadSceneAsync(second);
    ASSERT_NE(unload, nullptr);
    rt.Frames(10);
    // Ten frames pass, yet progress stays at 0.9 and Extra cannot be found: the last tenth stands
    // for activation.
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_FALSE(unload->isDone());
    EXPECT_EQ(GameObject::Find("Extra"), nullptr);
    EXPECT_NE(GameObject::Find("SecondRoot"), nullptr);

    load->allowSceneActivation = true;
    // One frame is enough to activate the scene and run its hooks; the unload gets two more below.
    rt.Frame();
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.f);
    auto* extra = On<Target>("Extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->awakeCount, 1);
    EXPECT_TRUE(extra->linkedAtAwake);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "arena");  // additive keeps the active scene
    rt.Frames(2);
    EXPECT_TRUE(unload->isDone());
    EXPECT_EQ(GameObject::Find("SecondRoot"), nullptr);
    // arena and extra remain of the three scenes.
    EXPECT_EQ(SceneManager::sceneCount(), 2);
}
