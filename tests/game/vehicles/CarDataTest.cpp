// Car data: the part-type rules, the registry, paint through per-renderer overrides, and how
// parts break off (roof after two doors, wheels as balls, broken glass).
#include <algorithm>

#include "engine/core/Object.h"
#include "engine/physics/SphereCollider.h"
#include "game/vehicles/DeformedMesh.h"
#include "tests/game/vehicles/CarFixture.h"

namespace vehicletest {
namespace {

// One row of expectations for a part type, looked up through RuleOf. breaksOff says the type can
// come off at all, not that a plain break is enough: the roof has true here and still resists an
// unforced break until two doors are off.
struct TypeRule {
    PartType type;
    bool dents, breaksOff, repainted;
};
// The part-type table: which types dent, which can ever come off, which a repaint touches.
const TypeRule kRules[] = {
    {PartType::BODY, true, false, true},    {PartType::DASH, true, false, false},
    {PartType::PANEL, true, true, true},    {PartType::ROOF, true, true, true},
    {PartType::DOOR, true, true, true},     {PartType::HOOD, true, true, true},
    {PartType::WINDOW, false, true, false}, {PartType::WHEEL, false, true, false},
    {PartType::LIGHT, false, true, false},  {PartType::BRAKE, true, true, false},
    {PartType::STEERING_WHEEL, true, true, false},
};

// The search result is dereferenced without a comparison against the end, so a type passed in must
// have a row in kRules. Add the row before CarParts uses a new type.
const TypeRule& RuleOf(PartType t) {
    return *std::find_if(std::begin(kRules), std::end(kRules), [t](const TypeRule& r) { return r.type == t; });
}

using CarDataTest = VehicleTest;

TEST_F(CarDataTest, PartTypesDentBreakAndRepaintAsTheTableSays) {
    TestCar car = MakeCar("Car", {0, 1, 0});
    // Red and blue differ, so a swap of the two paint colours between _Color and _Color2 would
    // show below.
    car.data->SetColor({Color(1, 0, 0, 1), Color(0, 0, 1, 1)});
    for (const PartSpec& partSpec : CarParts()) {
        SCOPED_TRACE(partSpec.name);
        const TypeRule& rule = RuleOf(partSpec.type);
        EXPECT_EQ(CarData::IsDeformable(partSpec.type), rule.dents);
        EXPECT_EQ(CarData::CanBreakOff(partSpec.type), rule.breaksOff);
        EXPECT_EQ(CarData::IsRepainted(partSpec.type), rule.repainted);

        GameObject* part = car.Part(partSpec.name);
        DeformedMesh* dent = part->GetComponent<DeformedMesh>();
        // MakeCar adds no DeformedMesh, so one found here was put on by the car's own set-up and
        // must match the table.
        EXPECT_EQ(dent != nullptr, rule.dents);
        if (dent) {
            EXPECT_EQ(dent->carData.get(), car.data);
            // Compares pointers, so the mesh has to refer to the very entry that FindPart returns
            // and not to an equal copy.
            EXPECT_EQ(dent->carPart(), car.Entry(partSpec.name));
        }
        // Paint is read from the renderer's property block because the parts share one material; a
        // colour written to that material would show on all of them.
        MaterialPropertyBlock block;
        part->GetComponent<MeshRenderer>()->GetPropertyBlock(block);
        EXPECT_EQ(block.HasProperty("_Color"), rule.repainted);
        if (rule.repainted) {
            EXPECT_EQ(block.GetColor("_Color"), Color(1, 0, 0, 1));
            EXPECT_EQ(block.GetColor("_Color2"), Color(0, 0, 1, 1));
        }
    }
    // The shared material is never touched by a repaint.
    EXPECT_EQ(paint->color(), Material::Create("CarPaint")->color());
}

TEST_F(CarDataTest, UnforcedBreakFollowsTheTypeAndForcedOnlyAddsTheRoof) {
    for (bool forced : {false, true}) {
        // A TestCar does not destroy its car when it goes out of scope, so the first car is still
        // standing when the second is built; the 10 units along x keep them apart.
        TestCar car = MakeCar(forced ? "Forced" : "Unforced", {forced ? 10.f : 0.f, 1, 0});
        for (const PartSpec& partSpec : CarParts()) {
            SCOPED_TRACE(std::string(partSpec.name) + (forced ? " forced" : ""));
            // Looked up before the break, because Part searches the car's children and a detached
            // part is no longer among them.
            CarData::ObjectPart* entry = car.Entry(partSpec.name);
            entry->Break(forced);
            // CarParts lists the roof ahead of the doors, so the unforced pass reaches it with no
            // door off. Moved behind two doors it would come off, and this expectation would be
            // wrong.
            const bool off = RuleOf(partSpec.type).breaksOff && (forced || partSpec.type != PartType::ROOF);
            EXPECT_EQ(entry->isDestroyed, off);
            GameObject* obj = entry->obj.get();
            EXPECT_EQ(obj->transform()->parent() == nullptr, off);
            if (!off) continue;
            EXPECT_EQ(obj->layer(), 10) << "broken parts go to CarDebris";
            ASSERT_TRUE(entry->body);
            EXPECT_EQ(entry->body->gameObject(), obj);
            EXPECT_FALSE(entry->body->isKinematic());
            // No frame is stepped after Break, so this is the launch velocity itself, before
            // gravity has changed it.
            EXPECT_GE(entry->body->velocity().y, 1.f);
            EXPECT_LE(entry->body->velocity().y, 4.f);
        }
    }
}

TEST_F(CarDataTest, BreakingKeepsTheWorldPoseAndListsThePartOnce) {
    // The offset position and the 30 degree yaw make local and world poses differ, so a detach
    // that kept the local pose would fail the checks below.
    TestCar car = MakeCar("Car", {3, 1, 2}, 30);
    GameObject* hood = car.Part("HOOD");
    const Vector3 pos = hood->transform()->position();
    const Quaternion rot = hood->transform()->rotation();
    CarData::ObjectPart* entry = car.Entry("HOOD");
    entry->Break(false);
    // A second break, even a forced one, must change nothing: one list entry and one part_off line
    // are expected for both calls.
    entry->Break(true);
    EXPECT_LT((hood->transform()->position() - pos).magnitude(), 1e-4f);
    EXPECT_TRUE(hood->transform()->rotation() == rot);
    ASSERT_EQ(car.data->detachedParts.size(), 1u);
    EXPECT_EQ(car.data->detachedParts[0].get(), hood);
    auto off = Lines("part_off");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0]["car"], "Car");
    EXPECT_EQ(off[0]["part"], "HOOD");
    EXPECT_EQ(off[0]["partType"], "HOOD");
}

