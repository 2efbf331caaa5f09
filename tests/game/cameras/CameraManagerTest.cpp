#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/cameras/CameraManager.h"
#include "game/cameras/CrashCamera.h"
#include "game/core/GameEvents.h"

namespace {

using engine::Vector3;

engine::Camera* MakeCamera(const std::string& name, Vector3 at) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    return go->AddComponent<engine::Camera>();
}

class CameraManagerTest : public ::testing::Test {
protected:
    engine::Runtime rt;
    engine::Camera* main = nullptr;
    engine::Camera* car = nullptr;
    engine::Camera* crash = nullptr;
    CameraManager* manager = nullptr;

    void SetUp() override {
        main = MakeCamera("Main Camera", {0, 0, 0});
        car = MakeCamera("Car anchor", {0, 2, -6});
        crash = MakeCamera("Crash anchor", {10, 5, 0});
        // As scene data: the fields are set before the manager wakes.
        auto* go = engine::GameObject::Create("Cameras");
        go->SetActive(false);
        manager = go->AddComponent<CameraManager>();
        manager->mainCamera = main;
        manager->cameras = {{"Car", car}, {"Crash", crash}, {"PostCrash", {}}};
        go->SetActive(true);
    }
    Vector3 MainPos() const { return main->transform()->position(); }
};

TEST_F(CameraManagerTest, AnchorsNeverRenderAndTheMainCameraFollowsTheFirstEntry) {
    EXPECT_FALSE(car->enabled());
    EXPECT_FALSE(crash->enabled());
    EXPECT_TRUE(main->enabled());
    rt.RunFor(0.1);
    EXPECT_EQ(MainPos(), Vector3(0, 2, -6));
    car->transform()->SetPosition({0, 2, 30});
    rt.RunFor(0.1);
    EXPECT_EQ(MainPos(), Vector3(0, 2, 30));
}

TEST_F(CameraManagerTest, ABlendTakesItsTimeInGameTimeAndFollowsAMovingAnchor) {
    rt.RunFor(0.1);
    bool done = false;
    manager->SetActiveCamera("Crash", 0.5f, [&] { done = true; });
    engine::Time::SetTimeScale(0.5f);  // half speed: 0.5 s of game time take 1 real second
    rt.RunFor(0.5);
    EXPECT_TRUE(manager->transitioning);
    EXPECT_FALSE(done);
    const Vector3 mid = MainPos();
    EXPECT_GT(mid.x, 2);
    EXPECT_LT(mid.x, 8);
    crash->transform()->SetPosition({20, 5, 0});  // the anchor moves during the blend
    rt.RunFor(0.55);
    EXPECT_TRUE(done);
    EXPECT_FALSE(manager->transitioning);
    EXPECT_EQ(MainPos(), Vector3(20, 5, 0));
}

TEST_F(CameraManagerTest, ABlendOfZeroEndsAtTheNextFrame) {
    int ends = 0;
    manager->SetActiveCamera("Crash", 0, [&] { ++ends; });
    rt.Frame();  // the tween starts with the frame after it was made
    rt.Frame();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(MainPos(), Vector3(10, 5, 0));
    EXPECT_EQ(manager->active()->id, "Crash");
}

TEST_F(CameraManagerTest, ForcedUpdatesSnapMidBlendAndEmptyEntriesLeaveTheCamera) {
    rt.RunFor(0.1);
    manager->SetActiveCamera("Crash", 2.f);
    rt.RunFor(0.2);
    manager->ForceCameraPositionUpdate();
    EXPECT_EQ(MainPos(), Vector3(10, 5, 0));

    manager->SetActiveCamera("PostCrash", 0);
    rt.RunFor(0.5);
    EXPECT_EQ(MainPos(), Vector3(10, 5, 0)) << "an entry without a camera leaves the view";
    auto* post = MakeCamera("Post anchor", {-4, 9, 1});
    manager->UpdateCamera("PostCrash", post);
    EXPECT_FALSE(post->enabled());
    rt.RunFor(0.1);
    EXPECT_EQ(MainPos(), Vector3(-4, 9, 1));
}

TEST_F(CameraManagerTest, TheInitialCrashBlendsToTheCrashCameraWatchingThePlayer) {
    auto* crashCam = crash->gameObject()->AddComponent<CrashCamera>();
    auto* player = engine::GameObject::Create("Player");
    player->transform()->SetPosition({10, 5, 20});
    GameEvents::EnterReset(true);
    GameEvents::EnterCreatePlayerCar(player);
    EXPECT_EQ(crashCam->target.get(), player->transform());
    GameEvents::EnterGameplay();
    GameEvents::EnterInitialCrash();
    EXPECT_EQ(manager->active()->id, "Crash");
    rt.RunFor(3);
    // Looking along +Z at the car straight ahead of the anchor.
    EXPECT_NEAR(Vector3::Distance(main->transform()->forward(), Vector3(0, 0, 1)), 0, 1e-4);
    EXPECT_EQ(MainPos(), Vector3(10, 5, 0));
}

}  // namespace
