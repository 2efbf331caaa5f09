// The crash response: the force share, the zones, which parts dent and break, wheels off by
// corner, the throttle, the refusal predicate, world hits, the first-damage kick, smoke and
// fire, Destroy and Explode. Contacts are handed over as a collision callback receives them, so
// each case controls the point and the speed exactly; the head-on scene runs real physics.
#include <algorithm>
#include <set>

#include "engine/core/Object.h"
#include "engine/physics/Collision.h"
#include "game/core/GameEvents.h"
#include "game/vehicles/DeformedMesh.h"
#include "tests/game/vehicles/CarFixture.h"

namespace vehicletest {
namespace {

// Gives each test a settled car to hit, a second car 20 units ahead that serves as the default
// opponent, and a wall on the World layer. Hit feeds the car a hand-made collision, and PartsOff
// and Dents read back what it did.
class CarDestructionTest : public VehicleTest {
protected:
    void SetUp() override {
        // Has to come first: MakeCar and the wall need the runtime, the layers and the materials
        // that the base class sets up.
        VehicleTest::SetUp();
        car = MakeCar("Car", {0, 1, 0});
        other = MakeCar("Other", {0, 1, 20});
        wall = GameObject::Create("Wall");
        wall->SetLayer(9);
        wall->transform()->SetPosition({20, 1, 0});
        wall->AddComponent<BoxCollider>();
        // Settle on the wheels, and leave the first 0.25 s behind.
        Steps(40);
    }

    // A contact at `local` (car frame) with the other car's body, or with any collider given.
    void Hit(Vector3 local, float speed, Collider* with = nullptr) {
        if (!with) with = other.Part("BODY")->GetComponent<Collider>();
        ContactPoint cp;
        // The contact is handed over in world space, so a point given in the car's frame lands on
        // the same spot wherever the car has settled.
        cp.point = car.go->transform()->TransformPoint(local);
        cp.normal = Vector3::back();
        cp.thisCollider = car.Part("BODY")->GetComponent<Collider>();
        cp.otherCollider = with;
        // assign replaces what the previous call left, so the collision carries exactly one
        // contact.
        contacts.assign(1, cp);
        Collision c;
        c.collider_ = with;
        c.rigidbody_ = with->attachedRigidbody();
        // A collider with a rigidbody reports the body's object, so a hit on the other car's BODY
        // names the car root; the wall has no rigidbody and reports itself.
        c.gameObject_ = c.rigidbody_ ? c.rigidbody_->gameObject() : with->gameObject();
        // Given along world z whatever the contact point is, so a speed of 12 arrives as z = -12
        // even for a side or rear hit.
        c.relativeVelocity_ = Vector3(0, 0, -speed);
        c.contacts_ = contacts;
        // Called directly, so the whole response has run when Hit returns and no frame needs to be
        // stepped.
        car.destruction->OnCollisionEnter(c);
    }
    // Returns a set, so comparisons do not depend on the order of the list. The wheels are not
    // included: the car drops them from parts when it wakes.
    std::set<std::string> PartsOff() const {
        std::set<std::string> out;
        for (auto& p : car.data->parts)
            if (p.isDestroyed) out.insert(p.obj->name());
        return out;
    }
    // A switched-off effect object under the car, set into one of CarData's effect fields.
    GameObject* Effect(const char* name, Ref<GameObject>& field) {
        GameObject* fx = GameObject::Create(name, car.go->transform());
        // The car is awake by now, so its wake-up pass that switches effects off has gone by and
        // the object must be switched off by hand.
        fx->SetActive(false);
        field = fx;
        return fx;
    }
    // currentDeform stands at 1 on an undented part, so a part hit once reads 2 and gives 1. The
    // result is -1 when the part no longer hangs under the car. Ask only for types that dent,
    // since the component is used without a null check.
    int Dents(const std::string& part) const {
        return car.Part(part) ? car.Part(part)->GetComponent<DeformedMesh>()->currentDeform - 1 : -1;
    }

