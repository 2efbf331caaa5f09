/*
 * Loads the gamecore_sample scene, runs some frames and checks the first reset through trace
 * lines, settings and scene objects. SetUp points Content at the source tree and empties a data
 * directory. Each Runtime is given that directory with UseDataDir before the scene is loaded, so
 * that stored values go to the test's own store. The game is started twice on it to see the play
 * count carry on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Trace.h"
#include "engine/data/Content.h"
#include "engine/storage/Settings.h"
#include "engine/storage/SettingsSystem.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/LevelManager.h"
#include "game/economy/UpgradeManager.h"

namespace {

// The sample scene of the game core, loaded from its file and run headless.
class SampleScene : public ::testing::Test {
protected:
    std::filesystem::path dataDir =
        std::filesystem::path(CRASHCAR_BINARY_DIR) / "test-data" / "gamecore_sample";

    void SetUp() override {
        engine::Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
        // Settings left by an earlier run would shift the play number, so the directory has to
        // start out empty.
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
    }
    void TearDown() override { engine::Content::SetDirectory(""); }

    void UseDataDir() const { engine::SettingsSystem::Find()->SetDataDirectory(dataDir.string()); }
    // Keeps the captured order, so index 0 is the earliest line of the type.
    static std::vector<nlohmann::json> Lines(const std::string& type) {
        std::vector<nlohmann::json> out;
        for (const auto& l : engine::Trace::captured())
            if (l["type"] == type) out.push_back(l);
        return out;
    }
};

TEST_F(SampleScene, FirstResetLevelLoadedOneUpdateLaterAndThePlayNumberStored) {
    {
        // The first runtime lives in a block of its own, so it is destroyed before the second
        // start creates another.
        engine::Runtime rt;
    UseDataDir();
        std::string error;
        ASSERT_NE(
            engine::SceneManager::LoadSceneNow("gamecore_sample", engine::LoadSceneMode::Single, &error),
            nullptr)
            << error;
        ASSERT_NE(GameManager::instance, nullptr);
        ASSERT_NE(LevelManager::instance, nullptr);
        ASSERT_EQ(LevelManager::instance->levels.size(), 3u);
        ASSERT_NE(LevelManager::instance->levels[0]->icon, nullptr);  // pictures come from the scene file
        EXPECT_GT(LevelManager::instance->levels[0]->icon->width(), 0);
        EXPECT_EQ(LevelManager::instance->levels[1]->icon, nullptr);
        ASSERT_NE(UpgradeManager::Get("bomb"), nullptr);
        EXPECT_EQ(UpgradeManager::Get("bomb")->maxLevel, 10);

        // Capture begins after loading, so the hub lines hold just what the three frames raise:
        // the reset in frame 1, the level load in frame 2 and nothing in frame 3.
        engine::Trace::StartCapture();
        rt.Frames(3);
        auto hub = Lines("hub");
        ASSERT_EQ(hub.size(), 2u);
        EXPECT_EQ(hub[0]["event"], "onReset");
        EXPECT_EQ(hub[0]["frame"], 1);
        EXPECT_EQ(hub[1]["event"], "onLevelLoaded");
        EXPECT_EQ(hub[1]["frame"], 2);
        auto level = Lines("level");
        ASSERT_EQ(level.size(), 1u);
        EXPECT_EQ(level[0]["play"], 1);
        EXPECT_EQ(engine::Settings::GetInt("Levels_Played"), 1);
        EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);

        // Only the current map's world is shown; the warm-up copy is gone.
        EXPECT_TRUE(engine::GameObject::Find("Levels/Downtown/World")->activeSelf());
        EXPECT_FALSE(LevelManager::instance->levels[1]->world->activeSelf());
        EXPECT_FALSE(LevelManager::instance->levels[2]->world->activeSelf());
        EXPECT_EQ(engine::GameObject::Find("SampleFloatingText(Clone)"), nullptr);
        EXPECT_EQ(LevelManager::nextLevel(), LevelManager::instance->levels[1].get());
        engine::Trace::StopCapture();
    }
    // A second start on the same store counts on.
    engine::Runtime rt;
        UseDataDir();
    ASSERT_NE(engine::SceneManager::LoadSceneNow("gamecore_sample"), nullptr);
    // The reset comes in the first frame, as in the first start, so two frames are enough to take
    // the stored count from 1 to 2.
    rt.Frames(2);
    EXPECT_EQ(engine::Settings::GetInt("Levels_Played"), 2);
}

}  // namespace
