// Driving: the wheel controller's axles, the arcade controller's cap and menu loop, the steering
// wheel and its spring-back, and the crash money of a traffic car.
#include "engine/core/Object.h"
#include "game/cameras/CameraManager.h"
#include "game/cameras/PostCrashCamera.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/vehicles/ArcadeCarController.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/vehicles/CarDamageDisplay.h"
#include "game/vehicles/CarTyreMarks.h"
#include "game/vehicles/SteeringWheel.h"
#include "game/vehicles/SteeringWheelRotateBack.h"
#include "tests/game/vehicles/CarFixture.h"

namespace vehicletest {
namespace {

using DrivingTest = VehicleTest;

WheelCollider* W(const CarData::ObjectPart& p) { return p.obj->GetComponent<WheelCollider>(); }

// Torque is not shared out: each driven wheel gets 0.5 x 1500 = 750, with two driven wheels or
// with four. Braking follows the drive, so the front pair gets 0.5 x 5000 = 2500 only with
// four-wheel drive. Steering, -1 x 30, reaches the front pair alone, and a display car passes
// nothing on.
TEST_F(DrivingTest, InputsReachTheWheelsByAxleAtTheNextStep) {
    struct Case {
        bool fourWheel, display;
        float frontTorque, frontBrake, rearTorque, rearBrake, steer;
    } cases[] = {
        // forward 0.5, steering -1, braking 0.5 with limits 1500 / 30 / 5000
        {false, false, 0, 0, 750, 2500, -30},
        {true, false, 750, 2500, 750, 2500, -30},
        {false, true, 0, 0, 0, 0, 0},
    };
    float x = 0;
    for (auto& c : cases) {
        // The increment inside the position puts the cars at x = 10, 20 and 30, so the cars of
        // earlier cases, which stay in the scene, do not touch the new one.
        TestCar car = MakeCar("Car", {x += 10, 1, 0}, 0, [&](TestCar& t) {
            t.controller->isFourWheelDrive = c.fourWheel;
            t.controller->isDisplayCar = c.display;
        });
        car.controller->SetInput(0.5f, -1, 0.5f);
        // SetInput only stores the values. The wheels change when the next physics step runs.
        EXPECT_FLOAT_EQ(W(car.data->wheelBackLeft)->motorTorque, 0) << "not before the step";
        Steps(1);
        for (auto* front : {W(car.data->wheelFrontLeft), W(car.data->wheelFrontRight)}) {
            EXPECT_FLOAT_EQ(front->motorTorque, c.frontTorque);
            EXPECT_FLOAT_EQ(front->brakeTorque, c.frontBrake);
            EXPECT_FLOAT_EQ(front->steerAngle, c.steer);
        }
        for (auto* rear : {W(car.data->wheelBackLeft), W(car.data->wheelBackRight)}) {
            EXPECT_FLOAT_EQ(rear->motorTorque, c.rearTorque);
            EXPECT_FLOAT_EQ(rear->brakeTorque, c.rearBrake);
            EXPECT_FLOAT_EQ(rear->steerAngle, 0);
        }
    }
}

TEST_F(DrivingTest, ADisplayCarsWheelsAreLeftOutOfThePhysics) {
    // Two kinematic display cars parked on one spot (as in the garage), low enough that their
    // wheel rays would reach the ground, and a driven car beside them.
    auto park = [](TestCar& t) {
        t.controller->isDisplayCar = true;
        t.body->SetIsKinematic(true);
    };
    TestCar shown = MakeCar("Shown", {0, 0.6f, 0}, 0, park);
    TestCar other = MakeCar("Other", {0, 0.6f, 0}, 0, park);
    TestCar driven = MakeCar("Driven", {10, 1, 0});
    // One second at 0.02 s a step, enough for cars pushing each other apart or standing up on
    // their wheels to show in the position check below.
    Steps(50);
    WheelHit hit;
    for (TestCar* car : {&shown, &other}) {
        // One front and one rear wheel, so that both axles are covered.
        for (auto* part : {&car->data->wheelFrontLeft, &car->data->wheelBackRight}) {
            EXPECT_FALSE(W(*part)->enabled());
            EXPECT_FALSE(W(*part)->GetGroundHit(hit)) << "no wheel ray was cast";
        }
        EXPECT_LT((car->go->transform()->position() - Vector3(0, 0.6f, 0)).magnitude(), 1e-4f);
    }
    EXPECT_TRUE(W(driven.data->wheelFrontLeft)->enabled());
    EXPECT_TRUE(W(driven.data->wheelFrontLeft)->GetGroundHit(hit)) << "a car that drives stands on its wheels";
}

TEST_F(DrivingTest, ACarMissingAFrontWheelStillSteersAndDrives) {
    TestCar car = MakeCar("Car", {0, 1, 0}, 0, [](TestCar& t) {
        // The collider has to be gone at once, while the car is still being built, so that the
        // controller sets up its axles without it. The assertion below confirms the empty slot.
        Object::DestroyImmediate(t.data->wheelFrontLeft.obj->GetComponent<WheelCollider>());
    });
    ASSERT_FALSE(car.controller->axleInfos[0].leftWheel);
    // Lets the car drop from its start height and settle on the three remaining wheels before it
    // is driven.
    Steps(30);
    car.controller->SetInput(1, 1, 0);
    Steps(100);
    EXPECT_FLOAT_EQ(W(car.data->wheelFrontRight)->steerAngle, 30);
    EXPECT_GT(car.body->velocity().magnitude(), 2.f);
    // The visible wheel follows the simulated one.
    Vector3 p;
    Quaternion q;
    // The pose comes from the simulated wheel, and the first child of the part's object is the
    // wheel that is drawn. The two may differ by a few centimetres, but not by a suspension travel
    // that was never copied over.
    W(car.data->wheelBackLeft)->GetWorldPose(p, q);
    EXPECT_LT((car.data->wheelBackLeft.obj->transform()->GetChild(0)->position() - p).magnitude(), 0.05f);
}

// A floating box car on the arcade controller.
ArcadeCarController* MakeArcadeCar(Vector3 pos) {
    GameObject* go = GameObject::Create("Arcade");
    // Kept inactive while it is built, so that the body is already entered in CarData when the
    // controller starts and looks for it.
    go->SetActive(false);
    go->transform()->SetPosition(pos);
    go->AddComponent<BoxCollider>();
    auto* rb = go->AddComponent<Rigidbody>();
    // This car has no wheels to stand on, so without this it would fall during the steps.
    rb->SetUseGravity(false);
    go->AddComponent<CarData>()->carBody = rb;
    auto* arcade = go->AddComponent<ArcadeCarController>();
    go->SetActive(true);
    return arcade;
}

TEST_F(DrivingTest, TheArcadeCarAcceleratesOnlyBelowItsCapButAlwaysSlidesSideways) {
    ArcadeCarController* arcade = MakeArcadeCar({0, 0.5f, 0});
    arcade->maxSpeed = 5;
    arcade->acceleration = 50;
    GameObject* go = arcade->gameObject();
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    ASSERT_EQ(arcade->body.get(), rb);
    // Assigned directly instead of through an Enter call, so that only the state changes and no
    // event is raised.
    GameEvents::state = GameEvents::State::PLAYING;
    // One step adds 50 x 0.02 = 1 unit a second. A car just under 5 may still gain one step and
    // end just under 6, while twenty steps without a cap would reach 20.
    Steps(20);
    const float capped = rb->velocity().z;
    EXPECT_GE(capped, 5.f);
    EXPECT_LT(capped, 6.1f) << "one step's acceleration past the cap at most";
    arcade->steeringInput = 1;
    const float x0 = go->transform()->position().x;
    Steps(10);
    // Ten steps are 0.2 s, so a full-lock slide of 18 units a second covers 3.6 units, even though
    // the car is at its cap and gains no more forward speed.
    EXPECT_NEAR(go->transform()->position().x - x0, 18 * 0.2f, 0.05f);
    EXPECT_NEAR(rb->velocity().z, capped, 0.01f);
    EXPECT_GT(go->transform()->eulerAngles().y, 0.5f) << "the car yaws toward the steering side";
}

TEST_F(DrivingTest, InTheMenuTheArcadeCarLoopsItsStraightWithTheCameraSnapped) {
    // A blend holds the main camera (the manager does not copy the anchor meanwhile): only the
    // forced update that goes with the wrap moves it.
    auto* camerasGo = GameObject::Create("Cameras");
    camerasGo->SetActive(false);
    auto* cameras = camerasGo->AddComponent<CameraManager>();
    cameras->mainCamera = GameObject::Create("Main")->AddComponent<Camera>();
    GameObject* go = MakeArcadeCar({3, 0.5f, 54})->gameObject();
    auto* anchor = GameObject::Create("Anchor", go->transform())->AddComponent<Camera>();
    anchor->transform()->SetLocalPosition({0, 3, -6});
    cameras->cameras = {{"Car", anchor}};
    camerasGo->SetActive(true);
    // Set by hand after activation to stand for a blend in progress. Without it the manager would
    // follow the anchor every frame, and the snap at the wrap could not be told apart from that.
    cameras->transitioning = true;
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    rb->SetVelocity({0, 0, 20});
    GameEvents::state = GameEvents::State::MENU;
    Steps(1);
    // The car started at x = 3, so the menu loop also pulls it back to the middle of the road.
    EXPECT_FLOAT_EQ(go->transform()->position().x, 0);
    EXPECT_EQ(cameras->mainCamera->transform()->position(), engine::Vector3::zero());
    float z = go->transform()->position().z;
    // Stops at the first step on which z drops, which is the wrap, or after ten steps. At 20 units
    // a second a step covers 0.4, so ten steps take the car about 4 units on.
    for (int i = 0; i < 10 && go->transform()->position().z >= z; ++i) {
        z = go->transform()->position().z;
        Steps(1);
    }
    EXPECT_GT(go->transform()->position().z, 8.f) << "wrapped back by 45";
    EXPECT_LT(go->transform()->position().z, 12.f);
    // Within the step's own move of the anchor, not 45 units back where the car was.
    EXPECT_NEAR(cameras->mainCamera->transform()->position().z, anchor->transform()->position().z, 1.f)
        << "the main camera snapped along in the same step";
}

// The wheel and its spring-back hold references to each other. The spring-back starts disabled,
// because releasing the wheel is what switches it on.
class SteeringWheelTest : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        GameObject* go = GameObject::Create("Wheel");
        go->transform()->SetPosition({100, 100, 0});
        wheel = go->AddComponent<SteeringWheel>();
        wheel->steeringWheel = go;
        back = go->AddComponent<SteeringWheelRotateBack>();
        back->steeringWheel = wheel;
        back->SetEnabled(false);
        wheel->backToZeroDegreeRotation = back;
    }
    // The pointer on a circle around the wheel, at `deg` clockwise from straight up.
    PointerEventData At(float deg) {
        PointerEventData e;
        // Sine goes to x and cosine to y, so 0 degrees is (100, 150), straight above the centre,
        // and 90 degrees is (150, 100), to its right.
        const float r = deg * Mathf::Deg2Rad;
        e.position = {100 + 50 * std::sin(r), 100 + 50 * std::cos(r)};
        return e;
    }
    SteeringWheel* wheel = nullptr;
    SteeringWheelRotateBack* back = nullptr;
};

