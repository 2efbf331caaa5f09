// Ray casts and overlap queries: nearest and all hits, triggers, one-way layer masks, the
// caller's buffer limit.
#include <array>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physicstest {

// Near is a unit cube centred at z = 5, so its front face is at 4.5 and faces back along the ray,
// with normal z = -1.
TEST_F(PhysicsTest, RaycastFindsTheNearestColliderWithPointNormalAndDistance) {
    GameObject* near = Box("Near", {0, 1, 5}, Vector3::one(), 1.f, false);
    Box("Far", {0, 1, 10}, Vector3::one(), 1.f, false);
    RaycastHit hit;
    // The direction has length 2 on purpose: a distance of 4.5 shows that the result is in world
    // units, not in multiples of the direction vector.
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 2}, hit));
    EXPECT_EQ(hit.collider, near->GetComponent<Collider>());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
    EXPECT_EQ(hit.transform(), near->transform());
    // A reach of 4 ends 0.5 short of the face at 4.5.
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 4.f));
    // A zero direction is a miss, whatever the reach.
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, Vector3::zero(), 100.f));
    // The origin inside a collider: that collider is not hit, the next one is.
    ASSERT_TRUE(Physics::Raycast({0, 1, 5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->name(), "Far");

    // Starts behind both boxes; the checks below depend on the hits coming back nearest first.
    auto all = Physics::RaycastAll({0, 1, -1}, {0, 0, 1});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->name(), "Near");
    EXPECT_EQ(all[1].collider->name(), "Far");
}

// The cube starts at y = 0.5, just touching the ground, so one step barely moves it and its front
// face stays near z = 7.5.
TEST_F(PhysicsTest, RaycastHitsABodyAtItsCurrentPoseAndReportsTheBody) {
    GameObject* car = Box("Car", {0, 0.5f, 8});
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0.5f, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.rigidbody(), car->GetComponent<Rigidbody>());
    EXPECT_NEAR(hit.distance, 7.5f, 0.02f);
}

// Zone stands in front of Wall, so the name of the first hit tells whether triggers were seen.
// UseGlobal must follow the switch, while Ignore and Collide are each paired with the opposite
// switch value to show that they override it.
TEST_F(PhysicsTest, TriggersAreHitAsAskedOrByTheGlobalSetting) {
    GameObject* zone = Box("Zone", {0, 1, 5}, Vector3::one(), 1.f, false);
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    Box("Wall", {0, 1, 10}, Vector3::one(), 1.f, false);
    RaycastHit hit;
    struct Case {
        bool global;
        QueryTriggerInteraction q;
        const char* expected;
    } cases[] = {
        {true, QueryTriggerInteraction::UseGlobal, "Zone"},
        {false, QueryTriggerInteraction::UseGlobal, "Wall"},
        {true, QueryTriggerInteraction::Ignore, "Wall"},
        {false, QueryTriggerInteraction::Collide, "Zone"},
    };
    for (const Case& c : cases) {
        Physics::SetQueriesHitTriggers(c.global);
        ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 100.f, Physics::kDefaultRaycastLayers, c.q));
        EXPECT_EQ(hit.collider->name(), c.expected) << c.global << static_cast<int>(c.q);
        std::array<Collider*, 4> buf{};
        // A sphere of radius 0.2 at the centre of Zone lies wholly inside it and touches nothing
        // else, so the count is 1 or 0 by the trigger rule alone.
        int n = Physics::OverlapSphereNonAlloc({0, 1, 5}, 0.2f, buf, Physics::kAllLayers, c.q);
        EXPECT_EQ(n, std::string(c.expected) == "Zone" ? 1 : 0);
    }
}

