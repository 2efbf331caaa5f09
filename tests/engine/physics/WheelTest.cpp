// Wheel colliders on a 1,200 kg box car: cruise, brake, steer, slips, pose, and what the wheel
// rays see.
#include <algorithm>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physicstest {

// Handles to one test car. Drive writes to all four wheels without a null check, so it must not be
// called after a wheel was destroyed.
struct Car {
    GameObject* go = nullptr;
    Rigidbody* rb = nullptr;
    WheelCollider* wheel[4] = {};  // front left, front right, rear left, rear right

    // Sets every input anew: the rear wheels drive and brake, the front wheels steer. Drive(0,
    // 5000) therefore also cuts the motor and straightens the steering.
    void Drive(float torque, float brake = 0, float steer = 0) {
        for (int i = 0; i < 4; ++i) {
            bool rear = i >= 2;
            wheel[i]->motorTorque = rear ? torque : 0;
            wheel[i]->brakeTorque = rear ? brake : 0;
            wheel[i]->steerAngle = rear ? 0 : steer;
        }
    }
    float speed() const { return rb->velocity().magnitude(); }
    // Signed, unlike speed(): negative when rolling backwards, and sideways or vertical motion is
    // left out.
    float forwardSpeed() const { return Vector3::Dot(rb->velocity(), go->transform()->forward()); }
};

class WheelTest : public PhysicsTest {
protected:
    Car MakeCar(Vector3 pos = {0, 1.2f, 0}) {
        Car car;
        car.go = GameObject::Create("Car");
        car.go->transform()->SetPosition(pos);
        car.go->AddComponent<BoxCollider>()->size = {2, 1.5f, 4.5f};
        car.rb = car.go->AddComponent<Rigidbody>();
        car.rb->SetMass(1200);
        const char* names[4] = {"FL", "FR", "RL", "RR"};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::Create(names[i], car.go->transform());
            // Odd indices go to the right and the first two to the front: 0 is at (-0.85, -0.5,
            // 1.4) and 3 at (0.85, -0.5, -1.4). The order must match names and the rear test in
            // Drive.
            w->transform()->SetLocalPosition({i % 2 ? 0.85f : -0.85f, -0.5f, i < 2 ? 1.4f : -1.4f});
            car.wheel[i] = w->AddComponent<WheelCollider>();
            car.wheel[i]->radius = 0.4f;
        }
        return car;
    }
};

TEST_F(WheelTest, RestsOnItsSuspension) {
    Car car = MakeCar();
    // Two seconds, for the drop from the starting height to die out.
    Steps(100);
    for (WheelCollider* w : car.wheel) {
        EXPECT_TRUE(w->isGrounded());
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_EQ(hit.collider, ground->GetComponent<Collider>());
        // Each wheel carries a quarter of the weight, 1200 * 9.81 / 4 = 2943. Divided by the
        // spring rate of 35000 that is a sag of 0.084, which gives a chassis height of 0.5 + 0.15
        // - 0.084 + 0.4 = 0.966 below.
        EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 150);
        Vector3 p;
        Quaternion q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.4f, 0.01f);  // wheel centre one radius above the ground
    }
    // Spring 35000 at the 0.15 target: the chassis hangs about 0.08 below it.
    EXPECT_NEAR(car.go->transform()->position().y, 0.5f + 0.15f - 1200 * 9.81f / 4 / 35000 + 0.4f, 0.02f);
    EXPECT_LT(car.speed(), 0.02f);
}

