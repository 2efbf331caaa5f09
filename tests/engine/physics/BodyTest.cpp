// Bodies: stepping with the fixed step, poses both ways, force modes, kinematic moves and
// switching, constraints, compound shapes, determinism.
#include <cmath>
#include <cstring>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physicstest {

// The fall of 2.5 units takes about 0.7 s, so 150 steps of 0.02 s leave time to settle. A unit box
// rests with its centre at 0.5.
TEST_F(PhysicsTest, FallingBoxLandsAndWritesItsPoseBack) {
    GameObject* box = Box("Box", {0, 3, 0});
    Steps(150);
    Vector3 p = box->transform()->position();
    EXPECT_NEAR(p.y, 0.5f, 0.03f);
    EXPECT_NEAR(p.x, 0.f, 1e-3f);
    EXPECT_LT(box->GetComponent<Rigidbody>()->velocity().magnitude(), 0.05f);
}

TEST_F(PhysicsTest, StepIsTheCurrentFixedDeltaTimeEvenInSlowMotion) {
    // Slow motion as the game sets it: scale 0.2 and a 0.004 s step, still 50 steps a real second.
    Physics::SetGravity({0, -10, 0});
    GameObject* ball = Ball("Ball", {0, 100, 0});
    Time::SetTimeScale(0.2f);
    Time::SetFixedDeltaTime(0.004f);
    int steps = 0;
    // FixedUpdate runs once per physics step, so its calls count the steps.
    struct Counter : Behaviour {
        int* n = nullptr;
        void FixedUpdate() override { ++*n; }
    };
    ball->AddComponent<Counter>()->n = &steps;
    rt->RunFor(1.0);
    // One real second is 0.2 s of game time, and 0.2 / 0.004 gives 50 steps. The velocity check
    // uses the counted steps, so one more or less at the edge does not upset it.
    EXPECT_NEAR(steps, 50, 1);
    // 50 steps of 0.004 s: 0.2 s of game time under gravity.
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().y, -10.f * steps * 0.004f, 1e-3f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
    // Force and Acceleration are spread over the step, Force and Impulse are divided by the mass,
    // which gives 0.1, 0.2, 5 and 10.
    struct Case {
        ForceMode mode;
        float expected;  // Δv for F = 10 on a 2 kg body over one 0.02 s step
    } cases[] = {
        {ForceMode::Force, 10.f * 0.02f / 2.f},
        {ForceMode::Acceleration, 10.f * 0.02f},
        {ForceMode::Impulse, 10.f / 2.f},
        {ForceMode::VelocityChange, 10.f},
    };
    for (const Case& c : cases) {
        GameObject* go = Box("Body", {0, 50, 0}, Vector3::one(), 2.f);
        auto* rb = go->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        Steps(1);
        rb->AddForce({10, 0, 0}, c.mode);
        EXPECT_FLOAT_EQ(rb->velocity().x, 0.f) << "applied at the step, not at once";
        Steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
        // The next case puts its body in the same place, so this one has to be gone first.
        Object::DestroyImmediate(go);
    }
}

TEST_F(PhysicsTest, TorqueImpulseSpinsAndSpinIsCappedAtMaxAngularVelocity) {
    GameObject* go = Box("Spinner", {0, 50, 0});
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // Without this, drag would eat into the exact spin values expected below.
    rb->SetAngularDrag(0);
    rb->AddTorque({0, 1, 0}, ForceMode::VelocityChange);
    Steps(1);
    EXPECT_NEAR(rb->angularVelocity().y, 1.f, 1e-3f);
    rb->AddTorque({0, 100, 0}, ForceMode::VelocityChange);
    Steps(1);
    // The second push would bring the spin to 101; it is cut to 7, the limit the body has when
    // none is set.
    EXPECT_NEAR(rb->angularVelocity().magnitude(), 7.f, 1e-3f);
    Steps(10);
    // Ten steps at 7 rad/s turn the body by 1.4 rad, about 80 degrees, so the spin reaches the
    // transform and not just the velocity.
    EXPECT_GT(Quaternion::Angle(Quaternion::identity(), go->transform()->rotation()), 1.f);
}