    TestCar car, other;
    GameObject* wall = nullptr;
    std::vector<ContactPoint> contacts;
};

// The expected values follow (v - 5) / 5 held between 0 and 1: 6 gives 0.2, 7.5 gives 0.5, 10
// gives 1, and 40 stays at 1.
TEST_F(CarDestructionTest, ForceShareRisesLinearlyFromMinToMaxForce) {
    struct Case {
        float v, forceDt;
    } cases[] = {{5, 0}, {6, 0.2f}, {7.5f, 0.5f}, {10, 1}, {40, 1}};
    for (auto c : cases) EXPECT_FLOAT_EQ(car.destruction->ForceDt(c.v), c.forceDt) << c.v;
}

TEST_F(CarDestructionTest, ZonesComeFromTheImpactPointAgainstAQuarterOfTheSize) {
    // carSize is 2 x 4.4: the zone lines are at x = ±0.5 and z = ±1.1, all strict.
    struct Case {
        Vector3 local;
        bool left, right, back, front;
    } cases[] = {
        {{0, 0, 2.2f}, false, false, false, true},  {{0, 0, -2.2f}, false, false, true, false},
        {{-1, 0, 2}, true, false, false, true},     {{1, 0, -2}, false, true, true, false},
        {{1, 0, 0}, false, true, false, false},     {{0, 0, 0}, false, false, false, false},
        {{0.5f, 0, 1.1f}, false, false, false, false},
    };
    // Side and end are judged separately: (-1, 0, 2) is both left and front, (1, 0, 0) is right
    // alone. The last case lies exactly on both lines and belongs to no zone.
    for (auto& c : cases) {
        CarDestruction::CrashEvent e;
        car.destruction->ZonesOf(c.local, e);
        EXPECT_EQ(e.leftHit, c.left) << c.local.x << "," << c.local.z;
        EXPECT_EQ(e.rightHit, c.right) << c.local.x << "," << c.local.z;
        EXPECT_EQ(e.backHit, c.back) << c.local.x << "," << c.local.z;
        EXPECT_EQ(e.frontHit, c.front) << c.local.x << "," << c.local.z;
    }
}

TEST_F(CarDestructionTest, AHitAtMinimumForceDentsAtHalfRadiusAndBreaksNothing) {
    std::vector<CarDestruction::CrashEvent> hub, own;
    GameEvents::onCarCrash.Add([&](const CarDestruction::CrashEvent& e) { hub.push_back(e); });
    car.destruction->onTakeCrashDamage.Add([&](const CarDestruction::CrashEvent& e) {
        // The record is added to own after this check, so the hub list must be one ahead while the
        // car's own handler runs.
        EXPECT_EQ(hub.size(), own.size() + 1) << "the hub hears of the crash first";
        own.push_back(e);
    });
    Hit({0, 0, 2.2f}, 5);
    ASSERT_EQ(own.size(), 1u);
    const auto& e = own[0];
    EXPECT_EQ(e.carData.get(), car.data);
    EXPECT_EQ(e.destruction.get(), car.destruction);
    EXPECT_EQ(e.carThatHitUs.get(), other.data);
    EXPECT_FALSE(e.isWorldHit);
    EXPECT_FLOAT_EQ(e.forceDt, 0);
    EXPECT_TRUE(e.frontHit);
    EXPECT_FALSE(e.backHit || e.leftHit || e.rightHit);
    EXPECT_TRUE(PartsOff().empty());
    auto* hood = car.Part("HOOD")->GetComponent<MeshRenderer>();
    ASSERT_TRUE(hood->materials()[0]->IsKeywordEnabled("DEFORM1"));
    // The w component of a dent slot holds its radius: 0.75 here at forceDt 0, against 1.5 in the
    // full-force test.
    EXPECT_FLOAT_EQ(hood->materials()[0]->GetVector("_Deform1").w, 0.75f);
    EXPECT_TRUE(car.destruction->isDamaged());
    // MakeCar set the torque to 1500, so a zero here was written by the crash response.
    EXPECT_FLOAT_EQ(car.controller->maxMotorTorque, 0) << "the engine is cut";

    auto lines = Lines("crash");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["car"], "Car");
    EXPECT_EQ(lines[0]["hitBy"], "Other");
    EXPECT_EQ(lines[0]["world"], false);
    EXPECT_EQ(lines[0]["forceDt"], 0.0);
    EXPECT_EQ(lines[0]["front"], true);
    EXPECT_EQ(lines[0]["back"], false);
}

TEST_F(CarDestructionTest, AFullForceHitDentsAtFullRadiusAndBreaksEveryNearPartButTheBody) {
    // A speed of 12 is past the 10 at which the force share reaches 1. The three names expected
    // off are all of denting types; the front light is close to the point too but is not of a
    // denting type and is not in the set.
    Hit({0, 0, 2.2f}, 12);
    // Within 1.5 of the front centre: bumper, hood, front brake and the body's front end.
    EXPECT_EQ(PartsOff(), (std::set<std::string>{"BUMPER_Front", "HOOD", "BRAKE_FrontLeft"}));
    // The body can dent but not come off, so its dent count is what shows that the hit reached it.
    EXPECT_EQ(Dents("BODY"), 1);
    auto* body = car.Part("BODY")->GetComponent<MeshRenderer>();
    EXPECT_FLOAT_EQ(body->materials()[0]->GetVector("_Deform1").w, 1.5f);
    // Goes from the car's frame to the world and then into the body's frame, the frame in which
    // the dent centre is stored.
    const Vector3 local = car.Part("BODY")->transform()->InverseTransformPoint(
        car.go->transform()->TransformPoint({0, 0, 2.2f}));
    const Vector4 slot = body->materials()[0]->GetVector("_Deform1");
    EXPECT_NEAR(slot.z, local.z, 1e-4f) << "dent centres are in the part's own frame";
    // Three parts off out of the 14 in CarParts; the four wheels are not in the total.
    EXPECT_FLOAT_EQ(car.destruction->destructionAmount(), 3.f / 14.f);
    for (auto& part : car.data->detachedParts) EXPECT_NE(part->GetComponent<Rigidbody>(), nullptr);
}

TEST_F(CarDestructionTest, ACornerHitKnocksOffThatCornersWheelOnly) {
    struct Case {
        Vector3 local;
        const char* wheel;
    } cases[] = {{{-1, 0, 2.2f}, "WHEEL_FrontLeft"},
                 {{1, 0, 2.2f}, "WHEEL_FrontRight"},
                 {{-1, 0, -2.2f}, "WHEEL_BackLeft"},
                 {{1, 0, -2.2f}, "WHEEL_BackRight"},
                 {{0, 0, -2.2f}, nullptr}};
    for (auto& c : cases) {
        TestCar fresh = MakeCar(std::string("Car ") + (c.wheel ? c.wheel : "rear"), {30, 1, 0});
        // Hit works on the fixture's car member, so the fresh car is swapped in for the hit and
        // the original is parked in fresh.
        std::swap(car, fresh);
        // 15 frames of 0.02 s are 0.3 s, which takes the new car past its first quarter second.
        Steps(15);
        // A speed of 6 is a force share of just 0.2. The wheel is decided by the pair of zones, so
        // the rear centre hit, which has no side, takes none off.
        Hit(c.local, 6);
        int off = 0;
        for (auto* w : {&car.data->wheelFrontLeft, &car.data->wheelFrontRight, &car.data->wheelBackLeft,
                        &car.data->wheelBackRight}) {
            off += w->isDestroyed;
            if (c.wheel) {
                EXPECT_EQ(w->isDestroyed, w->obj->name() == c.wheel) << w->obj->name();
            }
        }
        EXPECT_EQ(off, c.wheel ? 1 : 0);
        // Has to come before the swap back: here car still means the fresh one, and afterwards it
        // is the original again.
        Object::Destroy(car.go);
        std::swap(car, fresh);
        // Lets the destruction finish, because the next case builds its car on the same spot.
        Steps(1);
    }
}

TEST_F(CarDestructionTest, HitsCloserThanAQuarterSecondCountOnce) {
    int crashes = 0;
    car.destruction->onTakeCrashDamage.Add([&](const CarDestruction::CrashEvent&) { ++crashes; });
    Hit({0, 0, 2.2f}, 6);
    Steps(12);  // 0.24 s
    Hit({0, 0, -2.2f}, 6);
    EXPECT_EQ(crashes, 1);
    Steps(1);  // 0.26 s
    // This comes just 0.02 s after the ignored hit but 0.26 s after the first, so an ignored hit
    // must not restart the quarter second.
    Hit({0, 0, -2.2f}, 6);
    EXPECT_EQ(crashes, 2);
}

TEST_F(CarDestructionTest, SlowContactsAndDisabledCarsTakeNoDamage) {
    int crashes = 0;
    car.destruction->onTakeCrashDamage.Add([&](const CarDestruction::CrashEvent&) { ++crashes; });
    // Just under 5, the lowest speed that still counts as a crash.
    Hit({0, 0, 2.2f}, 4.99f);
    // Hit calls the callback itself, so the refusal has to come from the crash response and not
    // from the engine leaving a disabled component out.
    car.destruction->SetEnabled(false);
    Hit({0, 0, 2.2f}, 20);
    EXPECT_EQ(crashes, 0);
    EXPECT_FALSE(car.destruction->isDamaged());
    EXPECT_EQ(Dents("HOOD"), 0);
}

TEST_F(CarDestructionTest, ARefusedCrashDentsNothingRaisesNothingAndDoesNotThrottle) {
    int crashes = 0, hub = 0;
    bool allow = false;
    car.destruction->queryAllowCrashResponse = [&](const CarDestruction::CrashEvent& e) {
        EXPECT_TRUE(e.frontHit) << "the predicate sees the filled-in record";
        // Read by reference, so setting allow to true further down changes the answer without
        // installing a new predicate.
        return allow;
    };
    car.destruction->onTakeCrashDamage.Add([&](const CarDestruction::CrashEvent&) { ++crashes; });
    GameEvents::onCarCrash.Add([&](const CarDestruction::CrashEvent&) { ++hub; });
    Hit({0, 0, 2.2f}, 12);
    EXPECT_EQ(crashes + hub, 0);
    EXPECT_EQ(Dents("HOOD"), 0);
    EXPECT_TRUE(PartsOff().empty());
    EXPECT_FALSE(car.destruction->isDamaged());
    allow = true;
    Hit({0, 0, 2.2f}, 12);  // same frame: the refusal left no throttle behind
    EXPECT_EQ(crashes, 1);
    EXPECT_EQ(hub, 1);
}

TEST_F(CarDestructionTest, TheWorldIsHeardAlwaysButDamagesOnlyWhenAllowed) {
    std::vector<Vector3> heard;
    int crashes = 0;
    car.destruction->onHitWorld.Add([&](Vector3 v) { heard.push_back(v); });
    car.destruction->onTakeCrashDamage.Add([&](const CarDestruction::CrashEvent& e) {
        ++crashes;
        EXPECT_TRUE(e.isWorldHit);
        EXPECT_FALSE(e.carThatHitUs);
    });
    Collider* w = wall->GetComponent<Collider>();
    car.destruction->SetEnabled(false);
    // A disabled car still reports the contact through onHitWorld, which is why two entries are
    // expected below after two hits.
    Hit({0, 0, 2.2f}, 12, w);
    car.destruction->SetEnabled(true);
    Hit({0, 0, 2.2f}, 12, w);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FLOAT_EQ(heard[0].z, -12);
    EXPECT_EQ(crashes, 0);
    // All three hits fall in the same frame, so this one counts only if the two harmless world
    // hits started no throttle.
    car.destruction->worldCanDamage = true;
    Hit({0, 0, 2.2f}, 12, w);
    EXPECT_EQ(crashes, 1);
    EXPECT_FALSE(car.destruction->hasExploded) << "explodeOnWorldHit is off";
}

TEST_F(CarDestructionTest, AWorldHitOnACarMoreThanFifteenPercentWreckedExplodesIt) {
    car.destruction->worldCanDamage = true;
    car.destruction->explodeOnWorldHit = true;
    Hit({0, 0, 2.2f}, 12, wall->GetComponent<Collider>());  // 3 of 14 off: 21 %
    EXPECT_TRUE(car.destruction->hasExploded);
    // The hit alone would leave 3 / 14, about 0.21, which is over the 15 percent limit; exploding
    // then brings the amount to 1.
    EXPECT_FLOAT_EQ(car.destruction->destructionAmount(), 1);
    auto lines = Lines("car_exploded");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["effect"], true);
}

