#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/data/Templates.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shader.h"
#include "tests/engine/data/TestComponents.h"
#include "tests/engine/data/TestContent.h"

using namespace engine;
using namespace enginetest;
using nlohmann::json;

namespace {

// A two-node model in .gltf form with its buffer in "models/tri.bin": node "Root" (at glTF
// x = 1) holding node "Child" with a mesh of two triangles in two sub-meshes, one of them
// painted with a named shader; "Child" has a box collider.
struct Fixture {
    std::vector<unsigned char> bin;
    json gltf;

    Fixture() {
        float pos[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::uint16_t idx[] = {0, 1, 2, 0, 2, 3};
        bin.resize(sizeof pos + sizeof idx);
        std::memcpy(bin.data(), pos, sizeof pos);
        std::memcpy(bin.data() + sizeof pos, idx, sizeof idx);
        gltf = json::parse(R"({
  "asset": {"version": "2.0"},
  "buffers": [{"uri": "tri.bin", "byteLength": 60}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48},
                  {"buffer": 0, "byteOffset": 48, "byteLength": 12}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 1]},
    {"bufferView": 1, "byteOffset": 0, "componentType": 5123, "count": 3, "type": "SCALAR"},
    {"bufferView": 1, "byteOffset": 6, "componentType": 5123, "count": 3, "type": "SCALAR"}],
  "materials": [
    {"name": "Plain", "pbrMetallicRoughness": {"baseColorFactor": [0.2, 0.4, 0.6, 1]}},
    {"name": "Paint", "extras": {"shader": "CarPaint", "colors": {"_Color2": [1, 1, 0, 1]},
                                 "floats": {"_Glossiness": 0.25}}}],
  "meshes": [{"name": "Tri", "primitives": [
    {"attributes": {"POSITION": 0}, "indices": 1, "material": 0},
    {"attributes": {"POSITION": 0}, "indices": 2, "material": 1}]}],
  "nodes": [
    {"name": "Root", "translation": [1, 0, 2], "children": [1]},
    {"name": "Child", "mesh": 0, "rotation": [0, 0.7071068, 0, 0.7071068],
     "extras": {"collider": {"type": "box", "center": [0.5, 0, 0], "size": [1, 2, 3]}}}],
  "scenes": [{"nodes": [0]}],
  "scene": 0
})");
    }
    std::string Text() const { return gltf.dump(); }
    void WriteTo(const TestContent& c, const std::string& name = "models/tri.gltf") const {
        c.Write(name, Text());
        c.Write("models/tri.bin", std::string(bin.begin(), bin.end()));
    }
};

std::vector<unsigned char> ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { content.Write("layers.json", R"({"8": "Car", "9": "World"})"); }
    Runtime rt;
    TestContent content;
    ErrorLog log;
};

}  // namespace

