#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Mathf.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "game/cameras/AspectFieldOfView.h"
#include "game/cameras/CameraManager.h"
#include "game/cameras/CrashCamera.h"
#include "game/cameras/DynamicCrashCamera.h"
#include "game/cameras/PostCrashCamera.h"
#include "game/core/GameEvents.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"

namespace {

using engine::Vector3;

// Camera logic needs no pictures: the runtime simulates frames without drawing them.
struct NoDrawing {
    NoDrawing() { setenv("CRASHCAR_RENDER", "none", 1); }
    ~NoDrawing() { unsetenv("CRASHCAR_RENDER"); }
};

engine::Camera* MakeCamera(const std::string& name, Vector3 at) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    return go->AddComponent<engine::Camera>();
}

class CameraManagerTest : public ::testing::Test {
protected:
    NoDrawing noDrawing;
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

namespace crashcams {



using namespace engine;

Camera* MakeCamera(const std::string& name, Vector3 at) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    return go->AddComponent<Camera>();
}

// The arena's crash cameras with a road along +Z from 0 to 200 and the camera line beside it.
class CrashCameraTest : public ::testing::Test {
protected:
    NoDrawing noDrawing;
    Runtime rt;
    Camera* main = nullptr;
    CameraManager* manager = nullptr;
    PostCrashCamera* pan = nullptr;
    DynamicCrashCamera* dyn = nullptr;

    static Transform* Marker(const char* name, Vector3 at) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        return go->transform();
    }
    void SetUp() override {
        Layers::SetName(9, "Car");
        main = MakeCamera("Main", {0, 10, -10});
        Camera* postAnchor = MakeCamera("Post anchor", {20, 12, 0});
        Camera* dynAnchor = MakeCamera("Dynamic anchor", {0, 6, 0});
        auto* go = GameObject::Create("Cameras");
        go->SetActive(false);
        manager = go->AddComponent<CameraManager>();
        manager->mainCamera = main;
        manager->cameras = {{"Car", main}, {"Crash", {}}, {"DynamicCrash", dynAnchor}, {"PostCrash", postAnchor}};
        pan = go->AddComponent<PostCrashCamera>();
        pan->camera = postAnchor;
        pan->startPoint = Marker("Road start", {0, 0, 0});
        pan->endPoint = Marker("Road end", {0, 0, 200});
        pan->startPointCamera = Marker("Camera start", {20, 12, 0});
        pan->endPointCamera = Marker("Camera end", {20, 12, 200});
        dyn = go->AddComponent<DynamicCrashCamera>();
        dyn->camera = dynAnchor;
        dyn->roadCenterStart = pan->startPoint;
        dyn->roadCenterEnd = pan->endPoint;
        go->SetActive(true);
        GameEvents::EnterReset(true);
        GameEvents::EnterGameplay();
        Trace::StartCapture();
    }
    void TearDown() override { Trace::StopCapture(); }

    static CarData* Car(const std::string& name, Vector3 at, bool damaged) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->SetLayer(9);
        auto* data = go->AddComponent<CarData>();
        auto* d = go->AddComponent<CarDestruction>();
        d->hasTakenDamage = damaged;
        return data;
    }
    static void Crash(CarData* car) {
        CarDestructionCrashEvent e;
        e.carData = car;
        e.destruction = car->destruction();
        GameEvents::EnterCarCrash(e);
    }
    double PanSeconds() {
        const double start = Time::timeAsDouble();
        for (int i = 0; i < 3000 && GameEvents::state != GameEvents::State::COMPLETE; ++i) rt.Frame();
        return Time::timeAsDouble() - start;
    }
};

TEST_F(CrashCameraTest, ThePanRunsFromTheNearestToTheFarthestWreckAndCountsTheMoney) {
    Car("Wreck A", {2, 0, 150}, true);
    Car("Wreck B", {-1, 0, -30}, true);  // before the road's start: counts as 0
    Car("Intact", {0, 0, 400}, false);
    PostCrashCamera::AddCrashMoney(1234.4);
    PostCrashCamera::AddCrashMoney(100);
    GameEvents::EnterInitialCrash();
    GameEvents::EnterCrashEnding();
    EXPECT_EQ(manager->active()->id, "PostCrash");
    const double seconds = PanSeconds();
    EXPECT_NEAR(seconds, 150.0 / 20 + 4, 2.0 / 60) << "20 units a second plus 4 over 0..150";
    EXPECT_EQ(GameEvents::state, GameEvents::State::COMPLETE);
    EXPECT_NEAR(pan->camera->transform()->position().z, 150, 1e-2);
    EXPECT_EQ(pan->MoneyAt(1), 1335);
    EXPECT_EQ(pan->MoneyAt(0.5f), 668);
}