// Along the ray stand Hidden at z = 2, Car at 5 and Wall at 10, each on a different layer, so the
// name of the nearest hit shows which layers the mask let through.
TEST_F(PhysicsTest, LayerMasksSelectWhatAQuerySeesOneWay) {
    Layers::SetName(8, "Car");
    GameObject* car = Box("Car", {0, 1, 5}, Vector3::one(), 1.f, false);
    car->SetLayer(8);
    Box("Wall", {0, 1, 10}, Vector3::one(), 1.f, false);
    GameObject* ignored = Box("Hidden", {0, 1, 2}, Vector3::one(), 1.f, false);
    ignored->SetLayer(Layers::kIgnoreRaycast);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit));  // default mask skips "Ignore Raycast"
    EXPECT_EQ(hit.collider->name(), "Car");
    // Only the Default layer is kept, so the ray passes through the two nearer boxes and reaches
    // Wall.
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 100.f, LayerMask::GetMask({"Default"})));
    EXPECT_EQ(hit.collider->name(), "Wall");
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 100.f, Physics::kAllLayers));
    EXPECT_EQ(hit.collider->name(), "Hidden");
    // Masks are about the target only: ignoring Car vs Default in the matrix changes nothing.
    Physics::IgnoreLayerCollision(0, 8);
    // 1 << 8 sets bit 8 alone: a mask holds one bit per layer number, not the number itself.
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 100.f, 1 << 8));
    EXPECT_EQ(hit.collider, car->GetComponent<Collider>());
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 5}, 1.f, 1 << 8).size(), 1u);
}

// Ten unit cubes stand at x = 0, 1.5, up to 13.5, and an eleventh box at z = 2.7. All share layer
// 8, so the mask keeps the ground out of the counts.
TEST_F(PhysicsTest, OverlapSphereFillsTheCallersBufferAndDropsTheRest) {
    Layers::SetName(8, "Car");
    std::vector<Collider*> cars;
    for (int i = 0; i < 10; ++i) {
        GameObject* c = Box("Car" + std::to_string(i), {static_cast<float>(i) * 1.5f, 1, 0});
        c->SetLayer(8);
        c->GetComponent<Rigidbody>()->SetIsKinematic(true);
        cars.push_back(c->GetComponent<Collider>());
    }
    // Its nearest face is at z = 2.2, just beyond the radius 2 sphere used below at z = 0.
    GameObject* miss = Box("Near miss", {0, 1, 2.7f}, Vector3::one(), 1.f, false);
    miss->SetLayer(8);
    cars.push_back(miss->GetComponent<Collider>());
    std::array<Collider*, 4> small{};
    int mask = LayerMask::GetMask({"Car"});
    // Eleven colliders are in range but the buffer holds four; the return value is the number
    // written, not the number found.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({6.75f, 1, 0}, 20.f, small, mask), 4);
    // Which four are kept is left open; each must only be one of the cubes, which also proves that
    // no slot stayed null.
    for (Collider* c : small) EXPECT_NE(std::find(cars.begin(), cars.end(), c), cars.end());
    std::array<Collider*, 32> big{};
    // Cars at x = 0 and 1.5 touch; the car at 3 and the box at z = 2.7 miss by 0.2.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 1, 0}, 2.f, big, mask), 2);
    // The version that returns its own list has no such limit: ten cars and the near miss make 11.
    EXPECT_EQ(Physics::OverlapSphere({6.75f, 1, 0}, 20.f, mask).size(), 11u);
    EXPECT_EQ(Physics::OverlapSphere({6.75f, 1, 0}, 20.f, 1 << 3).size(), 0u);
    EXPECT_FALSE(Physics::CheckSphere({0, 5, 0}, 1.f));
    // The sphere spans y = -0.3 to -0.1, so it crosses no face of the slab; full containment must
    // count as overlap.
    EXPECT_TRUE(Physics::CheckSphere({0, -0.2f, 0}, 0.1f));  // inside the ground
}

// No physics step runs in this test. Creating, disabling and deactivating must reach the queries
// without one, while a moved transform is followed by SyncTransforms before the next ray.
TEST_F(PhysicsTest, QueriesSeeNewCollidersAtOnceAndMovedOnesAfterSync) {
    GameObject* box = Box("Box", {0, 1, 5}, Vector3::one(), 1.f, false);
    EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}));
    box->transform()->SetPosition({0, 1, -5});
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}));
    box->GetComponent<Collider>()->SetEnabled(false);
    // The ray now points toward -z, where the box was moved; re-enabling below must bring it back
    // at that place.
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, -1}));
    box->GetComponent<Collider>()->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, -1}));
    box->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, -1}));
    box->SetActive(true);
    EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, -1}));
    Bounds b = box->GetComponent<Collider>()->bounds();
    EXPECT_NEAR(b.center.z, -5.f, 1e-4f);
    EXPECT_NEAR(b.size().x, 1.f, 1e-3f);
}

}  // namespace physicstest
