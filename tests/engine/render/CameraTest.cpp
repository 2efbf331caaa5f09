// Camera geometry: projections, conversions between world, screen and viewport, rays.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"

namespace engine {
namespace {

// Runs each TEST_P twice, with a perspective camera for false and an orthographic one for true, on
// a 200 by 100 screen that the expected pixel values rely on.
class CameraTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        setenv("CRASHCAR_RENDER", "none", 1);  // geometry only
        Screen::SetResolution(200, 100);
        rt_ = std::make_unique<Runtime>();
        GameObject* go = GameObject::Create("Camera");
        // Off the origin and turned, so a conversion that ignored the camera's transform would
        // miss the expected pixels in the viewport test.
        go->transform()->SetPosition({1, 2, -10});
        go->transform()->SetEulerAngles({10, 20, 0});
        cam_ = go->AddComponent<Camera>();
        cam_->orthographic = GetParam();
    }
    void TearDown() override {
        // This also ends the camera, so cam_ must not be used afterwards.
        rt_.reset();
        unsetenv("CRASHCAR_RENDER");
        // The resolution is static state that outlives the runtime, so later tests would inherit
        // 200 by 100.
        Screen::SetResolution(1280, 720);
    }
    std::unique_ptr<Runtime> rt_;
    Camera* cam_ = nullptr;
};

TEST_P(CameraTest, ScreenAndWorldPointsRoundTrip) {
    // x and y are pixels and z is the depth in front of the camera, which must survive the trip
    // too.
    for (Vector3 s : {Vector3(0, 0, 5), Vector3(100, 50, 12), Vector3(199, 3, 40), Vector3(37, 88, 0.5f)}) {
        Vector3 w = cam_->ScreenToWorldPoint(s);
        Vector3 back = cam_->WorldToScreenPoint(w);
        EXPECT_NEAR(back.x, s.x, 1e-2f);
        EXPECT_NEAR(back.y, s.y, 1e-2f);
        EXPECT_NEAR(back.z, s.z, 1e-3f);
    }
}

TEST_P(CameraTest, RayThroughAScreenPointPassesThroughItsWorldPoints) {
    Vector3 s{150, 20, 0};
    Ray ray = cam_->ScreenPointToRay(s);
    // A near and a far point on one ray must land on the same pixel.
    for (float z : {1.f, 30.f}) {
        Vector3 onRay = cam_->WorldToScreenPoint(ray.GetPoint(z));
        EXPECT_NEAR(onRay.x, s.x, 0.05f);
        EXPECT_NEAR(onRay.y, s.y, 0.05f);
    }
    // Passes only if the dot product is positive. The pixel checks alone could accept a reversed
    // ray, as points behind a perspective camera can project to the same pixel.
    EXPECT_NEAR(Vector3::Dot(ray.direction, cam_->transform()->forward()) > 0 ? 1 : 0, 1, 0);
}

TEST_P(CameraTest, ViewportRectMapsIntoItsPartOfTheScreen) {
    cam_->rect = Rect(0.5f, 0, 0.5f, 1);
    Rect px = cam_->pixelRect();
    // The right half of the screen: x starts at 0.5 * 200 = 100 and is 100 wide.
    EXPECT_EQ(px, Rect(100, 0, 100, 100));
    Vector3 centre = cam_->transform()->position() + cam_->transform()->forward() * 10;
    Vector3 s = cam_->WorldToScreenPoint(centre);
    // The middle of the viewport is 100 + 100 / 2 = 150. The middle of the whole screen would be
    // 100.
    EXPECT_NEAR(s.x, 150, 0.01f);
    EXPECT_NEAR(s.y, 50, 0.01f);
    // 100 / 100, taken from the viewport; the full screen would give 2.
    EXPECT_FLOAT_EQ(cam_->aspect(), 1.f);
}

INSTANTIATE_TEST_SUITE_P(Projections, CameraTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Orthographic" : "Perspective"; });

TEST(CameraMain, MarkedCameraWinsElseLowestScreenCamera) {
    setenv("CRASHCAR_RENDER", "none", 1);
    {
        // Scoped to this block so that the runtime is destroyed before the variable is unset.
        Runtime rt;
        auto* a = GameObject::Create("A")->AddComponent<Camera>();
        auto* b = GameObject::Create("B")->AddComponent<Camera>();
        a->depth = 2;
        b->depth = 1;
        EXPECT_EQ(Camera::main(), b);
        a->mainCamera = true;
        EXPECT_EQ(Camera::main(), a);
        a->SetEnabled(false);
        // The mark is still set on a, but a disabled camera is no candidate, so the choice falls
        // back to depth.
        EXPECT_EQ(Camera::main(), b);
    }
    unsetenv("CRASHCAR_RENDER");
}

}  // namespace
}  // namespace engine