TEST_F(ModelTest, ReadsMeshesMaterialsAndNodesIntoEngineAxes) {
    Fixture f;
    f.WriteTo(content);
    std::string error;
    auto model = Model::Load("models/tri.gltf", error);
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(model->name(), "tri");
    ASSERT_EQ(model->roots().size(), 1u);
    const Model::Node& root = model->nodes()[std::size_t(model->roots()[0])];
    EXPECT_EQ(root.name, "Root");
    // glTF's +X is the engine's -X.
    EXPECT_FLOAT_EQ(root.position.x, -1.f);
    EXPECT_FLOAT_EQ(root.position.z, 2.f);
    const Model::Node& child = model->nodes()[1];
    // A quarter turn about +Y in glTF is a quarter turn the other way here.
    EXPECT_NEAR(child.rotation.y, -0.7071068f, 1e-6f);
    ASSERT_TRUE(child.collider);
    EXPECT_FLOAT_EQ(child.collider->center.x, -0.5f);
    EXPECT_FLOAT_EQ(child.collider->size.z, 3.f);

    ASSERT_EQ(model->meshes().size(), 1u);
    const Mesh& mesh = *model->meshes()[0].mesh;
    ASSERT_EQ(mesh.subMeshCount(), 2);
    EXPECT_EQ(mesh.vertexCount(), 4);  // the primitives share their vertices
    EXPECT_FLOAT_EQ(mesh.vertices()[1].x, -1.f);
    // Winding is reversed with the mirror: glTF (0, 1, 2) becomes (0, 2, 1).
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(mesh.GetTriangles(1), (std::vector<int>{0, 3, 2}));
    // Normals were computed, facing the front of the triangle: glTF +Z, still +Z.
    EXPECT_NEAR(mesh.normals()[1].z, 1.f, 1e-5f);

    const auto& mats = model->meshes()[0].materials;
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_EQ(mats[0]->shader()->desc().name, "Standard");
    EXPECT_NEAR(mats[0]->GetColor("_Color").g, 0.4f, 1e-6f);
    EXPECT_EQ(mats[1]->shader()->desc().name, "CarPaint");
    EXPECT_NEAR(mats[1]->GetColor("_Color2").b, 0.f, 1e-6f);
    EXPECT_NEAR(mats[1]->GetFloat("_Glossiness"), 0.25f, 1e-6f);

    // Read once: a second load is the same model.
    EXPECT_EQ(Model::Load("models/tri.gltf", error), model);
}

TEST_F(ModelTest, SceneFilePlacesAModelAndAddsComponentsByNodePath) {
    Fixture f;
    f.WriteTo(content);
    content.Scene("placed", R"({"objects": [
  {"name": "Thing", "model": "models/tri.gltf", "layer": "Car", "transform": {"position": [10, 0, 0]},
   "components": [{"type": "Tag", "fields": {"text": "root"}}],
   "nodes": {"Root/Child": {"components": [{"type": "Target", "fields": {"hp": 3, "owner": "Thing/Root/Child"}}],
                            "fields": {"BoxCollider": {"size": [4, 4, 4]}}},
             "Root": {"layer": "World"}},
   "children": [{"name": "Extra"}]},
  {"name": "Goal", "components": [{"type": "Target", "fields": {"owner": "Thing/Root/Child"}}]}
]})");
    std::string error;
    Scene* scene = SceneManager::LoadSceneNow("placed", LoadSceneMode::Single, &error);
    ASSERT_NE(scene, nullptr) << error;
    EXPECT_TRUE(log.errors.empty());

    GameObject* thing = GameObject::Find("Thing");
    ASSERT_NE(thing, nullptr);
    ASSERT_NE(thing->GetComponent<Tag>(), nullptr);
    GameObject* child = GameObject::Find("Thing/Root/Child");
    ASSERT_NE(child, nullptr);
    ASSERT_NE(GameObject::Find("Thing/Extra"), nullptr);
    EXPECT_TRUE(child->activeInHierarchy());
    // The model's nodes take the placing object's layer unless a node sets its own.
    EXPECT_EQ(child->layer(), 9);   // "Car"
    EXPECT_EQ(GameObject::Find("Thing/Root")->layer(), 8);  // "World"

    auto* target = child->GetComponent<Target>();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->hp, 3);
    EXPECT_EQ(target->awakeCount, 1);
    auto* goal = GameObject::Find("Goal")->GetComponent<Target>();
    ASSERT_NE(goal, nullptr);
    // A reference to a Behaviour names the object; here its first Behaviour is the renderer.
    ASSERT_TRUE(goal->owner);
    EXPECT_EQ(goal->owner->gameObject(), child);

    auto* box = child->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->size.x, 4.f);
    auto* filter = child->GetComponent<MeshFilter>();
    auto* renderer = child->GetComponent<MeshRenderer>();
    ASSERT_TRUE(filter && renderer);
    EXPECT_EQ(renderer->sharedMaterials().size(), 2u);
    // World position: the object's, plus the root node's mirrored offset.
    Vector3 p = GameObject::Find("Thing/Root")->transform()->position();
    EXPECT_NEAR(p.x, 9.f, 1e-5f);
    EXPECT_NEAR(p.z, 2.f, 1e-5f);

    // Two placements share the meshes; editing one copies it and leaves the other alone.
    content.Scene("twice", R"({"objects": [{"name": "A", "model": "models/tri.gltf"},
                                          {"name": "B", "model": "models/tri.gltf"}]})");
    ASSERT_NE(SceneManager::LoadSceneNow("twice", LoadSceneMode::Single, &error), nullptr) << error;
    auto* a = GameObject::Find("A/Root/Child")->GetComponent<MeshFilter>();
    auto* b = GameObject::Find("B/Root/Child")->GetComponent<MeshFilter>();
    EXPECT_EQ(a->sharedMesh(), b->sharedMesh());
    auto own = a->mesh();
    auto v = own->vertices();
    v[0].y = 5;
    own->SetVertices(v);
    own->RecalculateBounds();
    EXPECT_NE(a->sharedMesh(), b->sharedMesh());
    EXPECT_FLOAT_EQ(b->sharedMesh()->vertices()[0].y, 0.f);
    EXPECT_FLOAT_EQ(own->bounds().max().y, 5.f);
}

