/*
 * Gives each test a fresh runtime with fixed timing and a fixed random seed, and takes it down
 * again afterwards. MakeCar assembles a car while it is inactive, lets the caller adjust it, and
 * then activates it so that its components wake with their fields filled in. Tests move time on
 * with Steps and read the outcome through the lookups in TestCar and the trace lines that Lines
 * filters. CarParts drives both the building of cars and the expectations about them, so a change
 * to that list alters results in the tests that use it.
 */
#pragma once
// A small world for the vehicle tests: the game's collision layers, a ground slab on "World", and
// a primitive car with every kind of part (body, dash, bumpers, roof, four doors, hood, window,
// light, brake, steering wheel) and four wheel colliders, each part with its own box collider and
// renderer, the way the kit's cars are laid out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/CarController.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"

namespace vehicletest {

using namespace engine;
using PartType = CarData::PartType;

// The position is local to the car's root, and the size serves both the box collider and the box
// mesh, so a part's physics and its looks agree.
struct PartSpec {
    const char* name;
    PartType type;
    Vector3 position;
    Vector3 size;
};

// Width 2 (x), length 4.4 (z); the body is a low slab, everything else sits on or around it.
inline const std::vector<PartSpec>& CarParts() {
    // Built once and shared. The order and the number of entries both matter to tests: the roof
    // stands ahead of the doors, so breaking in list order reaches it while no door is off, and
    // shares of destruction are worked out over these 14.
    static const std::vector<PartSpec> parts = {
        {"BODY", PartType::BODY, {0, 0, 0}, {1.8f, 0.5f, 3.6f}},
        {"DASH", PartType::DASH, {0, 0.4f, 0.5f}, {1.4f, 0.2f, 0.3f}},
        {"BUMPER_Front", PartType::PANEL, {0, 0, 2.0f}, {1.9f, 0.4f, 0.4f}},
        {"BUMPER_Back", PartType::PANEL, {0, 0, -2.0f}, {1.9f, 0.4f, 0.4f}},
        {"HOOD", PartType::HOOD, {0, 0.35f, 1.3f}, {1.6f, 0.1f, 1.0f}},
        {"ROOF", PartType::ROOF, {0, 0.95f, -0.3f}, {1.5f, 0.1f, 1.4f}},
        {"DOOR_FrontLeft", PartType::DOOR, {-0.95f, 0.35f, 0.35f}, {0.1f, 0.6f, 1.0f}},
        {"DOOR_FrontRight", PartType::DOOR, {0.95f, 0.35f, 0.35f}, {0.1f, 0.6f, 1.0f}},
        {"DOOR_BackLeft", PartType::DOOR, {-0.95f, 0.35f, -0.75f}, {0.1f, 0.6f, 1.0f}},
        {"DOOR_BackRight", PartType::DOOR, {0.95f, 0.35f, -0.75f}, {0.1f, 0.6f, 1.0f}},
        {"WINDOW_Front", PartType::WINDOW, {0, 0.65f, 0.5f}, {1.4f, 0.5f, 0.1f}},
        {"LIGHT_FrontLeft", PartType::LIGHT, {-0.7f, 0.1f, 2.2f}, {0.3f, 0.2f, 0.1f}},
        {"BRAKE_FrontLeft", PartType::BRAKE, {-0.75f, -0.3f, 1.4f}, {0.1f, 0.3f, 0.3f}},
        {"STEERING_WHEEL", PartType::STEERING_WHEEL, {-0.4f, 0.55f, 0.3f}, {0.3f, 0.3f, 0.05f}},
    };
    return parts;
}

// Plain pointers to objects the engine holds. Copying, swapping or dropping a TestCar leaves the
// car itself alone, and the pointers must not be used once the car has been destroyed.
struct TestCar {
    GameObject* go = nullptr;
    CarData* data = nullptr;
    CarController* controller = nullptr;
    CarDestruction* destruction = nullptr;
    Rigidbody* body = nullptr;