TEST_F(WheelTest, RearTorqueOf1500CruisesSteadilyAndBrakesToAStop) {
    Car car = MakeCar();
    Steps(25);
    car.Drive(1500);
    float minSlip = 0;
    for (int i = 0; i < 250; ++i) {
        Steps(1);
        WheelHit hit;
        // Slip is read only while the wheel touches the ground; steps in the air are skipped.
        if (car.wheel[2]->GetGroundHit(hit)) minSlip = std::min(minSlip, hit.forwardSlip);
    }
    EXPECT_LT(minSlip, -0.01f) << "acceleration slip is negative";
    float at5 = car.forwardSpeed();
    // One more second at the same torque; the speed may change by at most 0.3, so the car has to
    // be cruising, not still accelerating.
    Steps(50);
    float at6 = car.forwardSpeed();
    EXPECT_GE(at6, 6.f);
    EXPECT_LE(at6, 12.f);
    EXPECT_NEAR(at6, at5, 0.3f) << "steady";
    EXPECT_GT(car.wheel[2]->rpm(), 0.f);
    // Rolling without much slip ties the wheel speed to the road speed: at 6 units per second and
    // radius 0.4 the wheel turns 15 radians per second, about 143 rpm.
    EXPECT_NEAR(car.wheel[2]->rpm(), at6 / 0.4f * 60 / (2 * Mathf::PI), 15.f);
    EXPECT_NEAR(car.go->transform()->position().x, 0.f, 0.1f) << "straight";

    car.Drive(0, 5000);
    float maxSlip = 0;
    // Stays -1 until the car is slow enough, then holds the step index and ends the loop.
    int stopped = -1;
    for (int i = 0; i < 300 && stopped < 0; ++i) {
        Steps(1);
        WheelHit hit;
        if (car.wheel[2]->GetGroundHit(hit)) maxSlip = std::max(maxSlip, hit.forwardSlip);
        if (car.speed() < 0.05f) stopped = i;
    }
    EXPECT_GE(stopped, 0) << "stops within 6 s (locked rear wheels slide)";
    EXPECT_GT(maxSlip, 0.01f) << "braking slip is positive";
    Steps(50);
    EXPECT_LT(car.speed(), 0.05f) << "and stays stopped";
}

TEST_F(WheelTest, SteeringTurnsTheCar) {
    for (float steer : {35.f, -35.f}) {
        Car car = MakeCar();
        Steps(25);
        car.Drive(1500);
        Steps(100);
        car.Drive(1500, 0, steer);
        Steps(75);
        Vector3 f = car.go->transform()->forward();
        // Measured from +Z, the starting direction: a forward vector of (1, 0, 0) gives 90
        // degrees.
        float heading = std::atan2(f.x, f.z) * Mathf::Rad2Deg;  // positive: turned right (toward +X)
        // Multiplying by the sign folds both directions into one check: a heading of -60 with
        // steer -35 becomes 60.
        EXPECT_GT(heading * Mathf::Sign(steer), 45.f) << steer;
        EXPECT_GT(car.go->transform()->up().y, 0.9f) << "stays on its wheels";
        Vector3 p;
        Quaternion q;
        car.wheel[0]->GetWorldPose(p, q);
        // The axle is untouched by the spin, so it shows the steering alone.
        float rel = Vector3::SignedAngle(car.go->transform()->right(), q * Vector3::right(), car.go->transform()->up());
        EXPECT_NEAR(rel, steer, 0.5f) << "the pose includes the steering";
        // Removed at once, because the next pass builds its car at the same spot.
        Object::DestroyImmediate(car.go);
    }
}

TEST_F(WheelTest, SidewaysSlipStaysNearZeroRollingAndRisesInASlide) {
    Car car = MakeCar();
    Steps(25);
    car.Drive(1500);
    Steps(200);
    // Holds the worst value of any wheel over the half second, so a single slipping wheel fails
    // the check.
    float rolling = 0;
    for (int i = 0; i < 25; ++i) {
        Steps(1);
        for (WheelCollider* w : car.wheel) {
            WheelHit hit;
            if (w->GetGroundHit(hit)) rolling = std::max(rolling, std::fabs(hit.sidewaysSlip));
        }
    }
    EXPECT_LT(rolling, 0.01f);
    // Adds a sideways push of 5 and keeps the forward speed, so the car slides while still
    // rolling.
    car.rb->SetVelocity(car.rb->velocity() + car.go->transform()->right() * 5.f);
    float slide = 0;
    for (int i = 0; i < 10; ++i) {
        Steps(1);
        for (WheelCollider* w : car.wheel) {
            WheelHit hit;
            if (w->GetGroundHit(hit)) slide = std::max(slide, std::fabs(hit.sidewaysSlip));
        }
    }
    EXPECT_GT(slide, 0.2f);
    // The tyres take the slide out again.
    Steps(100);
    // Only the sideways part of the velocity is checked; the car may keep driving forward.
    EXPECT_LT(std::fabs(Vector3::Dot(car.rb->velocity(), car.go->transform()->right())), 0.3f);
}