TEST_F(PhysicsTest, MovingTheTransformTeleportsTheBody) {
    GameObject* box = Box("Box", {0, 0.5f, 0});
    Steps(5);
    // Only the transform is written; the step must carry the new pose into the body, which is read
    // back below.
    box->transform()->SetPosition({10, 5, 3});
    Steps(1);
    Vector3 p = box->GetComponent<Rigidbody>()->position();
    EXPECT_NEAR(p.x, 10.f, 1e-4f);
    EXPECT_NEAR(p.z, 3.f, 1e-4f);
    EXPECT_LT(p.y, 5.f);  // and it falls from there
    // One step of gravity from rest lowers the body by about 0.004, to roughly 4.996.
    EXPECT_GT(p.y, 4.9f);
}

TEST_F(PhysicsTest, KinematicBodyIgnoresGravityAndForcesAndPushesDynamicOnes) {
    GameObject* pusher = Box("Pusher", {-3, 0.5f, 0});
    auto* prb = pusher->GetComponent<Rigidbody>();
    prb->SetIsKinematic(true);
    GameObject* crate = Box("Crate", {0, 0.5f, 0});
    Steps(2);
    // A kinematic body must ignore this; otherwise it would be thrown off the path that
    // MovePosition sets.
    prb->AddForce({1000, 0, 0}, ForceMode::VelocityChange);
    for (int i = 0; i < 100; ++i) {
        // The targets advance 0.05 per step, from -3 to 2 after 100 steps.
        prb->MovePosition({-3.f + 0.05f * static_cast<float>(i + 1), 0.5f, 0});
        Steps(1);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 2.f, 1e-3f);
    EXPECT_NEAR(pusher->transform()->position().y, 0.5f, 1e-3f);
    // The pusher ends with its front face at 2.5, so a crate pushed ahead of it has its centre
    // beyond that.
    EXPECT_GT(crate->transform()->position().x, 2.5f);
}

TEST_F(PhysicsTest, KinematicSwitchAtRunTime) {
    GameObject* box = Box("Box", {0, 5, 0});
    auto* rb = box->GetComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    Steps(30);
    EXPECT_FLOAT_EQ(box->transform()->position().y, 5.f);
    rb->SetIsKinematic(false);
    Steps(30);
    // Free fall for 30 steps, 0.6 s, covers about 1.8 units, from 5 to roughly 3.2.
    EXPECT_LT(box->transform()->position().y, 4.f);
    float y = box->transform()->position().y;
    rb->SetIsKinematic(true);
    Steps(10);
    // The speed gained in the fall must not carry the body on once it is kinematic again, hence
    // the exact comparison.
    EXPECT_FLOAT_EQ(box->transform()->position().y, y);
    rb->SetIsKinematic(false);
    Steps(200);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, FrozenAxesStayPut) {
    GameObject* box = Box("Box", {0, 5, 0});
    auto* rb = box->GetComponent<Rigidbody>();
    // X and Z stay free, so the sideways push must still work while the fall and the torque have
    // no effect.
    rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    rb->AddForce({3, 0, 0}, ForceMode::VelocityChange);
    rb->AddTorque({5, 5, 5}, ForceMode::VelocityChange);
    Steps(20);
    EXPECT_NEAR(box->transform()->position().y, 5.f, 1e-4f);
    // At 3 units/s, 20 steps of 0.02 s cover 1.2 units, which leaves a little room above the
    // bound.
    EXPECT_GT(box->transform()->position().x, 1.f);
    EXPECT_LT(Quaternion::Angle(Quaternion::identity(), box->transform()->rotation()), 0.01f);
}

