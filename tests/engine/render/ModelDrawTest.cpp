// A kit vehicle drawn through the headless context: its paint shows both colours of a repaint,
// in the regions its paint mask gives them, near and far.

#include "engine/data/Content.h"
#include "engine/render/Light.h"
#include "engine/render/Model.h"
#include "engine/render/Shader.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace engine::test {
namespace {

using ModelDrawTest = RenderTest;

TEST_F(ModelDrawTest, ARepaintedKitCarShowsItsPrimaryAndSecondaryColours) {
    Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
    std::string error;
    auto model = Model::Load("models/sedan.glb", error);
    ASSERT_TRUE(model) << error;
    GameObject* car = model->Instantiate("Sedan");
    car->transform()->SetEulerAngles({0, 140, 0});
    // Seen from above at an angle: body sides (primary) and roof and bumpers (secondary).
    Camera* cam = MakeCamera();
    cam->transform()->SetPosition({0, 5, -6});
    cam->transform()->SetEulerAngles({36, 0, 0});
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, 30, 0});
    MaterialPropertyBlock block;
    block.SetColor("_Color", Color(1, 0, 0));
    block.SetColor("_Color2", Color(0, 1, 0));
    int painted = 0;
    for (auto* r : car->GetComponentsInChildren<MeshRenderer>())
        if (r->sharedMaterial()->shader()->desc().name == "CarPaint") r->SetPropertyBlock(block), ++painted;
    EXPECT_GE(painted, 8);

    auto count = [&](float distance) {
        cam->transform()->SetPosition(Vector3(0, 5, -6) * distance);
        Frame f = Grab();
        return std::pair{f.Count([](Pixel p) { return p.Reddish(); }),
                         f.Count([](Pixel p) { return p.Greenish(); })};
    };
    auto [redNear, greenNear] = count(1);
    EXPECT_GT(redNear, 300);
    EXPECT_GT(greenNear, 150);
    // Far away the mask still gives exact regions (no mipmaps mixing the two colours).
    auto [redFar, greenFar] = count(4);
    EXPECT_GT(redFar, 15);
    EXPECT_GT(greenFar, 8);
}

}  // namespace
}  // namespace engine::test