TEST_F(CarDataTest, TheRoofComesOffUnforcedOnlyOnceTwoDoorsAreOff) {
    TestCar car = MakeCar("Car", {0, 1, 0});
    CarData::ObjectPart* roof = car.Entry("ROOF");
    car.Entry("DOOR_FrontLeft")->Break(false);
    EXPECT_EQ(car.data->CountDestroyedParts(PartType::DOOR), 1);
    roof->Break(false);
    EXPECT_FALSE(roof->isDestroyed);
    // The door count goes from 1 to 2, and the same unforced call that did nothing above now takes
    // the roof off.
    car.Entry("DOOR_BackRight")->Break(false);
    EXPECT_EQ(car.data->CountDestroyedParts(PartType::DOOR), 2);
    roof->Break(false);
    EXPECT_TRUE(roof->isDestroyed);
}

TEST_F(CarDataTest, AWheelComesOffAsABallOfItsColliderRadiusAndOnlyWithACollider) {
    TestCar car = MakeCar("Car", {0, 1, 0});
    GameObject* wheel = car.data->wheelFrontLeft.obj.get();
    car.data->wheelFrontLeft.Break(false);
    EXPECT_TRUE(car.data->wheelFrontLeft.isDestroyed);
    auto* ball = wheel->GetComponent<SphereCollider>();
    ASSERT_NE(ball, nullptr);
    // 0.4 is the radius MakeCar gives each wheel collider.
    EXPECT_FLOAT_EQ(ball->radius, 0.4f);
    // A frame passes before the wheel collider is looked for, which leaves time for a removal that
    // is not immediate.
    Steps(1);
    EXPECT_EQ(wheel->GetComponent<WheelCollider>(), nullptr);
    EXPECT_EQ(wheel->transform()->parent(), nullptr);

    // A wheel part whose object has no wheel collider stays on, silently.
    Object::DestroyImmediate(car.data->wheelBackRight.obj->GetComponent<WheelCollider>());
    // No frame is stepped between removing the collider and this call, so the removal has to take
    // effect at once.
    car.data->wheelBackRight.Break(false);
    EXPECT_FALSE(car.data->wheelBackRight.isDestroyed);
    EXPECT_EQ(car.data->wheelBackRight.obj->transform()->parent(), car.go->transform());
}