TEST_F(CarDestructionTest, TheFirstDamageKicksTheCarUpOnce) {
    Hit({0, 0, 2.2f}, 12);
    // The kick shows in the velocity after one frame; read later, gravity would have taken more of
    // it away.
    Steps(1);
    const float first = car.body->velocity().y;
    EXPECT_GT(first, 1.f);
    EXPECT_LT(first, 3.2f);
    Steps(200);  // landed and settled
    // As hard as the first hit, so a lack of force cannot be the reason that no kick follows.
    Hit({0, 0, -2.2f}, 12);
    Steps(1);
    EXPECT_LT(car.body->velocity().y, 0.5f) << "no kick at later crashes";
}

TEST_F(CarDestructionTest, AFrontHitStartsTheSmokeWithinThreeRealSeconds) {
    GameObject* smoke = Effect("Smoke", car.data->engineSmokeParticles);
    GameObject* fire = Effect("Fire", car.data->engineFireParticles);
    Hit({0, 0, -2.2f}, 12);
    // 200 frames are 4 s, longer than the three seconds smoke may take, so smoke that is still off
    // was not merely late.
    Steps(200);
    EXPECT_FALSE(smoke->activeSelf()) << "a rear hit starts no smoke";
    Steps(20);
    Hit({0, 0, 2.2f}, 6);  // forceDt 0.2: smoke, never fire
    // 151 frames are 3.02 s, just past the longest delay allowed.
    Steps(151);
    EXPECT_TRUE(smoke->activeSelf());
    // Another 4 s go by so that a fire starting after the smoke would be seen.
    Steps(200);
    EXPECT_FALSE(fire->activeSelf());
}

