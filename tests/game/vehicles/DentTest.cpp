// Dents: the shader slots of DeformedMesh and the CPU vertex rule of Damage against a small
// hand-computed fixture.
#include "engine/core/math/Mathf.h"
#include "game/vehicles/Damage.h"
#include "game/vehicles/DeformedMesh.h"
#include "tests/game/vehicles/CarFixture.h"

namespace vehicletest {
namespace {

using DentTest = VehicleTest;

TEST_F(DentTest, FourSlotsInOrderInThePartsFrameThenNothing) {
    TestCar car = MakeCar("Car", {0, 1, 0}, 90);
    GameObject* hood = car.Part("HOOD");
    auto* dent = hood->GetComponent<DeformedMesh>();
    auto* r = hood->GetComponent<MeshRenderer>();
    Steps(20);
    for (int slot = 1; slot <= 4; ++slot) {
        dent->Deform(hood->transform()->TransformPoint({0.3f, 0.1f, -0.2f}), 0.5f + float(slot));
        Steps(13);
    }
    ASSERT_NE(r->sharedMaterial(), paint) << "the renderer dents its own copy";
    EXPECT_FALSE(paint->IsKeywordEnabled("DEFORM1"));
    const auto& m = r->materials()[0];
    for (int slot = 1; slot <= 4; ++slot) {
        const std::string n = std::to_string(slot);
        EXPECT_TRUE(m->IsKeywordEnabled("DEFORM" + n));
        const Vector4 v = m->GetVector("_Deform" + n);
        EXPECT_NEAR(v.x, 0.3f, 1e-4f);
        EXPECT_NEAR(v.y, 0.1f, 1e-4f);
        EXPECT_NEAR(v.z, -0.2f, 1e-4f);
        EXPECT_FLOAT_EQ(v.w, 0.5f + float(slot));
    }
    const unsigned version = m->version();
    dent->Deform(hood->transform()->position(), 9);
    EXPECT_EQ(dent->currentDeform, 5);
    EXPECT_EQ(m->version(), version) << "a fifth dent changes nothing";
}

TEST_F(DentTest, APartDentsAtMostOncePerQuarterSecond) {
    TestCar car = MakeCar("Car", {0, 1, 0});
    auto* dent = car.Part("HOOD")->GetComponent<DeformedMesh>();
    Steps(20);
    dent->Deform({0, 1, 1}, 1);
    Steps(12);  // 0.24 s
    dent->Deform({0, 1, 1}, 1);
    EXPECT_EQ(dent->currentDeform, 2);
    Steps(1);
    dent->Deform({0, 1, 1}, 1);
    EXPECT_EQ(dent->currentDeform, 3);
}

// A holder with three vertices under an object scaled (2, 1, 1) and turned 90° about Y; the
// expected positions are worked out by hand from the rule:
//   W = holder pos + holder rot x (p scaled by the object's scale); d = W - O;
//   inside when |d|² < range²; push = normalise(d) x maxMoveDelta x force x (1 - |d|²/range²);
//   p += inverse(object rot) x push.
TEST_F(DentTest, CpuDentsFollowTheVertexRule) {
    GameObject* go = GameObject::Create("Wall");
    go->transform()->SetPosition({10, 0, 0});
    go->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    go->transform()->SetLocalScale({2, 1, 1});
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{0, 0, 0}, {0.25f, 0, 0}, {0, 0.5f, 0}});
    mesh->SetTriangles({0, 1, 2});
    go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    auto* damage = go->AddComponent<Damage>();
    damage->demolutionRange = 1;
    damage->maxMoveDelta = 0.4f;
    Steps(1);  // Start collects the holders

    // Rotation 90° about Y maps local x to world -z. Vertex (0.25,0,0) scaled to (0.5,0,0) sits at
    // world (10, 0, -0.5); the impact O = (10, 0, 0): d = (0, 0, -0.5), |d|² = 0.25, t = 0.25,
    // push = (0, 0, -1) x 0.4 x 0.5 x 0.75 = (0, 0, -0.15), back in local: (+0.15, 0, 0).
    // Vertex (0,0.5,0) at (10, 0.5, 0): d = (0, 0.5, 0), push (0, 0.15, 0), local (0, 0.15, 0).
    // Vertex (0,0,0) sits on O: d = 0 normalises to 0, so it stays.
    damage->OnMeshForce(Vector4(10, 0, 0, 0.5f));
    const auto& v = go->GetComponent<MeshFilter>()->sharedMesh()->vertices();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0].x, 0, 1e-5f);
    EXPECT_NEAR(v[1].x, 0.25f + 0.15f, 1e-5f);
    EXPECT_NEAR(v[1].y, 0, 1e-5f);
    EXPECT_NEAR(v[1].z, 0, 1e-5f);
    EXPECT_NEAR(v[2].y, 0.5f + 0.15f, 1e-5f);
    EXPECT_EQ(mesh->vertices()[1], Vector3(0.25f, 0, 0)) << "the shared mesh is not dented";
    EXPECT_NEAR(go->GetComponent<MeshFilter>()->sharedMesh()->bounds().max().x, 0.4f, 1e-5f);

    // Force is clamped to 1; a far impact touches nothing.
    const Vector3 before = v[1];
    damage->OnMeshForce({50, 0, 0}, 7);
    EXPECT_EQ(v[1], before);
}

TEST_F(DentTest, ImpactDirectionBlendsTowardTheHorizontalCentre) {
    GameObject* go = GameObject::Create("Post");
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{1, 0.5f, 0}});
    go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    auto* damage = go->AddComponent<Damage>();
    damage->demolutionRange = 2;
    damage->maxMoveDelta = 1;
    damage->impactDirManipulator = 1;
    Steps(1);
    // O below the vertex: d points up, but a full blend pushes toward the centre, c = (-1, -0.5,
    // 0) flattened to (-1, 0, 0). |d|² = 0.25, t = 1/16: push = (-1, 0, 0) x (15/16).
    damage->OnMeshForce({1, 0, 0}, 1);
    const Vector3 p = go->GetComponent<MeshFilter>()->sharedMesh()->vertices()[0];
    EXPECT_NEAR(p.x, 1 - 15.f / 16.f, 1e-5f);
    EXPECT_NEAR(p.y, 0.5f, 1e-5f);
}

TEST_F(DentTest, AContactsForceIsItsDampedSpeedAlongTheNormalOverTheStrength) {
    GameObject* go = GameObject::Create("Wall");
    auto* damage = go->AddComponent<Damage>();
    Steps(1);
    struct Case {
        Vector3 v, point, normal;
        float force;
    } cases[] = {
        {{0, 0, 25}, {0, 0, -1}, {0, 0, 1}, 0.5f},      // straight on: 25 / 50
        {{0, 100, 0}, {0, -1, 0}, {0, 1, 0}, 0.2f},     // vertical speed damped by 0.1
        {{0, 0, 200}, {0, 0, -1}, {0, 0, 1}, 1.f},      // clamped
        {{0, 0, 25}, {0, 0, -1}, {0, 0, -1}, 0.f},      // normal away from the centre
    };
    for (auto& c : cases) EXPECT_NEAR(damage->ForceOf(c.v, c.point, c.normal), c.force, 1e-5f);
}

}  // namespace
}  // namespace vehicletest