TEST_F(PhysicsTest, ChildCollidersFormOneCompoundBodyWithAutomaticCentreOfMass) {
    GameObject* body = GameObject::Create("Dumbbell");
    body->transform()->SetPosition({0, 3, 0});
    for (float x : {-1.f, 1.f}) {
        GameObject* end = GameObject::Create("End", body->transform());
        end->transform()->SetLocalPosition({x, 0, 0});
        end->AddComponent<SphereCollider>()->radius = 0.5f;
    }
    // Added after the child colliders, so the body has to gather those already there. Two equal
    // spheres at -1 and 1 balance, which puts the centre of mass at the origin.
    auto* rb = body->AddComponent<Rigidbody>();
    Steps(1);
    EXPECT_NEAR(rb->centerOfMass().magnitude(), 0.f, 1e-5f);
    // Heavier on one side: a third, bigger sphere moves the centre toward it.
    GameObject* big = GameObject::Create("Big", body->transform());
    big->transform()->SetLocalPosition({1, 0, 0});
    big->AddComponent<SphereCollider>()->radius = 0.8f;
    Steps(1);
    // Weighted by volume, the radii cubed are 0.125, 0.125 and 0.512, so the centre lies near
    // 0.512 / 0.762 = 0.67.
    EXPECT_GT(rb->centerOfMass().x, 0.3f);
    Steps(150);
    // Resting on the big sphere and the far small one: one object, one body, tilted.
    EXPECT_NEAR(big->transform()->position().y, 0.8f, 0.03f);
    // The point is taken through the tilted pose of the parent: the far sphere's centre rests at
    // its own radius of 0.5.
    EXPECT_NEAR(body->transform()->TransformPoint({-1, 0, 0}).y, 0.5f, 0.03f);
    EXPECT_EQ(big->GetComponent<Collider>()->attachedRigidbody(), rb);
}

TEST_F(PhysicsTest, ColliderWithoutBodyIsStaticAndFollowsItsTransform) {
    // The last argument leaves out the Rigidbody, which is why the hit below reports none.
    GameObject* wall = Box("Wall", {0, 1, 0}, {1, 2, 1}, 1.f, false);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({-5, 1, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, wall->GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody(), nullptr);
    wall->transform()->SetPosition({0, 1, 10});
    Steps(1);
    // The wall now stands at z = 10, so the old ray along z = 0 must miss it and the ray moved to
    // z = 10 must hit.
    EXPECT_FALSE(Physics::Raycast({-5, 1, 0}, {1, 0, 0}, hit));
    EXPECT_TRUE(Physics::Raycast({-5, 1, 10}, {1, 0, 0}, hit));
}

TEST_F(PhysicsTest, ResizingAColliderTakesEffectAtTheNextStep) {
    GameObject* box = Box("Box", {0, 0.5f, 0});
    Steps(50);
    // Growing from 1 to 3 around a centre at 0.5 sinks the box a full unit into the ground; the
    // steps must push it out until it rests at half its new height, 1.5.
    box->GetComponent<BoxCollider>()->size = {3, 3, 3};
    Steps(100);
    EXPECT_NEAR(box->transform()->position().y, 1.5f, 0.05f);
}

TEST_F(PhysicsTest, TriangleMeshGroundAndConvexMeshBody) {
    // With the fixture's ground out of the way, only the mesh can hold the rock up.
    ground->SetActive(false);
    auto quad = std::make_shared<PhysicsMeshData>();
    quad->vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    // Wound so that the faces look up (clockwise seen from above, left-handed).
    quad->indices = {0, 3, 2, 0, 2, 1};
    GameObject* floor = GameObject::Create("Floor");
    floor->AddComponent<MeshCollider>()->SetSharedMesh(quad);

    auto cube = std::make_shared<PhysicsMeshData>();
    // Only the eight corners are given and no indices, so the convex shape has to come from the
    // points alone.
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) cube->vertices.push_back({x, y, z});
    GameObject* rock = GameObject::Create("Rock");
    rock->transform()->SetPosition({0, 2, 0});
    auto* mc = rock->AddComponent<MeshCollider>();
    mc->convex = true;
    mc->SetSharedMesh(cube);
    rock->AddComponent<Rigidbody>();
    Steps(120);
    EXPECT_NEAR(rock->transform()->position().y, 0.5f, 0.06f);

    // A broken mesh is reported, not used.
    auto bad = std::make_shared<PhysicsMeshData>();
    bad->vertices = {{0, 0, 0}};
    // There is a single vertex, so indices 1 and 2 point past the end.
    bad->indices = {0, 1, 2};
    std::vector<std::string> errors;
    auto sub = Debug::logMessageReceived().Add([&](LogType t, const std::string& m) {
        if (t == LogType::Error) errors.push_back(m);
    });
    GameObject* broken = GameObject::Create("Broken");
    broken->AddComponent<MeshCollider>()->SetSharedMesh(bad);
    Steps(1);
    // The handler writes to a local vector by reference, so it must be removed before that vector
    // goes out of scope.
    Debug::logMessageReceived().Remove(sub);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("out of range"), std::string::npos);
}