TEST_F(SteeringWheelTest, DraggingTurnsTheWheelAndPinsItAtTheMaximum) {
    auto e = At(0);
    wheel->OnPointerDown(e);
    // The wheel adds up the change of angle from one event to the next, so the drag goes in small
    // steps. A single jump could not tell 500 degrees from 140, which is the same pointer
    // position.
    for (float deg = 10; deg <= 90; deg += 10) {
        auto d = At(deg);
        wheel->RotateWheel(d);
    }
    EXPECT_NEAR(std::fabs(wheel->rotation), 90, 0.5f);
    // The axis is half the rotation: 90 gives 45, and the maximum of 360 gives 180.
    EXPECT_NEAR(std::fabs(SteeringWheel::axis), 45, 0.3f);
    // The test does not fix which way is positive. It takes the sign from the first quarter turn
    // and expects the wheel to be pinned on that same side.
    const float sign = wheel->rotation > 0 ? 1.f : -1.f;
    for (float deg = 100; deg <= 500; deg += 10) {
        auto d = At(deg);
        wheel->RotateWheel(d);
    }
    EXPECT_FLOAT_EQ(wheel->rotation, sign * 360);
    EXPECT_FLOAT_EQ(SteeringWheel::axis, sign * 180);
}

TEST_F(SteeringWheelTest, ReleasedAtNinetyDegreesItIsBackAtZeroIn018Seconds) {
    // With frames of 0.01 s, 18 steps are 0.18 s, which is 90 degrees at an average of 500 a
    // second. After 17 steps some rotation has to be left, so a faster return fails as well.
    rt->SetFrameInterval(0.01);
    wheel->rotation = 90;
    wheel->OnDragEnd();
    EXPECT_TRUE(back->enabled());
    Steps(17);
    EXPECT_GT(wheel->rotation, 0.f);
    Steps(1);
    // The return must land exactly on zero without overshooting, set the static axis to zero too,
    // and then switch itself off.
    EXPECT_FLOAT_EQ(wheel->rotation, 0);
    EXPECT_FLOAT_EQ(SteeringWheel::axis, 0);
    EXPECT_FALSE(back->enabled());
    wheel->spinBackToCenter = false;
    wheel->rotation = 90;
    wheel->OnDragEnd();
    EXPECT_FALSE(back->enabled());
}

