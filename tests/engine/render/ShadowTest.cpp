// Shadows of the main light and the anti-aliased screen image, on the read-back frame.

#include "engine/render/Light.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace engine::test {
namespace {

using ScreenQualityTest = RenderTest;

int Brightness(Pixel p) { return p.r + p.g + p.b; }

TEST_F(ScreenQualityTest, ABoxShadowsTheFloorBesideItOnlyWithShadowsOn) {
    // A lit floor seen from above, a box hovering over its left half, the sun slanting toward
    // +Z: the shadow falls on the floor in front of the box, where the camera sees it.
    Camera* cam = MakeCamera();
    cam->transform()->SetPosition({0, 10, 0});
    cam->transform()->SetEulerAngles({90, 0, 0});
    auto floor = Material::Create("Standard");
    floor->SetColor(Color(0.8f, 0.8f, 0.8f));
    MakeObject("Floor", Mesh::CreatePlane({20, 20}), floor);
    MakeObject("Box", Mesh::CreateBox({2, 2, 2}), Unlit(Color::red()), {-3, 3, 0});
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({60, 0, 0});
    const Vector3 shaded = cam->WorldToScreenPoint({-3, 0, 3});
    const Vector3 open = cam->WorldToScreenPoint({3, 0, 3});

    RenderSettings::SetShadows(true);
    Frame on = Grab();
    EXPECT_LT(Brightness(on.At(int(shaded.x), int(shaded.y))), Brightness(on.At(int(open.x), int(open.y))) * 0.7);
    EXPECT_GT(Graphics::lastFrameStats().shadowDrawCalls, 0);

    RenderSettings::SetShadows(false);
    Frame off = Grab();
    EXPECT_NEAR(Brightness(off.At(int(shaded.x), int(shaded.y))), Brightness(off.At(int(open.x), int(open.y))), 6);
    EXPECT_EQ(Graphics::lastFrameStats().shadowDrawCalls, 0);
}

TEST_F(ScreenQualityTest, EdgesBlendWithFourSamplesAndStayHardWithOne) {
    MakeCamera();
    auto* box = MakeObject("Box", Mesh::CreateBox({2, 2, 2}), Unlit(Color::red()));
    box->transform()->SetEulerAngles({0, 0, 30});  // slanted edges
    auto inBetween = [](Pixel p) { return p.r > 30 && p.r < 200 && p.g < 30 && p.b < 30; };

    RenderSettings::SetAntiAliasing(4);
    EXPECT_GT(Grab().Count(inBetween), 40);
    RenderSettings::SetAntiAliasing(1);
    EXPECT_EQ(Grab().Count(inBetween), 0);
}

}  // namespace
}  // namespace engine::test
