// Meshes, materials, textures and their scene-file descriptions, without a GPU.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// Primitives wind clockwise seen from outside: each face's (b - a) × (c - a) points along its
// vertex normals, and away from the centre for closed shapes.
TEST(MeshPrimitives, FacesPointOutwardsAndMatchTheirSize) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        // Half the full size along each axis: the 2 by 1 by 4 box expects 1, 0.5 and 2, and the
        // flat shapes expect 0 along their thin axis.
        Vector3 extents;
        bool closed;
    } cases[] = {
        {"box", Mesh::CreateBox({2, 1, 4}, 3), {1, 0.5f, 2}, true},
        {"cylinder", Mesh::CreateCylinder(0.5f, 2, 12), {0.5f, 1, 0.5f}, true},
        {"sphere", Mesh::CreateSphere(0.5f, 12, 8), {0.5f, 0.5f, 0.5f}, true},
        {"plane", Mesh::CreatePlane({10, 10}, 2), {5, 0, 5}, false},
        {"quad", Mesh::CreateQuad({1, 1}), {0.5f, 0.5f, 0}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& v = c.mesh->vertices();
        const auto& n = c.mesh->normals();
        auto tris = c.mesh->triangles();
        ASSERT_GT(tris.size(), 0u);
        // Each run of three indices is one triangle.
        for (std::size_t i = 0; i < tris.size(); i += 3) {
            Vector3 a = v[tris[i]], b = v[tris[i + 1]], cc = v[tris[i + 2]];
            Vector3 face = Vector3::Cross(b - a, cc - a);
            // The cross product's length is twice the triangle's area, so one below 1e-6 (1e-12
            // squared) has no usable direction to compare with a normal.
            if (face.sqrMagnitude() < 1e-12f) continue;  // degenerate pole triangles
            ASSERT_GT(Vector3::Dot(face, n[tris[i]]), 0) << "triangle " << i / 3;
            if (c.closed) {
                // The centroid serves as the outward direction because the closed shapes are
                // centred on the origin. The plane and the quad pass through the origin, where
                // this dot product would be 0 and fail.
                ASSERT_GT(Vector3::Dot(face, (a + b + cc) / 3), 0) << "triangle " << i / 3;
            }
        }
        Bounds b = c.mesh->bounds();
        EXPECT_NEAR(b.extents.x, c.extents.x, 1e-4f);
        EXPECT_NEAR(b.extents.y, c.extents.y, 1e-4f);
        EXPECT_NEAR(b.extents.z, c.extents.z, 1e-4f);
    }
}

TEST(MeshEditing, VertexEditsUpdateBoundsAndBadIndicesAreRefused) {
    auto m = Mesh::CreateBox({1, 1, 1}, 2);
    // A copy, so the edits below do not reach the mesh until SetVertices hands them back.
    auto v = m->vertices();
    for (auto& p : v)
        if (p.x > 0.4f) p.x -= 0.3f;  // a dent written back by game code
    // The face at x = 0.5 is now at 0.2, and the bounds must follow without a separate call.
    m->SetVertices(v);
    // This accepts -0.06 to 0.46 and the next check trims the top to 0.45. Stale bounds, still at
    // 0.5, would fail both.
    EXPECT_NEAR(m->bounds().max().x, 0.5f - 0.3f + 0.0f, 0.26f);
    EXPECT_LT(m->bounds().max().x, 0.45f);
    m->RecalculateNormals();
    EXPECT_EQ(m->normals().size(), v.size());
    int before = m->triangleCount();
    // Index 100000 lies far beyond the vertex count, so the whole list is refused and the old
    // triangles stay. Accepting it would leave a count of 1.
    m->SetTriangles({0, 1, 100000});
    EXPECT_EQ(m->triangleCount(), before);
    auto copy = m->Clone();
    copy->SetVertices({});
    EXPECT_EQ(m->vertexCount(), int(v.size())) << "a clone is independent";
}

TEST(Textures, PixelsRoundTripThroughPng) {
    // Valid pixels are x 0 to 2 and y 0 to 1, so (2, 1) below is the far corner.
    Texture2D t(3, 2, TextureFormat::RGBA32, false);
    t.Fill(Color::black());
    t.SetPixel(0, 0, Color::red());
    t.SetPixel(2, 1, Color(0, 0, 1, 0.5f));
    t.SetPixel(5, 5, Color::white());  // outside: ignored
    auto png = t.EncodeToPNG();
    ASSERT_FALSE(png.empty());
    // Starts at 1 by 1, so the sizes checked below can only come from the decoded image.
    Texture2D back(1, 1);
    ASSERT_TRUE(back.LoadImage(png));
    EXPECT_EQ(back.width(), 3);
    EXPECT_EQ(back.height(), 2);
    EXPECT_TRUE(Color32(back.GetPixel(0, 0)) == Color32(255, 0, 0, 255)) << "row 0 is the bottom both ways";
    // Alpha 0.5 is 127.5 on the byte scale and is stored rounded up, as 128.
    EXPECT_TRUE(Color32(back.GetPixel(2, 1)) == Color32(0, 0, 255, 128));
    EXPECT_FALSE(back.LoadImage({1, 2, 3, 4}));
    EXPECT_EQ(back.width(), 3) << "a failed load keeps the old pixels";
}

