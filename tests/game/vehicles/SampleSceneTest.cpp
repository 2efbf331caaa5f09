// The vehicles sample scene from its file: kit cars on wheel colliders and on the arcade
// controller drive into each other; the trace carries the crash records.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/storage/SettingsSystem.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/data/Content.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"

namespace {

class VehiclesSample : public ::testing::Test {
protected:
    std::filesystem::path dataDir = std::filesystem::path(CRASHCAR_BINARY_DIR) / "test-data" / "vehicles_sample";
    void SetUp() override {
        engine::Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
        // The scene's camera draws every frame; a small screen keeps that cheap.
        engine::Screen::SetResolution(64, 36);
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        engine::Trace::StartCapture();
    }
    void TearDown() override {
        engine::Trace::StopCapture();
        engine::Content::SetDirectory("");
        engine::Screen::SetResolution(1280, 720);
    }
};

TEST_F(VehiclesSample, KitCarsOnWheelsAndOnTheArcadeControllerCrashIntoEachOther) {
    engine::Runtime rt;
    engine::SettingsSystem::Find()->SetDataDirectory(dataDir.string());
    std::string error;
    ASSERT_NE(engine::SceneManager::LoadSceneNow("vehicles_sample", engine::LoadSceneMode::Single, &error), nullptr)
        << error;
    ASSERT_EQ(CarData::objects.size(), 6u);
    engine::GameObject* sedan = engine::GameObject::Find("Sedan");
    ASSERT_NE(sedan, nullptr);
    rt.Frames(60);
    EXPECT_GT(sedan->GetComponent<engine::Rigidbody>()->velocity().z, 1.f) << "driven by its rear wheels";
    rt.Frames(180);  // 4 s

    std::map<std::string, nlohmann::json> first;
    for (const auto& l : engine::Trace::captured())
        if (l["type"] == "crash" && !first.count(l["car"])) first[l["car"]] = l;
    for (const char* car : {"Sedan", "Taxi", "Suv", "Van", "Classic", "Truck"}) EXPECT_TRUE(first.count(car)) << car;
    // The head-on pair, a little offset: both hit on the right front, hard.
    for (const char* car : {"Sedan", "Taxi"}) {
        SCOPED_TRACE(car);
        const auto& l = first[car];
        EXPECT_EQ(l["hitBy"], std::string(car) == "Sedan" ? "Taxi" : "Sedan");
        EXPECT_EQ(l["world"], false);
        EXPECT_EQ(l["forceDt"], 1.0);
        EXPECT_EQ(l["front"], true);
        EXPECT_EQ(l["right"], true);
        EXPECT_EQ(l["back"], false);
    }
    // The arcade car runs into the back of the parked van.
    EXPECT_EQ(first["Van"]["hitBy"], "Suv");
    EXPECT_EQ(first["Van"]["back"], true);

    int wheels = 0;
    for (const auto& l : engine::Trace::captured())
        if (l["type"] == "part_off" && l["partType"] == "WHEEL") ++wheels;
    EXPECT_GE(wheels, 2);
    for (CarData* car : CarData::objects) {
        for (auto& part : car->detachedParts) {
            ASSERT_TRUE(part);
            EXPECT_EQ(part->transform()->parent(), nullptr);
            EXPECT_NE(part->GetComponent<engine::Rigidbody>(), nullptr);
        }
    }
    EXPECT_FALSE(engine::GameObject::Find("Sedan")->GetComponent<CarData>()->detachedParts.empty());
}

}  // namespace