TEST_F(CarDestructionTest, DestroyWrecksEverythingButBodyAndDashOnce) {
    GameObject* smoke = Effect("Smoke", car.data->engineSmokeParticles);
    GameObject* blast = Effect("Blast", car.data->bombExplosion);
    car.destruction->Destroy();
    EXPECT_TRUE(car.destruction->hasExploded);
    EXPECT_TRUE(car.destruction->isDamaged());
    EXPECT_FLOAT_EQ(car.destruction->destructionAmount(), 1);
    EXPECT_TRUE(smoke->activeSelf());
    // Destroy shows smoke but no blast, which also leaves the blast free to reveal a wrongly
    // accepted Explode(true) below.
    EXPECT_FALSE(blast->activeSelf());
    // 14 parts less the body and the dash makes 12.
    EXPECT_EQ(PartsOff().size(), CarParts().size() - 2) << "the roof comes off forced";
    for (auto* w : {&car.data->wheelFrontLeft, &car.data->wheelFrontRight, &car.data->wheelBackLeft,
                    &car.data->wheelBackRight})
        EXPECT_TRUE(w->isDestroyed);
    const size_t detached = car.data->detachedParts.size();
    car.destruction->Destroy();
    car.destruction->Explode(true);
    EXPECT_FALSE(blast->activeSelf()) << "an exploded car ignores further requests";
    EXPECT_EQ(car.data->detachedParts.size(), detached);
    // No crash was recorded before this hit, so an empty list shows both that Destroy writes no
    // crash line and that an exploded car takes no further crash.
    Hit({0, 0, 2.2f}, 12);
    EXPECT_TRUE(Lines("crash").empty());
}

