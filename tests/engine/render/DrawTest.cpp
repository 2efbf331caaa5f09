// Drawing through the headless context, checked on the read-back image.

#include <dlfcn.h>

#include <cmath>
#include <optional>

#include "engine/core/Layers.h"
#include "engine/platform/Display.h"
#include "engine/platform/GL.h"
#include "engine/render/Light.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace engine::test {
namespace {

using DrawTest = RenderTest;

// One frame of a red box in front of a camera; the pixel at the screen's centre, read back.
Color32 DrawARedBoxAndReadTheCentre(Runtime& rt, const std::shared_ptr<Mesh>& mesh) {
    GameObject* cam = GameObject::Create("Camera");
    cam->transform()->SetPosition({0, 0, -5});
    cam->AddComponent<Camera>()->clearFlags = CameraClearFlags::SolidColor;
    GameObject* box = GameObject::Create("Box");
    box->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    auto m = Material::Create("Unlit");
    m->SetColor(Color::red());
    box->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
    rt.Frame();
    ScreenImage img;
    if (!Graphics::ReadScreenPixels(img)) {
        ADD_FAILURE() << "the screen cannot be read back";
        return {};
    }
    const std::size_t mid = (std::size_t(img.height / 2) * std::size_t(img.width) + std::size_t(img.width / 2)) * 4;
    return {img.rgba[mid], img.rgba[mid + 1], img.rgba[mid + 2], img.rgba[mid + 3]};
}

// Each level of a texture's mip chain, read back from the GPU as RGBA bytes.
std::vector<std::vector<Color32>> MipLevels(unsigned tex, std::vector<std::pair<int, int>>& sizes) {
    std::vector<std::vector<Color32>> levels;
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0;; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w == 0 || h == 0) break;
        std::vector<Color32> texels(std::size_t(w) * std::size_t(h));
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        levels.push_back(std::move(texels));
        sizes.emplace_back(w, h);
        if (w == 1 && h == 1) break;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return levels;
}

TEST_F(DrawTest, AMipChainAveragesEachLevelDownToOneTexel) {
    struct Case {
        int w, h;
        std::vector<std::pair<int, int>> sizes;
    } cases[] = {
        {8, 4, {{8, 4}, {4, 2}, {2, 1}, {1, 1}}},
        {6, 3, {{6, 3}, {3, 1}, {1, 1}}},  // odd and not a power of two
    };
    for (const Case& c : cases) {
        // A black and white checkerboard, half transparent: every smaller level is mid grey.
        Texture2D checker(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) checker.SetPixel(x, y, (x + y) % 2 ? Color(1, 1, 1, 0.5f) : Color(0, 0, 0, 0.5f));
        checker.Apply();
        std::vector<std::pair<int, int>> sizes;
        const auto levels = MipLevels(checker.GetNativeTexture(), sizes);
        EXPECT_EQ(sizes, c.sizes) << c.w << "x" << c.h;
        for (size_t level = 1; level < levels.size(); ++level)
            for (const Color32& t : levels[level]) {
                EXPECT_NEAR(t.r, 128, 1) << c.w << "x" << c.h << " level " << level;
                EXPECT_EQ(t.r, t.g);
                EXPECT_EQ(t.r, t.b);
                EXPECT_NEAR(t.a, 128, 1);
            }
    }
}

TEST_F(DrawTest, BoxCoversThePixelsItsCornersProjectTo) {
    Camera* cam = MakeCamera();
    MakeObject("Box", Mesh::CreateBox({2, 2, 2}), Unlit(Color::red()));
    Frame f = Grab();
    // The front face (z = -1) spans the screen rectangle its corners project to.
    Vector3 lo = cam->WorldToScreenPoint({-1, -1, -1}), hi = cam->WorldToScreenPoint({1, 1, -1});
    ASSERT_GT(hi.x - lo.x, 20);
    int inside = 0, total = 0;
    for (int y = int(lo.y) + 2; y < int(hi.y) - 2; ++y)
        for (int x = int(lo.x) + 2; x < int(hi.x) - 2; ++x) inside += f.At(x, y).Reddish(), ++total;
    EXPECT_EQ(inside, total);
    EXPECT_TRUE(f.At(int(lo.x) - 3, kSize / 2).Black());
    EXPECT_TRUE(f.At(kSize / 2, int(hi.y) + 3).Black());
    int red = f.Count([](Pixel p) { return p.Reddish(); });
    double area = (hi.x - lo.x) * (hi.y - lo.y);
    EXPECT_NEAR(red, area, area * 0.08);
}