namespace {
// A pile of boxes, a ball and a driven car; returns every pose after `steps` steps.
std::vector<float> RunScene(int steps) {
    // Each run gets a runtime of its own, so both start from the same state.
    Runtime rt;
    rt.SetFrameInterval(0.02);
    GameObject* g = GameObject::Create("Ground");
    g->transform()->SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->size = {200, 1, 200};
    std::vector<Transform*> moving;
    for (int i = 0; i < 12; ++i) {
        GameObject* b = GameObject::Create("Box");
        // Centres are 1.1 apart for boxes of height 1, so they start with small gaps. The sideways
        // shift of 0, 0.3 or 0.6 and the growing yaw make the contacts uneven.
        b->transform()->SetPositionAndRotation({0.3f * static_cast<float>(i % 3), 0.6f + 1.1f * static_cast<float>(i), 0},
                                               Quaternion::Euler(0, 17.f * static_cast<float>(i), 0));
        b->AddComponent<BoxCollider>();
        b->AddComponent<Rigidbody>()->SetMass(1.f + static_cast<float>(i));
        moving.push_back(b->transform());
    }
    GameObject* car = GameObject::Create("Car");
    car->transform()->SetPosition({-10, 1.2f, 0});
    car->AddComponent<BoxCollider>()->size = {2, 1.5f, 4.5f};
    car->AddComponent<Rigidbody>()->SetMass(1200);
    for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create("Wheel", car->transform());
        // Wheels 0 and 1 sit at the front and steer, 2 and 3 at the rear and drive; odd ones are
        // on the right.
        w->transform()->SetLocalPosition({i % 2 ? 0.85f : -0.85f, -0.5f, i < 2 ? 1.4f : -1.4f});
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.4f;
        if (i >= 2) wc->motorTorque = 1500;
        if (i < 2) wc->steerAngle = 10;
    }
    // The car goes in last because the caller finds its pose at the end of the result.
    moving.push_back(car->transform());
    rt.Frames(steps);
    std::vector<float> out;
    for (Transform* t : moving) {
        Vector3 p = t->position();
        Quaternion q = t->rotation();
        // Seven floats per object, so 12 boxes and the car give 91 values.
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}
}  // namespace

TEST(PhysicsDeterminism, SameSceneSamePosesAfterAThousandSteps) {
    Debug::SetEcho(false);
    std::vector<float> a = RunScene(1000);
    std::vector<float> b = RunScene(1000);
    ASSERT_EQ(a.size(), b.size());
    // Compares the bytes with no tolerance, so a difference in the last bit of a single value
    // fails the test.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    // The scene did move: the car drove off.
    float dx = a[a.size() - 7] + 10.f, dz = a[a.size() - 5];
    // The car's x and z are the seventh and fifth values from the end, and it started at x = -10,
    // z = 0. Height is left out, so sinking onto its wheels does not count as driving.
    EXPECT_GT(std::sqrt(dx * dx + dz * dz), 5.f);
}

}  // namespace physicstest