TEST_F(CarDestructionTest, ExplodeWithoutEffectShowsSmokeAndFireButNoBlast) {
    GameObject* fx[3] = {Effect("Smoke", car.data->engineSmokeParticles), Effect("Fire", car.data->engineFireParticles),
                         Effect("Blast", car.data->bombExplosion)};
    // The argument holds back the blast alone; the car still counts as exploded.
    car.destruction->Explode(false);
    EXPECT_TRUE(fx[0]->activeSelf());
    EXPECT_TRUE(fx[1]->activeSelf());
    EXPECT_FALSE(fx[2]->activeSelf());
    EXPECT_TRUE(car.destruction->hasExploded);
}

TEST_F(CarDestructionTest, DestructionAmountIsTheShareOfPartsOff) {
    // The roof must come after two doors, because these breaks are unforced and it would stay on
    // otherwise.
    const char* order[] = {"HOOD", "BUMPER_Front", "DOOR_FrontLeft", "DOOR_BackLeft", "ROOF"};
    int n = 0;
    for (const char* name : order) {
        car.Entry(name)->Break(false);
        ++n;
        // 13 frames are 0.26 s, enough to get past the quarter-second throttle; without them the
        // next hit would be ignored and the amount would stay at its old value.
        Steps(13);
        Hit({1, 0, 0}, 5);  // a side hit at minimum force only measures
        EXPECT_FLOAT_EQ(car.destruction->destructionAmount(), float(n) / 14.f) << name;
    }
}

