/*
 * Feeds broken scene and template files to the loader and checks both the error text and that
 * nothing of the refused scene stays behind. A table pairs the content of a bad scene, and of any
 * templates it uses, with the expected message; one loop writes the files, loads the scene on top
 * of a sound one and compares scenes, live components and hook counts with the state before. The
 * other tests cover brackets inside texts, scene names that cannot be loaded, and a broken
 * template requested from code. The hook counters are static, so they are reset between the setup
 * load and the load under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/data/Templates.h"
#include "tests/engine/data/TestComponents.h"
#include "tests/engine/data/TestContent.h"

using namespace engine;
using namespace enginetest;

namespace {

// Cases() fills this by position, so the order of the fields matters. The two fields with defaults
// stand last; a case that sets templatesKept has to spell out prefix too, as in "false, 1".
struct BadFile {
    const char* what;
    std::string scene;                                           // content of scenes/bad.json
    std::vector<std::pair<std::string, std::string>> templates;  // name, content
    std::string error;                                           // the one expected error
    bool prefix = false;                                         // compare only the start of it
    size_t templatesKept = 0;  // sound templates read on the way stay cached
};

// A valid scene around one broken spot, so each case shows that the whole file is refused.
std::string Around(const std::string& spawnerFields, const std::string& extraRoot = "") {
    // The pieces are joined as plain text. spawnerFields lands inside the braces of Spawner 2's
    // fields, and a non-empty extraRoot becomes a third root after Goal and Road, with the
    // separating comma added here. Around("", X) thus leaves Spawner 2 with empty fields and puts
    // the error into X alone. Both arguments must be JSON fragments without outer commas, as
    // nothing is escaped.
    return R"({"objects": [
  {"name": "Goal", "components": [{"type": "Target", "fields": {"hp": 1}}]},
  {"name": "Road", "children": [
    {"name": "Spawner 1", "components": [{"type": "Spawner", "fields": {"target": "Goal"}}]},
    {"name": "Spawner 2", "components": [{"type": "Spawner", "fields": {)" +
           spawnerFields + R"(}}]}]})" + (extraRoot.empty() ? "" : ",\n  " + extraRoot) + "\n]}";
}

// Nested(2) gives "[[]]". The brackets balance, so the text is valid JSON and its depth is the one
// thing to object to.
std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

const std::string kFile = "content/scenes/bad.json";
// Needs kFile to be initialised already, which holds because both are in one translation unit and
// kFile is defined first. The path names Spawner 2 because that is where Around() inserts its
// first argument.
const std::string kAt = kFile + ": object 'Road/Spawner 2', component 'Spawner', ";

// Messages run from the outside in: file, object path, component, field, reason. An error inside a
// template follows the place in the scene that asked for it, so both files are named. The bad JSON
// text is 26 characters long and breaks off there, so the parser reports column 27; prefix leaves
// the rest of the parser's wording uncompared.
std::vector<BadFile> Cases() {
    // In the three override cases the Car template is sound and stays cached, hence templatesKept
    // is 1; a template that is itself refused leaves 0. Paths in an override are scene paths:
    // "Body" exists inside Car, yet the scene has no root of that name, so the reference dangles.
    return {
        {"bad JSON",
         R"({"objects": [{"name": "A",)",
         {},
         kFile + ": not valid JSON: parse error at line 1, column 27",
         true},
        {"not a scene", R"([1, 2])", {}, kFile + R"(: expected an object {"objects": [...]})"},
        {"nesting too deep",
         Around(R"("label": )" + Nested(100000)),
         {},
         kFile + ": nested deeper than 128 levels"},
        {"too many objects, refused before any is built",
         [] {
             std::string crowd = R"({"objects": [{"name": "Crowd", "children": [)";
             // The bound is inclusive: 0 to 200000 makes 200001 children, and Crowd itself brings
             // the total to 200002, above the limit of 200000. The first child has i equal to 0
             // and so gets no comma.
             for (int i = 0; i <= 200000; ++i) crowd += i ? ",{}" : "{}";
             return crowd + "]}]}";
         }(),
         {},
         kFile + ": more than 200000 objects"},
        {"unknown component type",
         Around("", R"({"name": "X", "components": [{"type": "Spawnr"}]})"),
         {},
         kFile + ": object 'X', component 'Spawnr': no component type named 'Spawnr'"},
        {"unknown field", Around(R"("intervl": 2)"), {}, kAt + "field 'intervl': no such field"},
        {"wrong value type",
         Around(R"("interval": "fast")"),
         {},
         kAt + "field 'interval': expected a number"},
        {"whole number out of range",
         Around(R"("count": 5000000000)"),
         {},
         kAt + "field 'count': number out of range"},
        {"dangling reference",
         Around(R"("spawnPoint": "Road/Nowhere")"),
         {},
         kAt + "field 'spawnPoint': no object at path 'Road/Nowhere'"},
        {"dangling reference in a list",
         Around(R"("waypoints": ["Goal", "Road/Nope"])"),
         {},
         kAt + "field 'waypoints': [1]: no object at path 'Road/Nope'"},
        {"reference to a missing component",
         Around(R"("target": "Road")"),
         {},
         kAt + "field 'target': object 'Road' has no component 'Target'"},
        {"missing template in a field",
         Around(R"("carTemplate": {"template": "Carr"})"),
         {},
         kAt + "field 'carTemplate': no template named 'Carr'"},
        {"template name leaving the content directory",
         Around(R"("carTemplate": {"template": "../scenes/bad"})"),
         {},
         kAt + "field 'carTemplate': template name '../scenes/bad' refused: content path "
               "'templates/../scenes/bad.json' refused: '..' would leave the content directory"},
        {"unknown layer",
         Around("", R"({"name": "X", "layer": "Cars"})"),
         {},
         kFile + ": object 'X', field 'layer': no layer named 'Cars'"},
        {"layer number out of range",
         Around("", R"({"name": "X", "layer": 32})"),
         {},
         kFile + ": object 'X', field 'layer': a layer number is 0..31"},
        {"unknown object key",
         Around("", R"({"name": "X", "colour": "red"})"),
         {},
         kFile + ": object 'X': unknown key 'colour' in an object"},
        {"bad rotation",
         Around("", R"({"name": "X", "transform": {"rotation": [0, 90]}})"),
         {},
         kFile + ": object 'X', field 'transform.rotation': expected an array of 3 numbers (Euler angles in "
                 "degrees)"},
        {"disabling a plain component",
         Around("", R"({"name": "X", "components": [{"type": "Tag", "enabled": false}]})"),
         {},
         kFile + ": object 'X', component 'Tag', field 'enabled': only Behaviours can be disabled"},
        {"missing template instance",
         Around("", R"({"template": "Carr", "name": "Car 1"})"),
         {},
         kFile + ": object 'Car 1', field 'template': no template named 'Carr'"},
        {"broken template",
         Around("", R"({"template": "Car"})"),
         {{"Car",
           R"({"name": "Car", "children": [{"name": "Body", "components": [{"type": "Wheel", "fields": {"radius": true}}]}]})"}},
         kFile + ": object 'Car', field 'template': content/templates/Car.json: object 'Car/Body', component "
                 "'Wheel', "
                 "field 'radius': expected a number"},
        {"dangling reference in a template",
         Around("", R"({"template": "Car"})"),
         {{"Car",
           R"({"components": [{"type": "CarBody", "fields": {"body": "Bodyy"}}], "children": [{"name": "Body"}]})"}},
         kFile + ": object 'Car', field 'template': content/templates/Car.json: object 'Car', component "
                 "'CarBody', "
                 "field 'body': no object at path 'Bodyy'"},
        {"template containing itself",
         Around("", R"({"template": "Loop"})"),
         {{"Loop", R"({"name": "Loop", "children": [{"template": "Loop", "name": "Inner"}]})"}},
         kFile + ": object 'Loop', field 'template': content/templates/Loop.json: object 'Loop/Inner', field "
                 "'template': "
                 "template 'Loop' contains an instance of itself"},
        {"override of a component the template lacks",
         Around("", R"({"template": "Car", "fields": {"Spawner": {"count": 1}}})"),
         {{"Car", R"({"components": [{"type": "Wheel"}]})"}},
         kFile + ": object 'Car', component 'Spawner': the template has no component 'Spawner' on its root",
         false,
         1},
        {"override of an unknown field",
         Around("", R"({"template": "Car", "fields": {"Wheel": {"size": 1}}})"),
         {{"Car", R"({"components": [{"type": "Wheel"}]})"}},
         kFile + ": object 'Car', component 'Wheel', field 'size': no such field",
         false,
         1},
        {"dangling reference in an override",
         Around("", R"({"template": "Car", "fields": {"CarBody": {"target": "Body"}}})"),
         {{"Car", R"({"components": [{"type": "CarBody"}], "children": [{"name": "Body"}]})"}},
         kFile + ": object 'Car', component 'CarBody', field 'target': no object at path 'Body'",
         false,
         1},
    };
}

}  // namespace

TEST(SceneFileErrors, MalformedFilesAreRefusedWithOneErrorNamingThePlace) {
    // The vector is a temporary that the range-for keeps alive until the loop ends, so c stays
    // valid throughout.
    for (const BadFile& c : Cases()) {
        SCOPED_TRACE(c.what);
        // A new runtime per case keeps cached templates and loaded scenes of one case out of the
        // next.
        Runtime rt;
        TestContent content;
        ErrorLog log;
        content.Scene("base", R"({"objects": [{"name": "Base"}]})");
        content.Scene("bad", c.scene);
        for (auto& [name, text] : c.templates) content.Template(name, text);
        // A failure here returns from the whole test and skips the remaining cases, unlike the
        // EXPECT checks below, which let the loop go on.
        ASSERT_NE(SceneManager::LoadSceneNow("base"), nullptr);
        // Loading "base" may already have moved the counters. Resetting after it, and reading the
        // baseline after the reset, ties the numbers below to the refused load.
        HookCounts::Reset();
        const int liveBefore = HookCounts::live;

        std::string error;
        // Additive mode keeps "base" loaded, so the scene count of 1 further down means that "bad"
        // added nothing.
        EXPECT_EQ(SceneManager::LoadSceneNow("bad", LoadSceneMode::Additive, &error), nullptr);
        if (c.prefix)
            EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
        else
            EXPECT_EQ(error, c.error);
        // The error goes to the caller who asked for it, not also to the log.
        EXPECT_TRUE(log.errors.empty());

        // Nothing half-loaded: no scene, no objects, no hooks.
        EXPECT_EQ(SceneManager::sceneCount(), 1);
        EXPECT_EQ(SceneManager::GetSceneByName("bad"), nullptr);
        GameObject* holder = Runtime::Current().templateHolder();
        // Probes inside cached templates are legitimately alive, so they are added to the
        // baseline. With a sound Car holding one Wheel, the expected value is liveBefore + 1.
        EXPECT_EQ(HookCounts::live,
                  liveBefore + static_cast<int>(holder->GetComponentsInChildren<Probe>(true).size()));
        EXPECT_EQ(HookCounts::awakes, 0);
        EXPECT_EQ(HookCounts::enables, 0);
        EXPECT_EQ(holder->childObjects().size(), c.templatesKept);
        // Running frames would expose an Awake that had merely been deferred by the refused load.
        rt.Frames(2);
        EXPECT_EQ(HookCounts::awakes, 0);
    }
}

// Brackets inside texts are not nesting, escaped quotes do not end a text.
TEST(SceneFileErrors, BracketsInsideTextsAreNotNesting) {
    // If the escaped quote ended the name, the four braces after it would count as nesting and the
    // quotes would no longer pair up.
    Runtime rt;
    TestContent content;
    content.Scene("texts", R"({"objects": [{"name": "[[[[ \" {{{{"}]})");
    // 200 brackets exceed the limit of 128 levels, so this scene would be refused if brackets
    // inside a text were counted.
    const std::string deep(200, '[');
    content.Scene("more", R"({"objects": [{"name": ")" + deep + R"("}]})");
    std::string error;
    Scene* scene = SceneManager::LoadSceneNow("texts", LoadSceneMode::Single, &error);
    ASSERT_NE(scene, nullptr) << error;
    EXPECT_EQ(scene->GetRootGameObjects().at(0)->name(), "[[[[ \" {{{{");
    ASSERT_NE(SceneManager::LoadSceneNow("more", LoadSceneMode::Single, &error), nullptr) << error;
}

TEST(SceneFileErrors, UnknownAndEscapingSceneNamesAreRefused) {
    Runtime rt;
    TestContent content;
    ErrorLog log;
    // This file really exists, one level above the scenes folder. The refusal of "../secret"
    // therefore comes from the ".." in the name and not from a missing file, and the last check
    // would find the object Secret had it been read.
    content.Write("secret.json", R"({"objects": [{"name": "Secret"}]})");
    std::string error;
    EXPECT_EQ(SceneManager::LoadSceneNow("missing", LoadSceneMode::Single, &error), nullptr);
    EXPECT_EQ(error, "content/scenes/missing.json: no such file");
    EXPECT_EQ(SceneManager::LoadSceneNow("../secret", LoadSceneMode::Single, &error), nullptr);
    EXPECT_EQ(error,
              "content/scenes/../secret.json: content path 'scenes/../secret.json' refused: '..' would leave "
              "the content directory");
    // This overload reports failure through its result and takes no error string here.
    EXPECT_FALSE(SceneManager::LoadScene("../secret"));
    EXPECT_EQ(GameObject::Find("Secret"), nullptr);
}

TEST(SceneFileErrors, ABrokenTemplateAskedForByGameCodeLogsOneError) {
    Runtime rt;
    TestContent content;
    ErrorLog log;
    content.Template("Car",
                     R"({"name": "Car", "components": [{"type": "Wheel", "fields": {"radius": "big"}}]})");
    // No error string is passed, so the message has to arrive in the log, the reverse of the scene
    // loads above that hand one in.
    EXPECT_EQ(Templates::Load("Car"), nullptr);
    // Must stop the test on a mismatch, because the next check indexes errors[0].
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(
        log.errors[0],
        "content/templates/Car.json: object 'Car', component 'Wheel', field 'radius': expected a number");
    // The refused template is not cached, which is what allows the rewritten file to be read
    // below.
    EXPECT_EQ(Runtime::Current().templateHolder()->childObjects().size(), 0u);
    // Fixed on disk, it loads on the next request.
    content.Template("Car", R"({"name": "Car", "components": [{"type": "Wheel", "fields": {"radius": 2}}]})");
    ASSERT_NE(Templates::Load("Car"), nullptr);
    EXPECT_FLOAT_EQ(Templates::Load("Car")->GetComponent<Wheel>()->radius, 2.f);
}