TEST_F(CrashCameraTest, ASingleWreckPansForFourSecondsAndAResetStopsThePanSilently) {
    Car("Wreck", {0, 0, 60}, true);
    GameEvents::EnterInitialCrash();
    GameEvents::EnterCrashEnding();
    EXPECT_NEAR(PanSeconds(), 4, 2.0 / 60);

    int completes = 0;
    GameEvents::onFinalCameraPanComplete.Add([&] { ++completes; });
    GameEvents::EnterReset(true);
    EXPECT_EQ(pan->damageTotalMoney, 0);
    GameEvents::EnterGameplay();
    GameEvents::EnterInitialCrash();
    GameEvents::EnterCrashEnding();
    rt.RunFor(1);
    GameEvents::EnterReset(true);
    rt.RunFor(5);
    EXPECT_EQ(completes, 0);
}

// Every level's world has its own crash cameras; the worlds of the levels not shown are
// switched off but their cameras stay subscribed to the hub. Only the shown level's cameras
// collect the money, pan and cut.
TEST_F(CrashCameraTest, TheCamerasOfAHiddenLevelNeitherPanNorCutNorCollectMoney) {
    auto* hidden = GameObject::Create("Hidden level");
    Camera* hiddenAnchor = MakeCamera("Hidden anchor", {0, 30, 0});
    auto* hiddenPan = hidden->AddComponent<PostCrashCamera>();
    hiddenPan->camera = hiddenAnchor;
    hiddenPan->startPoint = pan->startPoint;
    hiddenPan->endPoint = pan->endPoint;
    hiddenPan->startPointCamera = Marker("Hidden camera start", {-20, 30, 0});
    hiddenPan->endPointCamera = Marker("Hidden camera end", {-20, 30, 200});
    auto* hiddenDyn = hidden->AddComponent<DynamicCrashCamera>();
    hiddenDyn->camera = hiddenAnchor;
    hiddenDyn->roadCenterStart = pan->startPoint;
    hiddenDyn->roadCenterEnd = pan->endPoint;
    // Created last (it would be the class-wide one), then hidden as the level manager hides it;
    // switching the shown level's object off and on again makes it the current one.
    hidden->SetActive(false);
    pan->gameObject()->SetActive(false);
    pan->gameObject()->SetActive(true);
    EXPECT_EQ(PostCrashCamera::instance, pan);

    CarData* wreck = Car("Wreck", {0, 0, 60}, true);
    PostCrashCamera::AddCrashMoney(500);
    rt.RunFor(4);  // cuts are at least 4 s of game time apart
    GameEvents::EnterInitialCrash();
    rt.RunFor(3.5);  // out of the crash's slow motion
    GameEvents::EnterBombExploded();
    rt.RunFor(1.6);  // the wait after the blast
    Crash(wreck);
    const Vector3 hiddenAt = hiddenAnchor->transform()->position();
    int completes = 0;
    GameEvents::onFinalCameraPanComplete.Add([&] { ++completes; });
    GameEvents::EnterCrashEnding();
    rt.RunFor(8);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(pan->damageTotalMoney, 500);
    EXPECT_EQ(hiddenPan->damageTotalMoney, 0);
    EXPECT_EQ(hiddenAnchor->transform()->position(), hiddenAt) << "the hidden level's anchor never moves";
    int pans = 0, cuts = 0;
    for (const auto& l : Trace::captured()) {
        if (l["type"] == "pan" && l["action"] == "start") ++pans;
        if (l["type"] == "dynamic_camera") ++cuts;
    }
    EXPECT_EQ(pans, 1);
    EXPECT_EQ(cuts, 1);
}