// Runs each test with a live runtime but rendering switched off through the environment. The
// variable must be set before the runtime exists and stay set until it is gone.
class WithoutGpu : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CRASHCAR_RENDER", "none", 1);
        rt_ = std::make_unique<Runtime>();
    }
    void TearDown() override {
        // The runtime goes first, while the setting it ran under still holds. Unsetting the
        // variable then keeps it from leaking into later tests in the same process.
        rt_.reset();
        unsetenv("CRASHCAR_RENDER");
    }
    std::unique_ptr<Runtime> rt_;
};

TEST_F(WithoutGpu, RenderingIsANoOpAndEffectsStillSimulate) {
    int lines = 0;
    // The handler captures the local counter by reference, so it has to be removed before this
    // test returns.
    auto sub = Debug::logMessageReceived().Add([&](LogType, const std::string& m) {
        if (m.find("Rendering disabled") != std::string::npos) ++lines;
    });
    EXPECT_FALSE(rt_->RequireSystem<RenderSystem>().available());
    GameObject* go = GameObject::Create("Smoke");
    auto* ps = go->AddComponent<ParticleSystem>();
    // 20 particles a second, each living 0.25 seconds, settle at about 5 alive. The upper bound of
    // 7 leaves a little slack and fails if expired particles pile up.
    ps->rateOverTime = 20;
    ps->startLifetime = 0.25f;
    rt_->Frames(30);
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_LE(ps->particleCount(), 7);
    Debug::logMessageReceived().Remove(sub);
    // Zero also passes: the point is that the notice does not repeat on each of the 30 frames.
    EXPECT_LE(lines, 1);
}

TEST_F(WithoutGpu, EffectsSimulateWhileEnabledAmongManyMeshesAndStopWhenDisabledOrGone) {
    rt_->RequireSystem<RenderSystem>();
    for (int i = 0; i < 50; ++i) {
        GameObject* mesh = GameObject::Create("Mesh");
        mesh->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreateBox(Vector3::one(), 1));
        mesh->AddComponent<MeshRenderer>();
    }
    auto* ps = GameObject::Create("Smoke")->AddComponent<ParticleSystem>();
    auto* trail = GameObject::Create("Trail")->AddComponent<TrailRenderer>();
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositions({Vector3::zero(), Vector3::one()});
    // 50 mesh renderers plus the three effects. Mesh filters are not renderers and do not count.
    EXPECT_EQ(Renderer::all().size(), 53u);
    // Only the effects need per-frame simulation, so the 50 meshes stay out of this list, which
    // keeps the order of creation.
    EXPECT_EQ(Renderer::simulated(), (std::vector<Renderer*>{ps, trail, line}));
    rt_->Frames(10);
    // The time reached in 10 frames, used as the yardstick for the pause and the restart below.
    const float t = ps->time();
    EXPECT_GT(t, 0.f);
    ps->SetEnabled(false);
    rt_->Frames(10);
    EXPECT_FLOAT_EQ(ps->time(), t) << "a disabled effect waits";
    ps->SetEnabled(true);  // starts afresh
    rt_->Frames(5);
    // Five frames from zero give half of what ten gave. Resuming from the old time would give 1.5
    // t instead.
    EXPECT_NEAR(ps->time(), t / 2, 1e-4f);
    // Disabling took the particle system out of the list and enabling appended it, so it moves
    // from first place to last.
    EXPECT_EQ(Renderer::simulated(), (std::vector<Renderer*>{trail, line, ps})) << "in the order they were enabled";
    // The trail must leave the list during this call, not at the end of a frame, since the list
    // holds raw pointers.
    Object::DestroyImmediate(trail->gameObject());
    EXPECT_EQ(Renderer::simulated(), (std::vector<Renderer*>{line, ps}));
    // Runs the simulation over the shortened list, where a leftover entry would point at a
    // destroyed renderer.
    rt_->Frames(2);
}

TEST_F(WithoutGpu, WritingARenderersMaterialInstancesItForThatRendererOnly) {
    auto shared = Material::Create("CarPaint");
    MeshRenderer* r[2];
    // A reference to the array's pointer, so assigning x fills r[0] and r[1].
    for (auto*& x : r) {
        GameObject* go = GameObject::Create("Part");
        go->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreateBox());
        x = go->AddComponent<MeshRenderer>();
        x->SetSharedMaterial(shared);
    }
    // The first material() call gives this renderer its own copy. Later calls return that same
    // copy, so edits through it persist.
    auto own = r[0]->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(r[0]->material(), own) << "instanced once";
    own->EnableKeyword("DEFORM2");
    own->SetVector("_Deform2", {0, 1, 0, 0.5f});
    EXPECT_FALSE(shared->IsKeywordEnabled("DEFORM2"));
    // Asked through sharedMaterial() because material() would itself create a copy for the second
    // renderer.
    EXPECT_EQ(r[1]->sharedMaterial(), shared);
    EXPECT_EQ(own->activeKeywords(), std::vector<std::string>{"DEFORM2"});
    own->EnableKeyword("NOT_IN_THIS_SHADER");
    EXPECT_EQ(own->activeKeywords().size(), 1u) << "unknown keywords make no variant";
    EXPECT_EQ(shared->GetColor("_Color2"), Color::white()) << "unset colours read white";
}

