// Read-back checks on real frames: a crash dents the car where it was hit and nowhere else, and
// a repaint shows the two paint colours on the painted parts only.
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace vehicletest {
namespace {

using namespace engine;
using engine::test::Frame;
using engine::test::Pixel;
using PartType = CarData::PartType;

// The car stays inactive while a test adds its parts, and the test activates it last, so the part
// list is complete by then. The car is never moved from the origin, so the local positions of the
// parts are also world positions.
class CarLooksTest : public engine::test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so this one has to return by
        // itself before it builds a scene that has nothing to draw with.
        if (IsSkipped()) return;
        Layers::SetName(8, "Car");
        MakeCamera();
        GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({30, 20, 0});
        car = GameObject::Create("Car");
        car->SetActive(false);
        car->SetLayer(8);
        auto* rb = car->AddComponent<Rigidbody>();
        // A kinematic body is not moved by gravity or contacts, so a pixel that differs between
        // two grabs cannot come from the car drifting.
        rb->SetIsKinematic(true);
        data = car->AddComponent<CarData>();
        data->carBody = rb;
        data->carSize = {2, 2};
    }
    void TearDown() override {
        Layers::ResetNames();
        RenderTest::TearDown();
    }

    // A part facing the camera, with its own collider on the car's layer.
    MeshRenderer* AddPart(const char* name, PartType type, Vector3 pos, Vector3 size, std::shared_ptr<Material> m) {
        GameObject* p = GameObject::Create(name, car->transform());
        p->SetLayer(8);
        p->transform()->SetLocalPosition(pos);
        // The collider has the same size as the mesh, so a point on the visible surface is also on
        // the collision surface.
        p->AddComponent<BoxCollider>()->size = size;
        p->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreateBox(size, 16));
        auto* r = p->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(std::move(m));
        CarData::ObjectPart entry;
        entry.obj = p;
        entry.renderer = r;
        entry.partType = type;
        data->parts.push_back(entry);
        return r;
    }

    GameObject* car = nullptr;
    CarData* data = nullptr;
};

TEST_F(CarLooksTest, ACrashDentsThePixelsAtTheImpactOnly) {
    // A thin door, so the dent sphere spans its whole depth.
    AddPart("DOOR", PartType::DOOR, {0, 0, 0}, {2, 2, 0.2f}, Material::Create("CarPaint"));
    auto* crash = car->AddComponent<CarDestruction>();
    car->SetActive(true);
    for (int i = 0; i < 20; ++i) rt_->Frame();  // past the first quarter second
    Frame before = Grab();

    // A contact at the door's top centre at minimum force: a dent of radius 0.75 there.
    GameObject* other = GameObject::Create("Other");
    other->SetLayer(8);
    other->transform()->SetPosition({0, 3, 0});
    auto* otherCollider = other->AddComponent<BoxCollider>();
    ContactPoint cp;
    cp.point = {0, 1, 0};
    std::vector<ContactPoint> points{cp};
    Collision c;
    c.collider_ = otherCollider;
    c.gameObject_ = other;
    c.relativeVelocity_ = {0, -5, 0};
    c.contacts_ = points;
    crash->OnCollisionEnter(c);
    ASSERT_TRUE(crash->isDamaged());
    Frame after = Grab();

    // Counts the pixels of a half-open rectangle whose three channel differences add up to more
    // than 24. Differences of 8, 8 and 8 do not count, while 9, 8 and 8 do.
    auto changed = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Pixel a = before.At(x, y), b = after.At(x, y);
                n += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
            }
        return n;
    };
    const int mid = engine::test::kSize / 2;
    // The door spans about 26 px either side of the centre; the dent is at its top edge.
    EXPECT_GT(changed(mid - 8, mid + 8, mid + 14, mid + 30), 30) << "the top centre is dented";
    // At about 26 px a unit, the 0.75 radius is some 19.5 px. From the top edge at mid + 26 the
    // dent reaches down to about mid + 6, clear of the rows compared here.
    EXPECT_EQ(changed(0, engine::test::kSize, 0, mid - 4), 0) << "the lower half is untouched";
    // Sideways the same radius ends at about mid + 19.5, just short of the first column compared.
    // A larger radius or a nearer camera needs new bounds here.
    EXPECT_EQ(changed(mid + 20, engine::test::kSize, 0, engine::test::kSize), 0) << "the far side too";
}

TEST_F(CarLooksTest, ARepaintShowsBothColoursOnThePaintedPartsOnly) {
    auto paint = Material::Create("CarPaint");
    auto secondary = Material::Create("CarPaint");
    secondary->SetTexture("_PaintMask", Texture2D::whiteTexture());
    auto glass = Material::Create("Unlit");
    glass->SetColor(Color(0.1f, 0.9f, 0.1f));
    AddPart("BODY", PartType::BODY, {-0.8f, 0, 0}, {1.2f, 2, 0.2f}, paint);
    AddPart("ROOF", PartType::ROOF, {0.8f, 0.5f, 0}, {1.2f, 1, 0.2f}, secondary);
    AddPart("WINDOW", PartType::WINDOW, {0.8f, -0.6f, 0}, {1.2f, 0.8f, 0.2f}, glass);
    car->SetActive(true);
    data->SetColor({Color(0.95f, 0.05f, 0.05f), Color(0.05f, 0.1f, 0.95f)});
    Frame f = Grab();

    // With 26 px a unit, 13 px is half a unit. The three samples are near (-0.5, 0), (0.5, 0.3)
    // and (0.5, -0.4), inside the body, the roof and the window in that order.
    auto bodyPx = f.At(engine::test::kSize / 2 - 13, engine::test::kSize / 2);
    auto roofPx = f.At(engine::test::kSize / 2 + 13, engine::test::kSize / 2 + 8);
    auto windowPx = f.At(engine::test::kSize / 2 + 13, engine::test::kSize / 2 - 10);
    EXPECT_GT(bodyPx.r, bodyPx.g + 60) << "primary on the body";
    EXPECT_GT(bodyPx.r, bodyPx.b + 60);
    EXPECT_GT(roofPx.b, roofPx.r + 60) << "secondary where the paint mask says";
    // This margin is smaller than the one over red because the second paint has more green (0.1)
    // than red (0.05).
    EXPECT_GT(roofPx.b, roofPx.g + 40);
    EXPECT_TRUE(windowPx.Greenish()) << "the window keeps its own colour";
    // A fresh material supplies the default colour, so this fails if the repaint writes into the
    // shared material instead of colouring the car's own parts.
    EXPECT_EQ(paint->GetColor("_Color"), Material::Create("CarPaint")->GetColor("_Color"));
}

}  // namespace
}  // namespace vehicletest
