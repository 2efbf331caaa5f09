// The shipped content (scenes and templates of the engine samples and of the game) loads with
// every component type of the program registered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/Content.h"
#include "engine/data/SceneFile.h"
#include "engine/data/Templates.h"
#include "tests/engine/data/TestContent.h"

using namespace engine;
using enginetest::ErrorLog;

TEST(SceneFileContent, EveryShippedSceneLoadsAndTheSampleSpins) {
    // Scenes that place the SDK start it, and its privacy popup holds game time until answered.
    setenv("CRASHCAR_CONSENT_ANSWER", "granted", 1);
    Runtime rt;
    ErrorLog log;
    Content::SetDirectory(CRASHCAR_SOURCE_DIR "/content");
    SceneFile::Install();
    std::vector<std::string> scenes;
    for (auto& entry : std::filesystem::directory_iterator(CRASHCAR_SOURCE_DIR "/content/scenes"))
        if (entry.path().extension() == ".json") scenes.push_back(entry.path().stem().string());
    ASSERT_FALSE(scenes.empty());
    for (auto& name : scenes)
        EXPECT_NE(SceneManager::LoadSceneNow(name, LoadSceneMode::Additive), nullptr) << name;
    // Templates may sit in folders ("effects/EngineSmoke").
    const std::filesystem::path templates = CRASHCAR_SOURCE_DIR "/content/templates";
    for (auto& entry : std::filesystem::recursive_directory_iterator(templates)) {
        if (entry.path().extension() != ".json") continue;
        std::string name =
            std::filesystem::relative(entry.path(), templates).replace_extension().generic_string();
        EXPECT_NE(Templates::Load(name), nullptr) << name;
    }
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();

    // The project's layer table is in place.
    EXPECT_EQ(Layers::NameToLayer("World"), 8);
    EXPECT_EQ(Layers::NameToLayer("Car"), 9);
    EXPECT_GE(Layers::NameToLayer("CarDebris"), 8);
    EXPECT_GE(Layers::NameToLayer("NextUnlock"), 8);
    EXPECT_GE(Layers::NameToLayer("ActiveUnlock"), 8);
    EXPECT_GE(Layers::NameToLayer("ShopPreview"), 8);

    ASSERT_NE(SceneManager::LoadSceneNow("sample"), nullptr);
    rt.Frames(2);  // the start-up dialogs are answered; the sample starts again after them
    unsetenv("CRASHCAR_CONSENT_ANSWER");
    ASSERT_NE(SceneManager::LoadSceneNow("sample"), nullptr);
    GameObject* turntable = GameObject::Find("Spinners/Turntable 1");
    GameObject* reversed = GameObject::Find("Spinners/Turntable 2");
    ASSERT_TRUE(turntable && reversed);
    EXPECT_EQ(turntable->layer(), 8);
    rt.Frames(60);  // one second at 1/60 s per frame
    EXPECT_NEAR(Mathf::DeltaAngle(0.f, turntable->transform()->localEulerAngles().y), 45.f, 0.5f);
    EXPECT_NEAR(Mathf::DeltaAngle(0.f, reversed->transform()->localEulerAngles().y), 0.f, 0.5f);
    Content::SetDirectory("");
}
