#pragma once
// A small crash arena for the traffic and launch tests: the game's layers, a ground slab, and
// traffic-car prototypes (a box body with CarData, CarDestruction and a controller without
// wheels) kept under an inactive holder, as loaded templates are.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/CarController.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"

namespace traffictest {

using namespace engine;

class ArenaTest : public ::testing::Test {
protected:
    Runtime rt;
    GameObject* holder = nullptr;

    void SetUp() override {
        Layers::SetName(8, "World");
        Layers::SetName(9, "Car");
        Layers::SetName(10, "CarDebris");
        holder = GameObject::Create("Templates");
        holder->SetActive(false);
        auto* ground = GameObject::Create("Ground");
        ground->SetLayer(8);
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
        Trace::StartCapture();
    }
    void TearDown() override { Trace::StopCapture(); }

    // A car: under `parent` (null: the scene root) at `at`.
    static CarData* MakeCar(const std::string& name, Transform* parent = nullptr, Vector3 at = Vector3::zero()) {
        GameObject* go = GameObject::Create(name, parent);
        go->SetLayer(9);
        go->transform()->SetLocalPosition(at);
        auto* body = go->AddComponent<Rigidbody>();
        body->SetMass(1200);
        go->AddComponent<BoxCollider>()->size = {1.8f, 1.2f, 4};
        auto* data = go->AddComponent<CarData>();
        data->carBody = body;
        data->carSize = {1.8f, 4};
        go->AddComponent<CarDestruction>();
        go->AddComponent<CarController>();
        return data;
    }
    CarData* MakePrototype(const std::string& name) { return MakeCar(name, holder->transform()); }

    static std::vector<nlohmann::json> Lines(const std::string& type) {
        std::vector<nlohmann::json> out;
        for (const auto& l : Trace::captured())
            if (l["type"] == type) out.push_back(l);
        return out;
    }
};

}  // namespace traffictest