// Wheel 0 gets no motor torque, so its spin comes from the road. The gap of five steps keeps the
// turn small; past half a turn the forward axis would point up again and the comparison would mean
// nothing.
TEST_F(WheelTest, WheelPoseSpinsWithTheRoad) {
    Car car = MakeCar();
    Steps(25);
    car.Drive(1500);
    Vector3 p;
    Quaternion q0, q1;
    car.wheel[0]->GetWorldPose(p, q0);
    Steps(5);
    car.wheel[0]->GetWorldPose(p, q1);
    // Rolling forward turns the wheel's forward axis down.
    Vector3 f0 = q0 * Vector3::forward(), f1 = q1 * Vector3::forward();
    EXPECT_LT(f1.y, f0.y);
    EXPECT_GT(Quaternion::Angle(q0, q1), 1.f);
}

TEST_F(WheelTest, WheelRaysRespectTheLayerMatrixAndSkipTriggers) {
    Layers::SetName(8, "Car");
    // The trigger fills y = 0 to 0.4 under the whole car, so a wheel ray has to pass through it to
    // report the ground.
    GameObject* zone = Box("Zone", {0, 0.2f, 10}, {6, 0.4f, 6}, 1.f, false);
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    Car onTrigger = MakeCar({0, 1.2f, 10});
    Steps(50);
    WheelHit hit;
    ASSERT_TRUE(onTrigger.wheel[0]->GetGroundHit(hit));
    EXPECT_EQ(hit.collider, ground->GetComponent<Collider>());

    Physics::IgnoreLayerCollision(0, 8);
    Car ghost = MakeCar({20, 1.2f, 0});
    ghost.go->SetLayer(8);
    // The wheels are objects of their own, so each is put on the layer along with the chassis.
    for (WheelCollider* w : ghost.wheel) w->gameObject()->SetLayer(8);
    Steps(30);
    EXPECT_FALSE(ghost.wheel[0]->isGrounded());
    EXPECT_FALSE(ghost.wheel[0]->GetGroundHit(hit));
    // hit still held the ground from the first car, so null here proves that a failed call clears
    // the old result.
    EXPECT_EQ(hit.collider, nullptr);
    // With the chassis ignoring the ground too, the car falls freely: 0.6 s drops it about 1.8
    // from 1.2.
    EXPECT_LT(ghost.go->transform()->position().y, 0.f);
}

TEST_F(WheelTest, DestroyingWheelsAndCarsWhileDriving) {
    Car a = MakeCar({0, 1.2f, 0});
    Car b = MakeCar({0, 1.2f, 30});
    // Turned to face A, so the same forward torque brings the two together head-on.
    b.go->transform()->SetRotation(Quaternion::Euler(0, 180, 0));
    Steps(20);
    a.Drive(1500);
    b.Drive(1500);
    // On the crash, A loses a wheel at once and B is destroyed at the end of the frame.
    GameObject* bRaw = b.go;
    // Expected to turn false once B is destroyed, whereas bRaw keeps the old address and is only
    // compared, not dereferenced.
    Ref<GameObject> other(b.go);
    auto* log = a.go->AddComponent<Recorder>();
    log->react = [&](Recorder&, const Received& r) {
        // Reacts once: after the first crash wheel[0] is null, and later contacts return here.
        if (r.kind != "CollisionEnter" || r.otherObject != other.get() || !a.wheel[0]) return;
        Object::DestroyImmediate(a.wheel[0]);
        a.wheel[0] = nullptr;
        Object::Destroy(other.get());
    };
    Steps(300);
    ASSERT_NE(log->First("CollisionEnter"), nullptr);
    EXPECT_EQ(log->First("CollisionEnter")->otherObject, bRaw);
    EXPECT_FALSE(other) << "B was destroyed";
    EXPECT_EQ(a.wheel[0], nullptr);
    Vector3 p;
    Quaternion q;
    a.wheel[1]->GetWorldPose(p, q);
    // Losing a wheel inside a callback must not leave NaN or infinite values in the remaining
    // wheel's pose or the chassis.
    EXPECT_TRUE(std::isfinite(p.x));
    EXPECT_TRUE(std::isfinite(a.go->transform()->position().z));
}

}  // namespace physicstest
