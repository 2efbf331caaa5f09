/*
 * Checks what Object::Instantiate copies and how the copy is wired up. Two small components carry
 * plain values and references, and registering their fields is what lets the copy take them over.
 * References to something inside the copied hierarchy must point at the copied counterpart, those
 * to something outside stay as they are, and this has to be settled before Awake runs on the copy.
 * The remaining tests cover inactive originals, parents, copying by way of a component and a
 * parent that lies inside the original.
 */
#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"

using namespace engine;

namespace {
struct Wheel : Behaviour {
    float radius = 0.5f;
};
struct Car : Behaviour {
    float mass = 1000;
    std::string label;
    Ref<Wheel> wheel;              // inside the hierarchy: remapped
    Ref<GameObject> target;        // outside: kept
    std::vector<Ref<Transform>> parts;
    // -1 means Awake has not run, 0 that it found no wheel below its own object, 1 that it found
    // one. It is left out of the registered fields, so the value on a copy comes from the copy's
    // own Awake.
    int awakeSawWheel = -1;
    void Awake() override { awakeSawWheel = wheel && wheel->gameObject()->transform()->IsChildOf(transform()) ? 1 : 0; }
};
ENGINE_COMPONENT(Wheel, Behaviour) { type.Field("radius", &Wheel::radius); }
// The names identify the fields that are carried over to a copy. The three reference fields need
// to be here for their targets to be remapped.
ENGINE_COMPONENT(Car, Behaviour) {
    type.Field("mass", &Car::mass);
    type.Field("label", &Car::label);
    type.Field("wheel", &Car::wheel);
    type.Field("target", &Car::target);
    type.Field("parts", &Car::parts);
}
}  // namespace

TEST(Instantiate, DeepCopyRemapsInnerReferencesAndKeepsOuterOnes) {
    Runtime rt;
    auto* world = GameObject::Create("World");
    auto* car = GameObject::Create("Car");
    auto* wheelObj = GameObject::Create("Wheel", car->transform());
    wheelObj->transform()->SetLocalPosition({1, 0, 2});
    auto* wheel = wheelObj->AddComponent<Wheel>();
    wheel->radius = 0.3f;
    wheel->SetEnabled(false);
    // Car's Awake runs right here, before the wheel is assigned, so the original records 0. The 1
    // checked on the copy can only come from the copy.
    auto* c = car->AddComponent<Car>();
    c->mass = 1200;
    c->label = "red";
    c->wheel = wheel;
    c->target = world;
    // One reference to the root itself, one to a child and one to the outside, so a list with
    // mixed targets is covered.
    c->parts = {car->transform(), wheelObj->transform(), world->transform()};
    car->SetLayer(8);

    GameObject* copy = Object::Instantiate(car, Vector3(10, 0, 0), Quaternion::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Car(Clone)");
    EXPECT_EQ(copy->layer(), 8);
    auto* cc = copy->GetComponent<Car>();
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->mass, 1200);
    EXPECT_EQ(cc->label, "red");
    ASSERT_TRUE(cc->wheel);
    // Pointing at the original wheel would be a plain pointer copy; the next check makes sure the
    // new one hangs below the copy.
    EXPECT_NE(cc->wheel.get(), wheel);
    EXPECT_EQ(cc->wheel->gameObject()->transform()->parent(), copy->transform());
    EXPECT_FLOAT_EQ(cc->wheel->radius, 0.3f);
    EXPECT_FALSE(cc->wheel->enabled());
    EXPECT_EQ(cc->target.get(), world);
    ASSERT_EQ(cc->parts.size(), 3u);
    EXPECT_EQ(cc->parts[0].get(), copy->transform());
    EXPECT_EQ(cc->parts[1].get(), cc->wheel->transform());
    EXPECT_EQ(cc->parts[2].get(), world->transform());
    EXPECT_EQ(cc->awakeSawWheel, 1);  // Awake ran after the references were remapped
    Vector3 wheelPos = cc->wheel->transform()->position();
    // The copy's root is placed at x = 10 and the wheel keeps its local offset of (1, 0, 2), which
    // gives 11 and 2.
    EXPECT_NEAR(wheelPos.x, 11, 1e-5);
    EXPECT_NEAR(wheelPos.z, 2, 1e-5);
    // The original is untouched.
    EXPECT_EQ(c->wheel.get(), wheel);
}