class CrashMoneyTest : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        GameObject::Create("GameManager")->AddComponent<GameManager>()->moneyPerCar = 100;
        // The attempt's crash money collects at the post-crash camera.
        GameObject::Create("Post crash camera")->AddComponent<PostCrashCamera>();
    }
};

TEST_F(CrashMoneyTest, OnlyDamagedCarsPayTheirWreckShareAndAtLeastFive) {
    TestCar intact = MakeCar("Intact", {0, 1, 0}, 0, [](TestCar& t) { t.go->AddComponent<CarDamageDisplay>(); });
    TestCar wreck = MakeCar("Wreck", {10, 1, 0}, 0, [](TestCar& t) { t.go->AddComponent<CarDamageDisplay>(); });
    TestCar scratched = MakeCar("Scratched", {20, 1, 0}, 0, [](TestCar& t) { t.go->AddComponent<CarDamageDisplay>(); });
    wreck.destruction->Destroy();  // share 1: 100 ± 10
    scratched.destruction->Destroy();
    // Clearing the flags leaves a car that counts as damaged but has a wreck share of zero, so
    // only the minimum payment of 5 applies.
    for (auto& p : scratched.data->parts) p.isDestroyed = false;
    GameEvents::EnterCrashEnding();
    EXPECT_EQ(intact.go->GetComponent<CarDamageDisplay>()->damageMoneyValue(), 0);
    const double paid = wreck.go->GetComponent<CarDamageDisplay>()->damageMoneyValue();
    EXPECT_GE(paid, 90);
    EXPECT_LE(paid, 110);
    // The random spread of 10 either way is rounded to whole money, so a fraction here would mean
    // that the rounding was lost.
    EXPECT_EQ(paid, std::ceil(paid));
    EXPECT_GE(scratched.go->GetComponent<CarDamageDisplay>()->damageMoneyValue(), 5);
    EXPECT_EQ(PostCrashCamera::AttemptMoney(), paid + scratched.go->GetComponent<CarDamageDisplay>()->damageMoneyValue());
    // The intact car earns nothing and also writes no line, so three cars give two entries.
    EXPECT_EQ(Lines("crash_money").size(), 2u);

    // A reset removes the cars that carry the display.
    GameEvents::EnterReset(true);
    Steps(1);
    EXPECT_TRUE(CarData::objects.empty());
}

}  // namespace
}  // namespace vehicletest