TEST_F(CarDataTest, ABrokenWindowShowsTheBrokenGlass) {
    TestCar car = MakeCar("Car", {0, 1, 0});
    // Fetched while the window still hangs under the car; after the break Part returns null for
    // it, but the renderer lives on with the detached object.
    auto* r = car.Part("WINDOW_Front")->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->sharedMaterial(), paint);
    car.Entry("WINDOW_Front")->Break(false);
    EXPECT_EQ(r->sharedMaterial(), glass);
    // Other parts keep their material when they come off.
    car.Entry("HOOD")->Break(false);
    EXPECT_EQ(car.Part("HOOD"), nullptr) << "the hood left the car";
    // Index 1 is the hood, because the window was detached first and holds index 0.
    EXPECT_EQ(car.data->detachedParts[1]->GetComponent<MeshRenderer>()->sharedMaterial(), paint);
}

TEST_F(CarDataTest, WakingUpDropsWheelsFromPartsAndSwitchesEffectsOff) {
    GameObject* smoke = nullptr;
    GameObject* booster = nullptr;
    // The effects have to be in place when the car wakes, so they are made in the callback that
    // MakeCar runs while the car is still inactive.
    TestCar car = MakeCar("Car", {0, 1, 0}, 0, [&](TestCar& c) {
        smoke = GameObject::Create("Smoke", c.go->transform());
        booster = GameObject::Create("Booster", c.go->transform());
        c.data->engineSmokeParticles = smoke;
        c.data->boosterParticles.push_back(booster);
        // bombExplosion and engineFireParticles are left unset.
    });
    // MakeCar lists 14 parts and then the 4 wheels, 18 entries in all; after waking 14 must be
    // left.
    EXPECT_EQ(car.data->parts.size(), CarParts().size());
    for (auto& p : car.data->parts) EXPECT_NE(p.partType, PartType::WHEEL);
    EXPECT_FALSE(smoke->activeSelf());
    EXPECT_FALSE(booster->activeSelf());
    EXPECT_EQ(car.data->destruction(), car.destruction);
}

TEST_F(CarDataTest, ExplodeBreaksAllButBodyDashAndTheWheels) {
    TestCar car = MakeCar("Car", {0, 1, 0});
    car.data->Explode();
    for (const PartSpec& partSpec : CarParts()) {
        SCOPED_TRACE(partSpec.name);
        // Unforced, in list order: the roof comes before the doors, so no door is off yet.
        const bool stays =
            partSpec.type == PartType::BODY || partSpec.type == PartType::DASH || partSpec.type == PartType::ROOF;
        // A detached part has no parent, so a failed search by name under the car means it came
        // off.
        EXPECT_EQ(car.go->transform()->Find(partSpec.name) != nullptr, stays);
    }
    // CarData::Explode leaves the wheel fields alone, whereas CarDestruction::Destroy is expected
    // to take the wheels off as well.
    for (auto* w : {&car.data->wheelFrontLeft, &car.data->wheelFrontRight, &car.data->wheelBackLeft,
                    &car.data->wheelBackRight})
        EXPECT_FALSE(w->isDestroyed);
}

TEST_F(CarDataTest, TheRegistryFollowsLiveCarsAndACarTakesItsBrokenPartsAlong) {
    TestCar a = MakeCar("A", {0, 1, 0});
    TestCar b = MakeCar("B", {10, 1, 0});
    // The registry is static, so a count of exactly two also shows that no car from an earlier
    // test is still listed.
    ASSERT_EQ(CarData::objects.size(), 2u);
    EXPECT_EQ(CarData::objects[0], a.data);
    EXPECT_EQ(CarData::objects[1], b.data);
    a.data->Explode();
    // Copied because the list belongs to the CarData that is about to be destroyed; the copied
    // handles test false once their objects are gone.
    std::vector<Ref<GameObject>> parts = a.data->detachedParts;
    ASSERT_FALSE(parts.empty());
    Object::Destroy(a.go);
    Steps(1);
    ASSERT_EQ(CarData::objects.size(), 1u);
    EXPECT_EQ(CarData::objects[0], b.data);
    // The parts get one frame more than the car, so they may be destroyed in answer to its
    // destruction.
    Steps(1);
    for (auto& p : parts) EXPECT_FALSE(p) << "broken-off parts are destroyed with their car";
}

}  // namespace
}  // namespace vehicletest