// The copy takes over the inactive flag, so its hooks wait until it is activated. Awake then finds
// the wheel reference empty and records 0.
TEST(Instantiate, InactiveOriginalGivesInactiveCopyWithoutHooks) {
    Runtime rt;
    auto* car = GameObject::Create("Car");
    car->SetActive(false);
    car->AddComponent<Car>();
    GameObject* copy = Object::Instantiate(car);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->GetComponent<Car>()->awakeSawWheel, -1);
    copy->SetActive(true);
    EXPECT_EQ(copy->GetComponent<Car>()->awakeSawWheel, 0);
}

// No position is given, so the original's local one is kept: (1, 0, 0) below a parent at (0, 5, 0)
// ends up at (1, 5, 0).
TEST(Instantiate, UnderParentKeepsLocalPose) {
    Runtime rt;
    auto* parent = GameObject::Create("P");
    parent->transform()->SetPosition({0, 5, 0});
    auto* t = GameObject::Create("T");
    t->transform()->SetPosition({1, 0, 0});
    GameObject* copy = Object::Instantiate(t, parent->transform());
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_NEAR(copy->transform()->position().y, 5, 1e-5);
    EXPECT_NEAR(copy->transform()->position().x, 1, 1e-5);
}

// What is copied is the object that holds the component, not the hierarchy above it. The copy
// therefore has no parent and the given position is its world position.
TEST(Instantiate, AComponentCopiesItsObjectAndReturnsTheCopiedComponent) {
    Runtime rt;
    auto* car = GameObject::Create("Car");
    auto* wheelObj = GameObject::Create("Wheel", car->transform());
    auto* wheel = wheelObj->AddComponent<Wheel>();
    wheel->radius = 0.7f;
    Wheel* copy = Object::Instantiate(wheel, Vector3(0, 3, 0), Quaternion::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, wheel);
    EXPECT_FLOAT_EQ(copy->radius, 0.7f);
    EXPECT_EQ(copy->gameObject()->name(), "Wheel(Clone)");
    EXPECT_EQ(copy->transform()->parent(), nullptr);
    EXPECT_NEAR(copy->transform()->position().y, 3, 1e-5);
}

// The copy may go under the original itself or one of its descendants: what is copied is the
// hierarchy as it was before the copy was made.
TEST(Instantiate, UnderTheOriginalOrItsDescendant) {
    struct Case {
        const char* parentName;  // "Car" or "Wheel"
    } cases[] = {{"Car"}, {"Wheel"}};
    for (const Case& c : cases) {
        // A new runtime for each case, so that objects of the same name from the last one are
        // gone.
        Runtime rt;
        auto* car = GameObject::Create("Car");
        auto* wheelObj = GameObject::Create("Wheel", car->transform());
        wheelObj->AddComponent<Wheel>();
        Transform* parent = std::string(c.parentName) == "Car" ? car->transform() : wheelObj->transform();
        GameObject* copy = Object::Instantiate(car, parent);
        ASSERT_NE(copy, nullptr) << c.parentName;
        EXPECT_EQ(copy->transform()->parent(), parent) << c.parentName;
        ASSERT_EQ(copy->transform()->childCount(), 1) << c.parentName;
        EXPECT_EQ(copy->transform()->GetChild(0)->name(), "Wheel");
        // The copied wheel must be empty. A child here would mean the copy had been picked up
        // while the hierarchy was still being walked.
        EXPECT_EQ(copy->transform()->GetChild(0)->childCount(), 0) << c.parentName;
        // Under "Car" the root has its wheel and the copy, so 2. Under "Wheel" the copy sits one
        // level deeper and the root still has 1.
        EXPECT_EQ(car->transform()->childCount(), std::string(c.parentName) == "Car" ? 2 : 1) << c.parentName;
    }
}