TEST_F(DrawTest, EnablingADentSlotPullsTheSilhouetteInAtTheSphere) {
    Camera* cam = MakeCamera();
    cam->transform()->SetPosition({0, 0, -6});
    auto paint = Material::Create("CarPaint");
    paint->SetColor("_Color", Color(0.9f, 0.1f, 0.1f));
    // A thin panel, so the dent sphere spans its whole depth.
    auto* box = MakeObject("Door", Mesh::CreateBox({2, 2, 0.2f}, 16), paint);
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({30, 20, 0});
    auto lit = [](Pixel p) { return !p.Black(); };
    Frame before = Grab();
    int center = kSize / 2, side = kSize / 2 - 22;
    int topBefore = before.TopRow(center, lit), sideBefore = before.TopRow(side, lit);
    ASSERT_GT(topBefore, center);

    // The renderer's own material takes the dent; the shared one stays whole.
    auto own = box->material();
    own->EnableKeyword("DEFORM1");
    own->SetVector("_Deform1", {0, 1, 0, 0.6f});
    Frame after = Grab();
    EXPECT_LT(after.TopRow(center, lit), topBefore - 3) << "the top edge is pushed down at the dent";
    EXPECT_NEAR(after.TopRow(side, lit), sideBefore, 1) << "outside the sphere nothing moves";
    EXPECT_FALSE(paint->IsKeywordEnabled("DEFORM1"));

    // A keyword without its vector, or a vector without its keyword, leaves the shape alone.
    own->DisableKeyword("DEFORM1");
    EXPECT_NEAR(Grab().TopRow(center, lit), topBefore, 1);
}

// Dent spheres travel per instance: two parts of one mesh, each with its own dented copy of
// the paint, draw in one call and each shows its own dent.
TEST_F(DrawTest, DentedCopiesOfOneMaterialDrawTogetherEachWithItsOwnDent) {
    Camera* cam = MakeCamera();
    cam->transform()->SetPosition({0, 0, -7});
    auto paint = Material::Create("CarPaint");
    paint->SetColor("_Color", Color(0.9f, 0.1f, 0.1f));
    auto mesh = Mesh::CreateBox({2, 2, 0.2f}, 16);
    auto* left = MakeObject("Left", mesh, paint);
    auto* right = MakeObject("Right", mesh, paint);
    left->transform()->SetPosition({-1.25f, 0, 0});
    right->transform()->SetPosition({1.25f, 0, 0});
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({30, 20, 0});
    auto lit = [](Pixel p) { return !p.Black(); };
    int lx = int(cam->WorldToScreenPoint({-1.25f, 0, 0}).x), rx = int(cam->WorldToScreenPoint({1.25f, 0, 0}).x);
    Frame before = Grab();
    int topL = before.TopRow(lx, lit), topR = before.TopRow(rx, lit);

    // Both dented in slot 1: the left at its top, the right at its bottom.
    for (auto [r, sphere] : {std::pair{left, Vector4(0, 1, 0, 0.9f)}, std::pair{right, Vector4(0, -1, 0, 0.9f)}}) {
        auto own = r->material();
        own->EnableKeyword("DEFORM1");
        own->SetVector("_Deform1", sphere);
    }
    Frame after = Grab();
    EXPECT_LT(after.TopRow(lx, lit), topL - 3) << "the left part's top is dented";
    EXPECT_NEAR(after.TopRow(rx, lit), topR, 1) << "the right part's top is not";
    const FrameStats& s = Graphics::lastFrameStats();
    EXPECT_EQ(s.drawCalls - s.shadowDrawCalls, 1) << "one instanced call for both";
}