// Two cars driven into each other on their wheels, a little offset, at full force.
TEST_F(VehicleTest, AHeadOnCrashRecordsBothCarsBreaksPartsOffAndWheels) {
    TestCar a = MakeCar("Red", {0, 0.9f, -9});
    // Both cars have the other on their right. Red's bumper reaches to x = 0.95 and Blue's starts
    // at 1.5 - 0.95 = 0.55, so they overlap from 0.55 to 0.95. Blue is turned round and sees the
    // same span on its own right, beyond the zone line at 0.5.
    TestCar b = MakeCar("Blue", {1.5f, 0.9f, 9}, 180);
    std::vector<std::string> order;
    GameEvents::onCarCrash.Add([&](const CarDestruction::CrashEvent& e) { order.push_back("hub " + e.carData->carName); });
    for (TestCar* c : {&a, &b})
        c->destruction->onTakeCrashDamage.Add(
            [&order](const CarDestruction::CrashEvent& e) { order.push_back("own " + e.carData->carName); });
    // 0.6 s for both cars to settle on their wheels before they are driven.
    Steps(30);
    for (TestCar* c : {&a, &b}) {
        c->controller->maxMotorTorque = 3000;
        c->controller->SetInput(1, 0, 0);
        // 8 each way closes the gap at about 16, well above the 10 that gives a full force share.
        c->body->SetVelocity(c->go->transform()->forward() * 8);
    }
    // The fronts start about 13.6 apart, so at 16 they meet after roughly 0.85 s; 2 s covers the
    // impact and the parts coming off.
    Steps(100);

    auto crashes = Lines("crash");
    ASSERT_GE(crashes.size(), 2u);
    // The impact itself is each car's first record; the spinning wrecks may meet again later.
    std::set<std::string> cars;
    for (auto& l : crashes) {
        // insert reports false for a car already seen, so later records of the same car are passed
        // over.
        if (!cars.insert(l["car"].get<std::string>()).second) continue;
        SCOPED_TRACE(l.dump());
        EXPECT_EQ(l["hitBy"], l["car"] == "Red" ? "Blue" : "Red");
        EXPECT_EQ(l["world"], false);
        EXPECT_EQ(l["forceDt"], 1.0);
        EXPECT_EQ(l["front"], true);
        EXPECT_EQ(l["right"], true) << "the offset puts both impacts on the right front";
        EXPECT_EQ(l["left"], false);
        EXPECT_EQ(l["back"], false);
    }
    EXPECT_EQ(cars, (std::set<std::string>{"Red", "Blue"}));
    // Each crash: the trace line, the hub, then the car's own event.
    ASSERT_GE(order.size(), 4u);
    // Both prefixes are four characters long with their space, so substr(4) leaves the car name:
    // the first two events must concern the same car.
    EXPECT_EQ(order[0].substr(4), order[1].substr(4));
    EXPECT_EQ(order[0].substr(0, 3), "hub");
    EXPECT_EQ(order[1].substr(0, 3), "own");

    for (TestCar* c : {&a, &b}) {
        SCOPED_TRACE(c->data->carName);
        EXPECT_TRUE(c->data->wheelFrontRight.isDestroyed);
        ASSERT_FALSE(c->data->detachedParts.empty());
        for (auto& part : c->data->detachedParts) {
            ASSERT_TRUE(part);
            EXPECT_EQ(part->transform()->parent(), nullptr);
            EXPECT_NE(part->GetComponent<Rigidbody>(), nullptr) << part->name();
        }
        EXPECT_GT(c->destruction->destructionAmount(), 0.f);
    }
    auto off = Lines("part_off");
    EXPECT_GE(off.size(), 4u);
    EXPECT_TRUE(std::any_of(off.begin(), off.end(), [](auto& l) { return l["partType"] == "WHEEL"; }));
}

}  // namespace
}  // namespace vehicletest