// A template whose root places a model is used like any other template.
TEST_F(ModelTest, ATemplateMadeOfAModelIsInstancedWithItsNodesAndOverrides) {
    Fixture f;
    f.WriteTo(content);
    content.Template("Car", R"({"name": "Car", "model": "models/tri.gltf",
  "components": [{"type": "Target", "fields": {"hp": 1}}],
  "nodes": {"Root/Child": {"components": [{"type": "Tag", "fields": {"text": "part"}}]}}})");
    content.Scene("street",
                  R"({"objects": [{"template": "Car", "name": "Car 1", "fields": {"Target": {"hp": 5}}}]})");
    std::string error;
    ASSERT_NE(SceneManager::LoadSceneNow("street", LoadSceneMode::Single, &error), nullptr) << error;
    GameObject* car = GameObject::Find("Car 1");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetComponent<Target>()->hp, 5);
    GameObject* part = GameObject::Find("Car 1/Root/Child");
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->GetComponent<Tag>(), nullptr);
    EXPECT_EQ(part->GetComponent<Tag>()->text, "part");
    EXPECT_NE(part->GetComponent<MeshRenderer>(), nullptr);

    // And at run time, as a copy of the template.
    GameObject* copy = Object::Instantiate(Templates::Load("Car"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->transform()->Find("Root/Child"), nullptr);
    EXPECT_NE(copy->transform()->Find("Root/Child")->GetComponent<Tag>(), nullptr);
    EXPECT_TRUE(copy->transform()->Find("Root/Child")->gameObject()->activeInHierarchy());
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(ModelTest, ABrokenModelIsReportedOnceAndTheRestOfTheSceneLoads) {
    content.Write("models/broken.glb", "glTF but not really");
    content.Scene("broken", R"({"objects": [
  {"name": "Car 1", "model": "models/broken.glb", "nodes": {"BODY": {"components": [{"type": "Tag"}]}}},
  {"name": "Car 2", "model": "models/broken.glb"},
  {"name": "Car 3", "model": "models/missing.glb"},
  {"name": "Goal", "components": [{"type": "Target", "fields": {"hp": 2}}]}
]})");
    std::string error;
    Scene* scene = SceneManager::LoadSceneNow("broken", LoadSceneMode::Single, &error);
    ASSERT_NE(scene, nullptr) << error;
    EXPECT_EQ(scene->rootCount(), 4);
    ASSERT_NE(GameObject::Find("Goal"), nullptr);
    EXPECT_EQ(GameObject::Find("Car 1")->transform()->childCount(), 0);
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(
        log.errors[0].rfind(
            "content/scenes/broken.json: object 'Car 1', field 'model': content/models/broken.glb: ", 0),
        0u)
        << log.errors[0];
    EXPECT_NE(log.errors[1].find("content/models/missing.glb"), std::string::npos) << log.errors[1];
}

