// Contact and trigger callbacks: who receives what, once per pair, the contents of a Collision,
// layers at run time, and destruction from inside callbacks.
#include "tests/engine/physics/PhysicsFixture.h"

namespace physicstest {

TEST_F(PhysicsTest, OneEnterPerPairWithRelativeVelocityAndPointsFromBothSides) {
    auto* groundLog = ground->AddComponent<Recorder>();
    GameObject* box = Box("Box", {0, 2.5f, 0}, {2, 1, 2});
    auto* boxLog = box->AddComponent<Recorder>();
    Steps(120);

    // A 2×2 box face gives four manifold points, still one enter per side and no exit.
    ASSERT_EQ(boxLog->Count("CollisionEnter"), 1);
    ASSERT_EQ(groundLog->Count("CollisionEnter"), 1);
    EXPECT_EQ(boxLog->Count("CollisionExit"), 0);
    EXPECT_GT(boxLog->Count("CollisionStay"), 10);

    const Received& e = *boxLog->First("CollisionEnter");
    EXPECT_EQ(e.other, ground->GetComponent<Collider>());
    EXPECT_EQ(e.otherBody, nullptr);
    EXPECT_EQ(e.otherObject, ground);
    // Fell 2 units: about 6.3 units/s; the other side's velocity minus ours points up.
    EXPECT_NEAR(e.relativeVelocity.y, std::sqrt(2.f * 9.81f * 2.f), 0.5f);
    EXPECT_NEAR(e.relativeVelocity.x, 0.f, 1e-3f);
    ASSERT_GE(e.contacts.size(), 1u);
    Vector3 mean;
    for (const ContactPoint& c : e.contacts) {
        EXPECT_NEAR(c.normal.y, 1.f, 1e-3f) << "normals point from the ground toward the box";
        EXPECT_NEAR(c.point.y, 0.f, 0.05f);
        EXPECT_EQ(c.thisCollider, box->GetComponent<Collider>());
        EXPECT_EQ(c.otherCollider, ground->GetComponent<Collider>());
        mean += c.point;
    }
    mean /= static_cast<float>(e.contacts.size());
    EXPECT_NEAR(mean.x, 0.f, 0.1f);
    EXPECT_NEAR(mean.z, 0.f, 0.1f);

    const Received& g = *groundLog->First("CollisionEnter");
    EXPECT_EQ(g.other, box->GetComponent<Collider>());
    EXPECT_EQ(g.otherBody, box->GetComponent<Rigidbody>());
    EXPECT_NEAR(g.relativeVelocity.y, -e.relativeVelocity.y, 1e-4f);
    ASSERT_EQ(g.contacts.size(), e.contacts.size());
    EXPECT_NEAR(g.contacts[0].normal.y, -1.f, 1e-3f);

    // Lifted off: one exit each.
    box->transform()->SetPosition({0, 5, 0});
    Steps(2);
    EXPECT_EQ(boxLog->Count("CollisionExit"), 1);
    EXPECT_EQ(groundLog->Count("CollisionExit"), 1);
}

TEST_F(PhysicsTest, CompoundChildReportsToItsObjectAndTheBodyObject) {
    GameObject* car = GameObject::Create("Car");
    car->transform()->SetPosition({0, 3, 0});
    auto* rb = car->AddComponent<Rigidbody>();
    GameObject* bumper = GameObject::Create("Bumper", car->transform());
    bumper->transform()->SetLocalPosition({0, -0.5f, 0});
    auto* bumperBox = bumper->AddComponent<BoxCollider>();
    auto* carLog = car->AddComponent<Recorder>();
    auto* bumperLog = bumper->AddComponent<Recorder>();
    auto* groundLog = ground->AddComponent<Recorder>();
    Steps(100);
    EXPECT_EQ(carLog->Count("CollisionEnter"), 1);
    EXPECT_EQ(bumperLog->Count("CollisionEnter"), 1);
    ASSERT_EQ(groundLog->Count("CollisionEnter"), 1);
    // The ground sees the specific collider, and the body's object stands for it.
    const Received& g = *groundLog->First("CollisionEnter");
    EXPECT_EQ(g.other, bumperBox);
    EXPECT_EQ(g.otherBody, rb);
    EXPECT_EQ(g.otherObject, car);
}

TEST_F(PhysicsTest, DisabledBehavioursStillReceiveCallbacks) {
    GameObject* box = Box("Box", {0, 1, 0});
    auto* log = box->AddComponent<Recorder>();
    log->SetEnabled(false);
    Steps(60);
    EXPECT_EQ(log->Count("CollisionEnter"), 1);
}

// Behaviours that take a single callback, one of them not public: contacts skip the objects
// whose behaviours take none, and must not skip these.
struct ExitOnlyProbe : Behaviour {
    int exits = 0;

private:
    void OnCollisionExit(const Collision&) override { ++exits; }
};
struct TriggerStayOnlyProbe : Behaviour {
    int stays = 0;
    void OnTriggerStay(Collider*) override { ++stays; }
};

TEST_F(PhysicsTest, ABehaviourWithOneCallbackReceivesIt) {
    GameObject* box = Box("Box", {0, 0.6f, 0});
    auto* exits = box->AddComponent<ExitOnlyProbe>();
    GameObject* gate = Box("Gate", {0, 0.6f, 0}, {3, 3, 3}, 1.f, false);
    gate->GetComponent<BoxCollider>()->isTrigger = true;
    auto* stays = gate->AddComponent<TriggerStayOnlyProbe>();
    Steps(30);
    EXPECT_GT(stays->stays, 10) << "the trigger's only callback";
    EXPECT_EQ(exits->exits, 0);
    box->transform()->SetPosition({10, 5, 0});
    Steps(2);
    EXPECT_EQ(exits->exits, 1) << "lifted off the ground: the box's only callback";
}

TEST_F(PhysicsTest, TriggerEnterAndExitWithAKinematicBodyOnOneSide) {
    // A kinematic trigger (a pickup zone riding on a body) swept over a static post.
    GameObject* post = Box("Post", {0, 1, 0}, {0.5f, 2, 0.5f}, 1.f, false);
    auto* postLog = post->AddComponent<Recorder>();
    GameObject* zone = GameObject::Create("Zone");
    zone->transform()->SetPosition({-5, 1, 0});
    auto* zoneBody = zone->AddComponent<Rigidbody>();
    zoneBody->SetIsKinematic(true);
    auto* zoneBox = zone->AddComponent<BoxCollider>();
    zoneBox->isTrigger = true;
    auto* zoneLog = zone->AddComponent<Recorder>();
    for (int i = 1; i <= 100; ++i) {
        zoneBody->MovePosition({-5.f + 0.1f * static_cast<float>(i), 1, 0});
        Steps(1);
    }
    EXPECT_EQ(zoneLog->Count("TriggerEnter"), 1);
    EXPECT_EQ(zoneLog->Count("TriggerExit"), 1);
    EXPECT_GT(zoneLog->Count("TriggerStay"), 3);
    EXPECT_EQ(postLog->Count("TriggerEnter"), 1);
    EXPECT_EQ(postLog->Count("TriggerExit"), 1);
    EXPECT_EQ(zoneLog->First("TriggerEnter")->other, post->GetComponent<Collider>());
    EXPECT_EQ(postLog->First("TriggerEnter")->other, zoneBox);
    EXPECT_EQ(zoneLog->Count("CollisionEnter") + postLog->Count("CollisionEnter"), 0);
    // The trigger did not block the post or the zone.
    EXPECT_NEAR(zone->transform()->position().x, 5.f, 1e-3f);

    // A dynamic ball falling through a static trigger: enter, then exit below it.
    GameObject* gate = Box("Gate", {20, 5, 0}, {4, 1, 4}, 1.f, false);
    gate->GetComponent<BoxCollider>()->isTrigger = true;
    auto* gateLog = gate->AddComponent<Recorder>();
    GameObject* ball = Ball("Ball", {20, 8, 0}, 0.3f);
    auto* ballLog = ball->AddComponent<Recorder>();
    Steps(80);
    EXPECT_EQ(gateLog->Count("TriggerEnter"), 1);
    EXPECT_EQ(gateLog->Count("TriggerExit"), 1);
    EXPECT_EQ(ballLog->Count("TriggerEnter"), 1);
    EXPECT_EQ(ballLog->Count("CollisionEnter"), 1);  // the ground
    EXPECT_LT(ball->transform()->position().y, 0.5f);
}

TEST_F(PhysicsTest, PairsThatNeverReport) {
    struct Case {
        const char* what;
        bool aBody, aKinematic, aTrigger, bBody, bKinematic, bTrigger;
    } cases[] = {
        {"static trigger vs static collider", false, false, true, false, false, false},
        {"kinematic vs kinematic colliders", true, true, false, true, true, false},
        {"kinematic vs static colliders", true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        auto make = [&](const char* name, float x, bool body, bool kinematic, bool trigger) {
            GameObject* go = Box(name, {x, 3, 0}, Vector3::one(), 1.f, body);
            go->GetComponent<BoxCollider>()->isTrigger = trigger;
            if (body) go->GetComponent<Rigidbody>()->SetIsKinematic(kinematic);
            return go;
        };
        GameObject* a = make("A", 0, c.aBody, c.aKinematic, c.aTrigger);
        GameObject* b = make("B", 0.5f, c.bBody, c.bKinematic, c.bTrigger);
        auto* la = a->AddComponent<Recorder>();
        auto* lb = b->AddComponent<Recorder>();
        Steps(5);
        EXPECT_TRUE(la->got.empty()) << c.what;
        EXPECT_TRUE(lb->got.empty()) << c.what;
        Object::DestroyImmediate(a);
        Object::DestroyImmediate(b);
    }
}

TEST_F(PhysicsTest, IgnoredLayerPairsPassThroughAndTheMatrixIsSymmetric) {
    Layers::SetName(8, "Car");
    Layers::SetName(9, "World");
    ground->SetLayer(9);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 9));
    Physics::IgnoreLayerCollision(9, 8);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
    GameObject* ghost = Box("Ghost", {0, 1, 0});
    ghost->SetLayer(8);
    GameObject* solid = Box("Solid", {5, 1, 0});
    Steps(60);
    EXPECT_LT(ghost->transform()->position().y, -2.f);
    EXPECT_NEAR(solid->transform()->position().y, 0.5f, 0.03f);
    Physics::IgnoreLayerCollision(8, 9, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 8));
    ghost->transform()->SetPosition({0, 1, 0});
    Steps(60);
    EXPECT_NEAR(ghost->transform()->position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, LayerChangesEndContactsAtOnce) {
    Layers::SetName(8, "Debris");
    GameObject* box = Box("Box", {0, 0.6f, 0});
    auto* log = box->AddComponent<Recorder>();
    Steps(30);
    ASSERT_EQ(log->Count("CollisionEnter"), 1);

    // Resting on the ground: ignoring the pair ends the contact with an exit; the box drops.
    Physics::IgnoreLayerCollision(0, 8);
    box->SetLayer(8);
    Steps(1);
    EXPECT_EQ(log->Count("CollisionExit"), 1);
    Steps(30);
    EXPECT_LT(box->transform()->position().y, -0.5f);

    // Back on a colliding layer: it lands, enter again.
    box->SetLayer(0);
    box->transform()->SetPosition({0, 0.6f, 0});
    box->GetComponent<Rigidbody>()->SetVelocity(Vector3::zero());
    Steps(30);
    EXPECT_EQ(log->Count("CollisionEnter"), 2);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, DestroyingInsideCallbacksIsSafe) {
    // Each falling box destroys what it touches, in every way game code can.
    GameObject* a = Box("A", {0, 1, 0});
    GameObject* b = Box("B", {3, 1, 0});
    GameObject* c = Box("C", {6, 1, 0});
    GameObject* d = Box("D", {9, 1, 0});
    auto* la = a->AddComponent<Recorder>();
    la->react = [&](Recorder& self, const Received& r) {
        if (r.kind == "CollisionEnter") Object::DestroyImmediate(self.gameObject());
    };
    auto* lb = b->AddComponent<Recorder>();
    lb->react = [](Recorder& self, const Received& r) {
        if (r.kind == "CollisionEnter") Object::Destroy(self.gameObject());
    };
    auto* lc = c->AddComponent<Recorder>();
    lc->react = [](Recorder& self, const Received& r) {
        if (r.kind == "CollisionEnter") {
            Object::DestroyImmediate(self.GetComponent<Rigidbody>());
            Object::DestroyImmediate(self.GetComponent<BoxCollider>());
        }
    };
    auto* ld = d->AddComponent<Recorder>();
    ld->react = [](Recorder& self, const Received& r) {
        if (r.kind == "CollisionEnter") self.GetComponent<BoxCollider>()->SetEnabled(false);
    };
    // The ground also reacts to the same contacts, after the boxes have.
    auto* lg = ground->AddComponent<Recorder>();
    Steps(60);
    EXPECT_EQ(GameObject::Find("A"), nullptr);
    EXPECT_EQ(GameObject::Find("B"), nullptr);
    ASSERT_NE(GameObject::Find("C"), nullptr);
    EXPECT_EQ(c->GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(lc->Count("CollisionEnter"), 1);
    EXPECT_EQ(ld->Count("CollisionEnter"), 1);
    // D lost its collider and fell through.
    EXPECT_LT(d->transform()->position().y, -1.f);
    // B was destroyed at the end of the frame, so the ground heard of it; A's contact vanished
    // before the ground's turn.
    for (const Received& r : lg->got) EXPECT_NE(r.kind, "CollisionExit");
    // Still stepping with what is left.
    GameObject* e = Box("E", {0, 1, 0});
    Steps(30);
    EXPECT_NEAR(e->transform()->position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, DestroyingABodyKeepsItsCollidersAsStatics) {
    GameObject* box = Box("Box", {0, 3, 0});
    Object::DestroyImmediate(box->GetComponent<Rigidbody>());
    Steps(20);
    EXPECT_FLOAT_EQ(box->transform()->position().y, 3.f);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider, box->GetComponent<Collider>());
    // And a body added later takes the collider back.
    box->AddComponent<Rigidbody>();
    Steps(80);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);
}

}  // namespace physicstest