TEST_F(DrawTest, PropertyOverrideColoursOneRendererAndLeavesTheSharedMaterial) {
    MakeCamera();
    auto shared = Unlit(Color::white());
    auto mesh = Mesh::CreateBox({1.2f, 1.2f, 1.2f});
    auto* left = MakeObject("Left", mesh, shared, {-1.2f, 0, 0});
    MakeObject("Right", mesh, shared, {1.2f, 0, 0});
    MaterialPropertyBlock block;
    left->GetPropertyBlock(block);
    block.SetColor("_Color", Color::red());
    left->SetPropertyBlock(block);
    Frame f = Grab();
    EXPECT_TRUE(f.At(kSize / 2 - 23, kSize / 2).Reddish());
    EXPECT_TRUE(f.At(kSize / 2 + 23, kSize / 2).White());
    EXPECT_EQ(shared->color(), Color::white());
    // Both still draw in one call: colour is per-instance data.
    EXPECT_EQ(Graphics::lastFrameStats().drawCalls, 1);

    // An override that is not per-instance (a texture) still applies to that renderer only.
    auto green = std::make_shared<Texture2D>(2, 2);
    green->Fill(Color::green());
    green->Apply();
    block.Clear();
    block.SetTexture("_MainTex", green);
    left->SetPropertyBlock(block);
    Frame g = Grab();
    EXPECT_TRUE(g.At(kSize / 2 - 23, kSize / 2).Greenish());
    EXPECT_TRUE(g.At(kSize / 2 + 23, kSize / 2).White());
    EXPECT_EQ(Graphics::lastFrameStats().drawCalls, 2);
}

TEST_F(DrawTest, CullingMaskSelectsLayers) {
    Camera* cam = MakeCamera();
    auto* box = MakeObject("Box", Mesh::CreateBox(), Unlit(Color::red()));
    box->gameObject()->SetLayer(8);
    struct Case {
        int mask;
        bool visible;
    } cases[] = {
        {LayerMask::kAllLayers, true}, {1 << 8, true}, {~(1 << 8), false}, {1 << 0, false}, {0, false}};
    for (const Case& c : cases) {
        cam->cullingMask = c.mask;
        EXPECT_EQ(Grab().At(kSize / 2, kSize / 2).Reddish(), c.visible) << "mask " << c.mask;
    }
}

TEST_F(DrawTest, CameraIntoRenderTextureReadsBackAndShowsOnAQuad) {
    // An off-screen camera looking at a green box...
    auto target = std::make_shared<RenderTexture>(32, 32, 16);
    GameObject* far = GameObject::Create("Preview");
    far->transform()->SetPosition({100, 0, -4});
    auto* preview = far->AddComponent<Camera>();
    preview->targetTexture = target;
    preview->clearFlags = CameraClearFlags::SolidColor;
    preview->backgroundColor = Color::blue();
    preview->depth = -1;
    MakeObject("Green", Mesh::CreateBox(), Unlit(Color::green()), {100, 0, 0});
    // ...whose image a quad in front of the main camera shows.
    MakeCamera();
    auto screenMat = Material::Create("Unlit");
    screenMat->SetMainTexture(target);
    MakeObject("Screen", Mesh::CreateQuad({2, 2}), screenMat);

    Frame f = Grab();
    EXPECT_TRUE(f.At(kSize / 2, kSize / 2).Greenish());
    Vector3 quadEdge = Camera::main()->WorldToScreenPoint({0.95f, 0.95f, 0});
    Pixel corner = f.At(int(quadEdge.x) - 1, int(quadEdge.y) - 1);
    EXPECT_GT(corner.b, 150) << "the preview's background";

    // Read back as the vehicle previews do: target active, render, copy into a texture.
    RenderTexture* previous = RenderTexture::active();
    RenderTexture::SetActive(target);
    preview->Render();
    Texture2D shot(32, 32, TextureFormat::RGBA32, false);
    shot.ReadPixels(Rect(0, 0, 32, 32), 0, 0);
    shot.Apply();
    RenderTexture::SetActive(previous);
    EXPECT_TRUE(Color32(shot.GetPixel(16, 16)) == Color32(0, 255, 0, 255));
    EXPECT_TRUE(Color32(shot.GetPixel(0, 0)) == Color32(0, 0, 255, 255));
}