TEST_F(ModelTest, NodePathsThatTheModelDoesNotHaveRefuseTheFile) {
    Fixture f;
    f.WriteTo(content);
    content.Scene("typo", R"({"objects": [{"name": "Thing", "model": "models/tri.gltf",
                                          "nodes": {"Root/Chld": {"components": [{"type": "Tag"}]}}}]})");
    std::string error;
    EXPECT_EQ(SceneManager::LoadSceneNow("typo", LoadSceneMode::Single, &error), nullptr);
    EXPECT_EQ(
        error,
        "content/scenes/typo.json: object 'Thing', field 'nodes': the model has no node at path 'Root/Chld'");
}

// Every way a file can be malformed ends in one error naming the file and the fault.
TEST_F(ModelTest, MalformedFilesAreRefusedWithTheirFault) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> change;  // applied to a sound fixture
        std::string fault;                     // expected after "content/models/tri.gltf: "
    };
    const std::vector<Case> cases = {
        {"bad JSON", [](Fixture&) {}, "parse error at line 1, column 41"},
        {"accessor past its buffer view", [](Fixture& f) { f.gltf["accessors"][0]["count"] = 5; },
         "mesh 0 'Tri', primitive 0, POSITION (accessor 0): 5 elements run past the end of buffer view 0"},
        {"accessor naming no buffer view", [](Fixture& f) { f.gltf["accessors"][1]["bufferView"] = 7; },
         "accessor[1] invalid bufferView"},
        {"buffer view past its buffer", [](Fixture& f) { f.gltf["bufferViews"][1]["byteLength"] = 40; },
         "mesh 0 'Tri', primitive 0, indices (accessor 1): buffer view 1 lies outside its buffer"},
        {"index out of range",
         [](Fixture& f) {
             std::uint16_t bad = 9;
             std::memcpy(f.bin.data() + 48 + 2, &bad, 2);
         },
         "mesh 0 'Tri', primitive 0, indices (accessor 1): index 9 out of range (4 vertices)"},
        {"positions of the wrong type", [](Fixture& f) { f.gltf["accessors"][0]["type"] = "VEC2"; },
         "mesh 0 'Tri', primitive 0, POSITION (accessor 0): unexpected element type"},
        {"unknown shader", [](Fixture& f) { f.gltf["materials"][1]["extras"]["shader"] = "Shiny"; },
         "material 1: unknown shader 'Shiny'"},
        {"node cycle", [](Fixture& f) { f.gltf["nodes"][1]["children"] = {0}; },
         "scene root 0 is also a child"},
        {"nesting too deep",
         [](Fixture& f) {
             json deep = json::array();
             for (int i = 0; i < 200; ++i) deep = json::array({deep});
             f.gltf["extras"] = deep;
         },
         "nested deeper than 128 levels"},
        {"buffer outside the content directory",
         [](Fixture& f) { f.gltf["buffers"][0]["uri"] = "../../secret.bin"; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        c.change(f);
        std::string text = std::string(c.what) == "bad JSON" ? f.Text().substr(0, 40) : f.Text();
        std::string error;
        // The buffer lies beside the file in the content directory.
        content.Write("models/tri.bin", std::string(f.bin.begin(), f.bin.end()));
        auto model = Model::Read(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                 "content/models/tri.gltf", "models", error);
        EXPECT_FALSE(model);
        EXPECT_EQ(error.rfind("content/models/tri.gltf: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }

    // A binary file cut short, and a missing file.
    auto glb = ReadFile(std::filesystem::path(CRASHCAR_SOURCE_DIR) / "content/models/citycar.glb");
    ASSERT_GT(glb.size(), 1000u);
    for (std::size_t keep : {std::size_t(12), std::size_t(100), glb.size() / 2, glb.size() - 1}) {
        SCOPED_TRACE(keep);
        std::string error;
        EXPECT_FALSE(Model::Read(glb.data(), keep, "content/models/cut.glb", "models", error));
        EXPECT_EQ(error.rfind("content/models/cut.glb: ", 0), 0u) << error;
    }
    std::string error;
    EXPECT_FALSE(Model::Load("models/none.glb", error));
    EXPECT_EQ(error.rfind("content/models/none.glb: ", 0), 0u) << error;
}

// The committed kit: what the vehicles built from it rely on.
TEST_F(ModelTest, EveryKitVehicleHasItsNamedPartsCollidersAndStaysInBudget) {
    Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
    std::ifstream kitFile(std::string(CRASHCAR_SOURCE_DIR) + "/content/models/kit.json");
    json kit = json::parse(kitFile);
    ASSERT_GE(kit.size(), 16u);
    std::set<std::string> names;
    for (auto& entry : kit) {
        const std::string file = entry["file"].get<std::string>();
        SCOPED_TRACE(file);
        names.insert(entry["vehicle"].get<std::string>());
        std::string error;
        auto model = Model::Load(file, error);
        ASSERT_TRUE(model) << error;
        std::set<std::string> parts;
        int drawn = 0;
        for (int r : model->roots()) {
            const Model::Node& n = model->nodes()[std::size_t(r)];
            parts.insert(n.name);
            ASSERT_TRUE(n.collider) << n.name;
            ASSERT_TRUE(n.extras.contains("part")) << n.name;
            // The node name starts with its part type.
            EXPECT_EQ(n.name.rfind(n.extras["part"].get<std::string>(), 0), 0u) << n.name;
            if (n.extras["part"] == "WHEEL") {
                EXPECT_EQ(n.collider->kind, Model::Collider::Kind::Other);
                EXPECT_NEAR(n.extras["collider"]["radius"].get<float>(), entry["wheelRadius"].get<float>(),
                            1e-5f);
                // The wheel's pivot is its centre.
                EXPECT_NEAR(n.position.y, entry["wheelRadius"].get<float>(), 1e-3f);
            } else {
                EXPECT_EQ(n.collider->kind, Model::Collider::Kind::Box);
            }
            if (n.mesh >= 0) drawn += model->meshes()[std::size_t(n.mesh)].mesh->vertexCount();
        }
        EXPECT_LE(drawn, 5000);
        for (const char* p : {"BODY",
                              "DASH",
                              "ROOF",
                              "HOOD",
                              "STEERING_WHEEL",
                              "PANEL_BumperFront",
                              "PANEL_BumperRear",
                              "WINDOW_Front",
                              "WINDOW_Rear",
                              "LIGHT_Front",
                              "LIGHT_Rear",
                              "DOOR_FrontLeft",
                              "DOOR_FrontRight",
                              "WHEEL_FrontLeft",
                              "WHEEL_FrontRight",
                              "WHEEL_BackLeft",
                              "WHEEL_BackRight",
                              "BRAKE_FrontLeft",
                              "BRAKE_FrontRight",
                              "BRAKE_BackLeft",
                              "BRAKE_BackRight"})
            EXPECT_TRUE(parts.count(p)) << p;
        // The paint material mixes its two colours by a mask the model carries.
        bool paint = false;
        for (auto& m : model->meshes())
            for (auto& mat : m.materials)
                if (mat->shader()->desc().name == "CarPaint")
                    paint = mat->properties().FindTexture("_PaintMask");
        EXPECT_TRUE(paint);
    }
    for (const char* v :
         {"BASE", "ESTATE", "SPORT", "BUS", "SEDAN", "SUV", "TRUCK", "VAN", "MUSCLE", "CLASSIC"})
        EXPECT_TRUE(names.count(v)) << v;
}

// The effects the kit's cars use are templates made of particle systems.
TEST_F(ModelTest, KitEffectTemplatesLoad) {
    Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
    for (const char* name :
         {"effects/CrashBurst", "effects/EngineSmoke", "effects/EngineFire", "effects/Explosion"}) {
        SCOPED_TRACE(name);
        GameObject* fx = Templates::Load(name);
        ASSERT_NE(fx, nullptr);
        EXPECT_FALSE(fx->GetComponentsInChildren<ParticleSystem>(true).empty());
    }
    EXPECT_TRUE(log.errors.empty());
}