// The least a field codec needs to read a description: object and template lookups find nothing,
// and only content paths resolve to something real.
struct TestContext final : LoadContext {
    GameObject* FindObject(const std::string&) override { return nullptr; }
    // The comma expression stores the error text and then returns null.
    GameObject* FindTemplate(const std::string&, std::string& e) override { return e = "none", nullptr; }
    // Deferred work is dropped and never runs, so these tests suit only fields that are complete
    // once Read returns.
    void Defer(std::function<bool(std::string&)>) override {}
    std::string ContentPath(const std::string& r) const override {
        return std::string(CRASHCAR_SOURCE_DIR) + "/content/" + r;
    }
};

TEST_F(WithoutGpu, SceneFileDescriptionsMakeSharedAssets) {
    TestContext ctx;
    std::string error;
    std::shared_ptr<Mesh> a, b;
    auto box = nlohmann::json::parse(R"({"primitive":"box","size":[2,1.5,4.5],"subdivisions":4})");
    ASSERT_TRUE(FieldCodec<std::shared_ptr<Mesh>>::Read(box, a, ctx, error)) << error;
    ASSERT_TRUE(FieldCodec<std::shared_ptr<Mesh>>::Read(box, b, ctx, error));
    // Compares pointers, not contents: the second read must return the mesh the first one made.
    EXPECT_EQ(a, b) << "the same description is one mesh";
    // The description gives full sizes, so this is 4.5 where the extent would be 2.25.
    EXPECT_NEAR(a->bounds().size().z, 4.5f, 1e-4f);

    std::shared_ptr<Material> m;
    // Colours may be arrays or hex strings. "#00FF00" has only its green byte set and must read
    // back as Color::green().
    auto paint = nlohmann::json::parse(
        R"({"shader":"CarPaint","color":[1,0,0],"color2":"#00FF00","keywords":["DEFORM1"],
            "vectors":{"_Deform1":[0,1,0,0.5]},"floats":{"_Glossiness":0.2},"textureScale":[2,2]})");
    ASSERT_TRUE(FieldCodec<std::shared_ptr<Material>>::Read(paint, m, ctx, error)) << error;
    EXPECT_EQ(m->shader()->name(), "CarPaint");
    EXPECT_EQ(m->GetColor("_Color2"), Color::green());
    EXPECT_TRUE(m->IsKeywordEnabled("DEFORM1"));
    EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.2f);
    EXPECT_EQ(m->mainTextureScale(), Vector2(2, 2));

    std::shared_ptr<Texture> t1, t2;
    auto rt = nlohmann::json::parse(R"({"renderTexture":"preview","width":64,"height":32})");
    ASSERT_TRUE(FieldCodec<std::shared_ptr<Texture>>::Read(rt, t1, ctx, error)) << error;
    // The second description gives only the name. It must find the texture made above, so this
    // read has to come after the one that carries the size.
    ASSERT_TRUE(FieldCodec<std::shared_ptr<Texture>>::Read(
        nlohmann::json::parse(R"({"renderTexture":"preview"})"), t2, ctx, error));
    EXPECT_EQ(t1, t2) << "render textures meet by name";
    EXPECT_EQ(t1->width(), 64);

    // A description that must be refused, with a fragment its error has to contain. Matching a
    // fragment leaves the rest of the wording free.
    struct Bad {
        const char* json;
        const char* says;
    } bad[] = {
        {R"({"primitive":"torus"})", "unknown primitive"},
        {R"({"primitive":"box","size":[1,2]})", "size"},
        {R"("no-such-mesh")", "no mesh named"},
    };
    for (auto& c : bad) {
        std::shared_ptr<Mesh> out;
        // One error string serves all the cases, so a message left from the previous one could
        // otherwise satisfy the search below.
        error.clear();
        EXPECT_FALSE(FieldCodec<std::shared_ptr<Mesh>>::Read(nlohmann::json::parse(c.json), out, ctx, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << c.json << " -> " << error;
    }
    struct BadMat {
        const char* json;
        const char* says;
    } badMat[] = {
        {R"({"shader":"Nope"})", "unknown shader"},
        {R"({"color":"red-ish"})", "color"},
        {R"({"texture":"../../etc/passwd"})", "relative to the content folder"},
        {R"({"texture":"textures/missing.png"})", "cannot open"},
        {R"({"keywords":"DEFORM1"})", "keywords"},
    };
    // The two texture paths fail differently: one climbs out of the content folder and is refused
    // for its form, the other is well formed but names no file.
    for (auto& c : badMat) {
        std::shared_ptr<Material> out;
        error.clear();
        EXPECT_FALSE(
            FieldCodec<std::shared_ptr<Material>>::Read(nlohmann::json::parse(c.json), out, ctx, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << c.json << " -> " << error;
    }
}

}  // namespace
}  // namespace engine