TEST_F(DrawTest, BlendShapeWeightMovesVertices) {
    MakeCamera();
    auto mesh = Mesh::CreateQuad({1, 1});
    std::vector<Vector3> dv(std::size_t(mesh->vertexCount()), Vector3(1.5f, 0, 0));
    mesh->AddBlendShapeFrame("Stretch", 100, dv);
    GameObject* go = GameObject::Create("Band");
    auto* skin = go->AddComponent<SkinnedMeshRenderer>();
    skin->SetSharedMesh(mesh);
    skin->SetSharedMaterial(Unlit(Color::red()));
    auto red = [](Pixel p) { return p.Reddish(); };
    double x0 = Grab().MeanX(red);
    skin->SetBlendShapeWeight(0, 100);
    double x1 = Grab().MeanX(red);
    skin->SetBlendShapeWeight(0, 50);
    double xHalf = Grab().MeanX(red);
    ASSERT_GT(x0, 0);
    EXPECT_GT(x1 - x0, 25) << "full weight moves the quad 1.5 units right";
    EXPECT_NEAR(xHalf - x0, (x1 - x0) / 2, 2);
    EXPECT_EQ(mesh->vertices()[0].x, -0.5f) << "the shared mesh is untouched";
}

TEST_F(DrawTest, ViewportRectsAndDepthOrderComposeTwoCameras) {
    Camera* back = MakeCamera("Back");
    back->backgroundColor = Color::red();
    Camera* inset = MakeCamera("Inset");
    inset->backgroundColor = Color::green();
    inset->rect = Rect(0.5f, 0.5f, 0.5f, 0.5f);
    inset->depth = 1;
    Frame f = Grab();
    EXPECT_TRUE(f.At(10, 10).Reddish());
    EXPECT_TRUE(f.At(100, 100).Greenish());
    EXPECT_TRUE(f.At(100, 10).Reddish());
    // Reversed order: the full-screen camera draws last and covers the inset.
    inset->depth = -1;
    EXPECT_TRUE(Grab().At(100, 100).Reddish());
}

// Two coplanar quads tie in the depth test (which passes on equal depth), so the one drawn last
// shows. Which one that is must follow the order the renderers came, not where their meshes
// happen to lie in memory.
TEST_F(DrawTest, CoplanarOpaqueSurfacesTieByRegistrationOrderWhateverTheirMeshes) {
    MakeCamera();
    struct Case {
        bool redMeshFirst;      // which mesh is made (allocated) first
        bool redRendererFirst;  // which renderer is enabled first
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case& c : cases) {
        std::shared_ptr<Mesh> first = Mesh::CreateQuad({2, 2});
        std::shared_ptr<Mesh> second = Mesh::CreateQuad({2, 2});
        std::shared_ptr<Mesh> redMesh = c.redMeshFirst ? first : second;
        std::shared_ptr<Mesh> greenMesh = c.redMeshFirst ? second : first;
        MeshRenderer* red = nullptr;
        MeshRenderer* green = nullptr;
        if (c.redRendererFirst) {
            red = MakeObject("Red", redMesh, Unlit(Color::red()));
            green = MakeObject("Green", greenMesh, Unlit(Color::green()));
        } else {
            green = MakeObject("Green", greenMesh, Unlit(Color::green()));
            red = MakeObject("Red", redMesh, Unlit(Color::red()));
        }
        const Pixel centre = Grab().At(kSize / 2, kSize / 2);
        const std::string label = std::string("red mesh ") + (c.redMeshFirst ? "first" : "second") +
                                  ", red renderer " + (c.redRendererFirst ? "first" : "second");
        if (c.redRendererFirst)
            EXPECT_TRUE(centre.Greenish()) << label;
        else
            EXPECT_TRUE(centre.Reddish()) << label;
        red->gameObject()->SetActive(false);
        green->gameObject()->SetActive(false);
    }
}

// Draws that can merge stay one call even when another mesh came between them, in registration
// order and in depth.
TEST_F(DrawTest, DrawsThatMergeStayOneCallWhenAnotherMeshLiesBetweenThem) {
    MakeCamera();
    auto box = Mesh::CreateBox({0.6f, 0.6f, 0.6f});
    auto white = Unlit(Color::white());
    MakeObject("Near", box, white, {-1.5f, 0, 0});
    MakeObject("Between", Mesh::CreateBox({0.7f, 0.7f, 0.7f}), Unlit(Color::green()), {0, 0, 2});
    MakeObject("Far", box, white, {1.5f, 0, 4});
    Frame f = Grab();
    EXPECT_TRUE(f.Count([](Pixel p) { return p.White(); }) > 0);
    EXPECT_TRUE(f.At(kSize / 2, kSize / 2).Greenish());
    EXPECT_EQ(Graphics::lastFrameStats().drawCalls, 2);
    EXPECT_EQ(Graphics::lastFrameStats().instances, 3);
}