namespace vehicletest {
namespace {

TEST_F(DrivingTest, SkidMarksDrawAndSmokePuffOnlyWhileAWheelSlidesSideways) {
    // The slide is the absolute sideways slip over 0.05, capped at 1: 0.025 gives 0.5, while 0.05
    // and 0.3 both give 1.
    EXPECT_FLOAT_EQ(CarTyreMarks::SlideOf(0), 0);
    EXPECT_FLOAT_EQ(CarTyreMarks::SlideOf(0.025f), 0.5f);
    EXPECT_FLOAT_EQ(CarTyreMarks::SlideOf(-0.05f), 1) << "either way";
    EXPECT_FLOAT_EQ(CarTyreMarks::SlideOf(0.3f), 1);

    GameObject* trail = GameObject::Create("Trail");
    // The trail and the smoke are inactive templates. The marks and puffs checked below belong to
    // the copies made for each wheel.
    trail->SetActive(false);
    trail->AddComponent<TrailRenderer>();
    GameObject* smoke = GameObject::Create("Smoke");
    smoke->SetActive(false);
    auto* ps = smoke->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    // The smoke neither starts by itself nor emits over time, so a particle counted later was
    // emitted because of the slide.
    ps->rateOverTime = 0;
    TestCar car = MakeCar("Car", {0, 1, 0}, 0, [&](TestCar& t) {
        auto* marks = t.go->AddComponent<CarTyreMarks>();
        marks->skidTrailTemplate = trail;
        marks->skidSmokeTemplate = smoke;
        marks->frontWheels = false;
    });
    auto* marks = car.go->GetComponent<CarTyreMarks>();
    // Gives the car 0.8 s to settle, because a wheel still in the air has no ground contact to
    // mark.
    Steps(40);
    ASSERT_EQ(marks->skidMarks.size(), 2u) << "rear wheels only";
    EXPECT_EQ(marks->skidMarks[0].wheel.get(), W(car.data->wheelBackLeft));
    EXPECT_EQ(marks->skidMarks[1].wheel.get(), W(car.data->wheelBackRight));
    for (auto& m : marks->skidMarks) {
        ASSERT_TRUE(m.mark);
        ASSERT_TRUE(m.smoke);
        EXPECT_FALSE(m.mark->emitting) << "standing still";
        EXPECT_EQ(m.mark->transform()->parent(), m.wheel->transform());
    }
    // The car faces along z, so a velocity along x is pure side slip for its wheels.
    car.body->SetVelocity({6, 0, 0});  // sliding sideways
    Steps(2);
    for (auto& m : marks->skidMarks) {
        EXPECT_TRUE(m.mark->emitting);
        EXPECT_GT(m.smoke->particleCount(), 0);
        WheelHit hit;
        ASSERT_TRUE(m.wheel->GetGroundHit(hit));
        // The mark is held 0.01 above the contact point. The tolerance of 0.02 leaves room for the
        // car's movement within a step.
        EXPECT_NEAR(m.mark->transform()->position().y, hit.point.y + 0.01f, 0.02f);
    }
}

}  // namespace
}  // namespace vehicletest