    // Searches direct children alone, so it returns null for a part that has come off as well as
    // for an unknown name.
    GameObject* Part(const std::string& name) const {
        for (auto& c : go->childObjects())
            if (c->name() == name) return c.get();
        return nullptr;
    }
    // Goes through the attached object, so fetch the entry before breaking the part and keep the
    // pointer.
    CarData::ObjectPart* Entry(const std::string& name) const { return data->FindPart(Part(name)); }
};

class VehicleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetEcho(false);
        rt = std::make_unique<Runtime>();
        // One frame is 0.02 s, so 50 frames make a second; the frame counts in the timing tests
        // rest on this.
        rt->SetFrameInterval(0.02);
        // A fixed seed makes random draws repeat from one run to the next.
        Random::InitState(11);
        Layers::SetName(8, "Car");
        Layers::SetName(9, "World");
        Layers::SetName(10, "CarDebris");
        ground = GameObject::Create("Ground");
        ground->SetLayer(9);
        // The slab is 1 high and centred at -0.5, which puts its top at y = 0.
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
        paint = Material::Create("CarPaint");
        glass = Material::Create("Unlit");
        // Capture has to be running before a test makes its first car, since Lines sees captured
        // records alone.
        Trace::StartCapture();
    }
    void TearDown() override {
        Trace::StopCapture();
        // Goes before the layer names are reset, so whatever is torn down with the runtime still
        // finds them.
        rt.reset();
        Layers::ResetNames();
    }

    void Steps(int n) { rt->Frames(n); }

    // Returns copies in the order they were captured, so a list taken earlier does not grow when
    // more is traced.
    std::vector<nlohmann::json> Lines(const std::string& type) const {
        std::vector<nlohmann::json> out;
        for (const auto& l : Trace::captured())
            if (l["type"] == type) out.push_back(l);
        return out;
    }

    // A car at `pos` facing `yaw`; `configure` runs before the car wakes up.
    TestCar MakeCar(const std::string& name, Vector3 pos, float yaw = 0,
                    const std::function<void(TestCar&)>& configure = {}) {
        TestCar car;
        car.go = GameObject::Create(name);
        // Holds back waking until the parts, wheels and effects are set; CarData would otherwise
        // wake with an empty parts list.
        car.go->SetActive(false);
        car.go->SetLayer(8);
        car.go->transform()->SetPosition(pos);
        car.go->transform()->SetRotation(Quaternion::Euler(0, yaw, 0));
        car.body = car.go->AddComponent<Rigidbody>();
        car.body->SetMass(1200);
        car.data = car.go->AddComponent<CarData>();
        car.data->carName = name;
        car.data->carBody = car.body;
        // Width and length in x and z. A quarter of each gives the zone lines at 0.5 and 1.1 that
        // the crash tests use.
        car.data->carSize = {2.f, 4.4f};
        car.data->brokenGlassMaterial = glass;
        for (const PartSpec& partSpec : CarParts()) {
            GameObject* p = GameObject::Create(partSpec.name, car.go->transform());
            p->SetLayer(8);
            p->transform()->SetLocalPosition(partSpec.position);
            p->AddComponent<BoxCollider>()->size = partSpec.size;
            p->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreateBox(partSpec.size, 2));
            auto* r = p->AddComponent<MeshRenderer>();
            r->SetSharedMaterial(paint);
            CarData::ObjectPart entry;
            entry.obj = p;
            entry.renderer = r;
            entry.partType = partSpec.type;
            entry.car = car.data;
            car.data->parts.push_back(entry);
        }
        const char* wheels[4] = {"WHEEL_FrontLeft", "WHEEL_FrontRight", "WHEEL_BackLeft", "WHEEL_BackRight"};
        CarData::ObjectPart* fields[4] = {&car.data->wheelFrontLeft, &car.data->wheelFrontRight,
                                          &car.data->wheelBackLeft, &car.data->wheelBackRight};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::Create(wheels[i], car.go->transform());
            w->SetLayer(8);
            // Odd indices are right and the first two are front, which must match the order of
            // wheels and fields: i = 2 gives (-0.85, -0.1, -1.4), the back left.
            w->transform()->SetLocalPosition({i % 2 ? 0.85f : -0.85f, -0.1f, i < 2 ? 1.4f : -1.4f});
            auto* wc = w->AddComponent<WheelCollider>();
            wc->radius = 0.4f;
            GameObject* visual = GameObject::Create("Visual", w->transform());
            visual->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreateCylinder(0.4f, 0.3f, 12));
            visual->AddComponent<MeshRenderer>()->SetSharedMaterial(paint);
            fields[i]->obj = w;
            fields[i]->partType = PartType::WHEEL;
            fields[i]->car = car.data;
            // Designers sometimes list the wheels among the parts too.
            CarData::ObjectPart listed = *fields[i];
            car.data->parts.push_back(listed);
        }
        car.controller = car.go->AddComponent<CarController>();
        car.controller->maxMotorTorque = 1500;
        car.controller->maxSteeringAngle = 30;
        car.destruction = car.go->AddComponent<CarDestruction>();
        // The check is needed because the default is an empty function, and calling one throws.
        if (configure) configure(car);
        car.go->SetActive(true);
        return car;
    }

    std::unique_ptr<Runtime> rt;
    GameObject* ground = nullptr;
    // One paint material serves the parts of each car made here, so a test can tell a per-renderer
    // change from one made to the material itself.
    std::shared_ptr<Material> paint, glass;
};

}  // namespace vehicletest