TEST_F(DrawTest, FortyCarsOfTenPartsBatchWithinTheDrawCallBudget) {
    MakeCamera()->transform()->SetPosition({0, 20, -60});
    Camera::main()->transform()->SetEulerAngles({15, 0, 0});
    auto paint = Material::Create("CarPaint");
    auto glass = Material::Create("Standard");
    std::shared_ptr<Mesh> parts[10];
    for (int i = 0; i < 10; ++i) parts[i] = Mesh::CreateBox({1.f + 0.1f * i, 0.5f, 1.f}, 2);
    for (int c = 0; c < 40; ++c) {
        GameObject* car = GameObject::Create("Car");
        car->transform()->SetPosition({float(c % 8) * 5 - 17, 0, float(c / 8) * 6});
        MaterialPropertyBlock block;
        block.SetColor("_Color", Color::HSVToRGB(c / 40.f, 0.8f, 0.9f));
        block.SetColor("_Color2", Color::white());
        for (int p = 0; p < 10; ++p) {
            GameObject* part = GameObject::Create("Part", car->transform());
            part->transform()->SetLocalPosition({0, p * 0.3f, 0});
            part->AddComponent<MeshFilter>()->SetSharedMesh(parts[p]);
            auto* r = part->AddComponent<MeshRenderer>();
            r->SetSharedMaterial(p == 9 ? glass : paint);
            r->SetPropertyBlock(block);
            // A few dented parts get their own material.
            if (c % 10 == 0 && p == 0) {
                r->material()->EnableKeyword("DEFORM1");
                r->material()->SetVector("_Deform1", {0, 0.25f, -0.5f, 0.4f});
            }
        }
    }
    rt_->Frame();
    FrameStats s = Graphics::lastFrameStats();
    EXPECT_EQ(s.instances, 400);
    EXPECT_LE(s.drawCalls, 150);
    EXPECT_GE(s.drawCalls, 10);
}

TEST(RenderRuntime, MeshesOutliveARuntimeAndDrawInTheNext) {
    setenv("LP_NUM_THREADS", "2", 0);
    Screen::SetResolution(kSize, kSize);
    auto mesh = Mesh::CreateBox();
    for (int run = 0; run < 2; ++run) {
        Runtime rt;
        if (!rt.RequireSystem<RenderSystem>().available()) GTEST_SKIP() << "no GL context on this machine";
        EXPECT_GT(DrawARedBoxAndReadTheCentre(rt, mesh).r, 200) << "run " << run;
    }
    Screen::SetResolution(1280, 720);
}

// A headless context made on a worker is taken over by the next render system and draws on
// the game thread; one never taken goes quietly, and the next runtime makes its own.
TEST(RenderRuntime, AContextMadeOnAWorkerDrawsOnTheGameThread) {
    setenv("LP_NUM_THREADS", "2", 0);
    Screen::SetResolution(kSize, kSize);
    for (bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken over" : "never taken");
        std::optional<HeadlessPreparation> preparation;
        preparation.emplace();
        if (!taken) preparation.reset();
        Runtime rt;
        RenderSystem& rs = rt.RequireSystem<RenderSystem>();
        if (!rs.available()) GTEST_SKIP() << "no GL context on this machine";
        EXPECT_EQ(rs.display()->kind(), Display::Kind::Headless);
        preparation.reset();  // the context now belongs to the display
        const Color32 centre = DrawARedBoxAndReadTheCentre(rt, Mesh::CreateBox());
        EXPECT_GT(centre.r, 200);
        EXPECT_LT(centre.g, 50);
    }
    Screen::SetResolution(1280, 720);
}

// The window system is loaded with the first window only: a headless run never maps SDL.
TEST(RenderRuntime, AHeadlessRunLoadsNoWindowLibrary) {
    setenv("LP_NUM_THREADS", "2", 0);
    Runtime rt;
    if (!rt.RequireSystem<RenderSystem>().available()) GTEST_SKIP() << "no GL context on this machine";
    rt.Frame();
    EXPECT_EQ(dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

}  // namespace
}  // namespace engine::test