TEST_F(CrashCameraTest, AfterTheBombTheDynamicCameraCutsToNewWrecksOnlyEveryFourSeconds) {
    CarData* a = Car("A", {0, 0, 40}, true);
    CarData* b = Car("B", {3, 0, 42}, true);
    CarData* c = Car("C", {0, 0, 90}, true);
    rt.RunFor(4);  // cuts are at least 4 s of game time apart, the first one from the start
    GameEvents::EnterInitialCrash();
    rt.RunFor(3.5);  // out of the crash's slow motion
    Crash(a);
    EXPECT_EQ(manager->active()->id, "Crash") << "no cut before the bomb";
    GameEvents::EnterBombExploded();  // a real second of slow motion too
    rt.RunFor(1.6);
    ASSERT_TRUE(dyn->isActive);
    Crash(a);
    EXPECT_EQ(manager->active()->id, "DynamicCrash");
    Crash(b);  // within 4 s of game time
    Crash(a);  // shown already
    rt.RunFor(4.1);
    Crash(a);
    Crash(c);
    auto cuts = 0;
    for (auto& l : Trace::captured()) cuts += l["type"] == "dynamic_camera";
    EXPECT_EQ(cuts, 2);
    rt.RunFor(0.5);
    // Behind C on the centre line, at the anchor's height, looking at it.
    EXPECT_NEAR(dyn->camera->transform()->position().z, 80, 0.5);
    EXPECT_NEAR(dyn->camera->transform()->position().y, 6, 1e-3);
    EXPECT_NEAR(dyn->camera->transform()->position().x, 0, 1e-3);
    GameEvents::EnterCrashEnding();
    EXPECT_FALSE(dyn->isActive);
}

}  // namespace crashcams

namespace {

// The horizontal field of view (degrees) of a vertical one on a screen of `aspect`.
float Horizontal(float vertical, float aspect) {
    return 2 * std::atan(std::tan(vertical * 0.5f * engine::Mathf::Deg2Rad) * aspect) *
           engine::Mathf::Rad2Deg;
}

TEST(AspectFieldOfView, NarrowScreensKeepTheShareOfTheWidthThatMatchAsksFor) {
    const float landscape = 16.f / 9, portrait = 9.f / 16;
    struct Case {
        float aspect, match, vertical, horizontal;  // expected; 0 where not checked
    } cases[] = {
        {landscape, 0.5f, 55, 0},                     // the framing screen keeps its view
        {21.f / 9, 1, 55, 0},                         // wider screens too
        {portrait, 0, 55, 0},                         // match 0: as the camera alone
        {portrait, 0.5f, 0, 55},                      // upright, the width shows the height
        {portrait, 1, 0, Horizontal(55, landscape)},  // the whole landscape width
        {4.f / 3, 1, 0, Horizontal(55, landscape)},   // a tablet likewise
        {portrait, 7, 0, Horizontal(55, landscape)},  // match beyond 1 counts as 1
    };
    for (const Case& c : cases) {
        const float fov = AspectFieldOfView::Fit(55, c.aspect, landscape, c.match);
        if (c.vertical > 0) {
            EXPECT_FLOAT_EQ(fov, c.vertical) << c.aspect << " " << c.match;
        }
        if (c.horizontal > 0) {
            EXPECT_NEAR(Horizontal(fov, c.aspect), c.horizontal, 1e-3f) << c.aspect << " " << c.match;
        }
        EXPECT_LT(fov, 180.f);
    }
    EXPECT_FLOAT_EQ(AspectFieldOfView::Fit(55, 0, landscape, 0.5f), 55);  // no screen yet
}

TEST(AspectFieldOfView, TheMainCameraFollowsTheWindowFromItsDesignedView) {
    NoDrawing noDrawing;
    engine::Runtime rt;
    engine::Screen::SetCurrentSize(720, 1280);
    engine::Camera* main = MakeCamera("Main Camera", {0, 0, 0});
    main->fieldOfView = 55;
    auto* fit = main->gameObject()->AddComponent<AspectFieldOfView>();
    EXPECT_FLOAT_EQ(fit->designedFieldOfView(), 55);
    const float upright = AspectFieldOfView::Fit(55, 9.f / 16, fit->referenceAspect, fit->match);
    EXPECT_GT(upright, 80.f);
    EXPECT_FLOAT_EQ(main->fieldOfView, upright);  // from its first frame
    engine::Screen::SetCurrentSize(1280, 720);
    rt.Frame();
    EXPECT_FLOAT_EQ(main->fieldOfView, 55);
    engine::Screen::SetCurrentSize(720, 1280);
    rt.Frame();
    EXPECT_FLOAT_EQ(main->fieldOfView, upright);
    engine::Screen::SetCurrentSize(1280, 720);
}

}  // namespace
