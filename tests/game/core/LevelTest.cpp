/*
 * Tests the level list, the stored current level and what a reset does with both. The fixture
 * builds a LevelManager whose levels each have a world object; the tests then steer it through
 * Settings, raise resets with GameEvents::EnterReset or through LevelManager, and read the static
 * queries back. Stored unlocks are written before Build, since they are loaded when the objects
 * are activated, while a change to the stored level index shows in the very next query.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/storage/Settings.h"
#include "game/cameras/PostCrashCamera.h"
#include "game/core/GameEvents.h"
#include "game/core/LevelManager.h"

namespace {

using engine::GameObject;
using engine::Settings;

TEST(LevelIncome, MultiplierTable) {
    engine::Runtime rt;
    auto* level = GameObject::Create("L")->AddComponent<Level>();
    // The factors are powers of 1.35 rounded to two decimals: 1.35 squared is 1.8225 and is
    // expected as 1.82. The comparison below is exact, so an unrounded result would fail.
    const std::pair<int, float> table[] = {{0, 1.0f},  {1, 1.35f}, {2, 1.82f},  {3, 2.46f},
                                           {4, 3.32f}, {5, 4.48f}, {10, 20.11f}};
    for (auto [n, m] : table) {
        level->number = n;
        EXPECT_EQ(level->incomeMultiplier(), m) << n;
    }
}

// A level manager with `count` levels, each with a world; level 0 is designer-unlocked. The
// objects are built inactive and activated at once, as a loaded scene is.
class LevelFixture : public ::testing::Test {
protected:
    engine::Runtime rt;
    GameObject* root = nullptr;
    LevelManager* manager = nullptr;
    std::vector<Level*> levels;

    void Build(int count) {
        root = GameObject::Create("Levels");
        root->SetActive(false);
        manager = root->AddComponent<LevelManager>();
        for (int i = 0; i < count; ++i) {
            auto* go = GameObject::Create("Map" + std::to_string(i), root->transform());
            auto* level = go->AddComponent<Level>();
            level->number = i;
            level->isUnlocked = i == 0;
            // Targets rise by 1000 per map, so level 1 needs 1000 and level 3 needs 3000; the
            // offer test relies on these amounts.
            level->damageToCause = 1000.f * static_cast<float>(i);
            level->world = GameObject::Create("World" + std::to_string(i), go->transform());
            levels.push_back(level);
        }
        root->SetActive(true);
    }
    // Reads each world's own flag rather than its state in the hierarchy, in the order of the
    // level numbers, so a result can be compared with a literal list.
    std::vector<bool> WorldsActive() const {
        std::vector<bool> out;
        for (auto* l : levels) out.push_back(l->world->activeSelf());
        return out;
    }
};

TEST_F(LevelFixture, FreshInstall) {
    Build(3);
    EXPECT_EQ(LevelManager::instance, manager);
    // Build never fills this list, so the manager has to have collected the levels itself by the
    // time activation returns.
    ASSERT_EQ(manager->levels.size(), 3u);
    EXPECT_EQ(LevelManager::currentLevelIndex(), 0);
    EXPECT_EQ(LevelManager::currentLevel(), levels[0]);
    EXPECT_TRUE(levels[0]->isActive());
    EXPECT_EQ(LevelManager::nextLevel(), levels[1]);
    EXPECT_FALSE(levels[1]->isUnlocked);
}

TEST_F(LevelFixture, StoredUnlocksAreLoadedAndDesignerUnlockStays) {
    // A stored 0 must not lock level 0 again: the designer flag is enough on its own.
    Settings::SetInt("level.0.unlocked", 0);
    Settings::SetInt("level.1.unlocked", 1);
    Settings::SetInt("level.2.unlocked", 2);  // only 1 counts
    Build(3);
    EXPECT_TRUE(levels[0]->isUnlocked);
    EXPECT_TRUE(levels[1]->isUnlocked);
    EXPECT_FALSE(levels[2]->isUnlocked);
    // The next level is the first locked one, not the one after the current index: the index is
    // still 0 here, but level 1 is already unlocked, so the answer is level 2.
    EXPECT_EQ(LevelManager::nextLevel(), levels[2]);
}

TEST_F(LevelFixture, ResetShowsTheWorldThenLevelLoadedAtTheNextUpdate) {
    Settings::SetInt("level", 1);
    Build(3);
    std::vector<std::string> order;
    GameEvents::onReset.Add([&] { order.push_back("reset callback"); });
    GameEvents::onLevelLoaded.Add([&] {
        order.push_back("level loaded @" + std::to_string(engine::Time::frameCount()));
        EXPECT_TRUE(levels[1]->world->activeInHierarchy());
    });
    // Frame 1 is over before the reset is raised, so the reset callback runs inside EnterReset and
    // the delayed level-loaded callback lands in frame 2.
    rt.Frame();
    GameEvents::EnterReset(false);
    EXPECT_EQ(WorldsActive(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(order, std::vector<std::string>{"reset callback"});
    EXPECT_EQ(LevelManager::currentPlayNumber(), 1);
    EXPECT_EQ(Settings::GetInt("Levels_Played"), 1);
    rt.Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"reset callback", "level loaded @2"}));

    // No frame follows this reset, which shows that the play number goes up in the reset itself
    // and not in the delayed level-loaded step.
    GameEvents::EnterReset(true);
    EXPECT_EQ(LevelManager::currentPlayNumber(), 2);
}

TEST_F(LevelFixture, BuyLevelUnlocksStoresResetsAndReports) {
    Build(6);
    Settings::SetInt("maxlevel", 5);
    GameEvents::EnterReset(false);
    int resets = 0;
    // Added after the first reset, so the counter sees just the one that buying causes.
    GameEvents::onReset.Add([&] { ++resets; });
    engine::Trace::StartCapture();

    LevelManager::BuyLevel(levels[3]);
    EXPECT_TRUE(levels[3]->isUnlocked);
    EXPECT_EQ(Settings::GetInt("level.3.unlocked"), 1);
    EXPECT_EQ(LevelManager::currentLevelIndex(), 3);
    EXPECT_EQ(LevelManager::maxLevelIndex(), 5);  // not lowered
    EXPECT_EQ(resets, 1);                         // forced, although the state was MENU
    EXPECT_EQ(WorldsActive(), (std::vector<bool>{false, false, false, true, false, false}));
    bool reported = false;
    // Build named the object of level 3 Map3, and that name is what the event carries.
    for (const auto& l : engine::Trace::captured())
        if (l["type"] == "outside" && l["sdk"] == "analytics" && l["call"] == "logEvent" &&
            l["name"] == "LEVEL_Map3_BOUGHT")
            reported = true;
    EXPECT_TRUE(reported);

    LevelManager::BuyLevel(levels[4]);
    LevelManager::BuyLevel(levels[5]);
    EXPECT_EQ(LevelManager::maxLevelIndex(), 5);
    // With the stored maximum put back to 2, buying level 4 has to raise it to 4. The level is
    // already unlocked by then, so a repeated purchase updates the maximum as well.
    Settings::SetInt("maxlevel", 2);
    LevelManager::BuyLevel(levels[4]);
    EXPECT_EQ(LevelManager::maxLevelIndex(), 4);  // raised
    engine::Trace::StopCapture();
}

TEST_F(LevelFixture, SetCurrentLevelForcesAReset) {
    Build(3);
    GameEvents::EnterReset(false);
    LevelManager::SetCurrentLevel(levels[2]);
    EXPECT_EQ(LevelManager::currentLevelIndex(), 2);
    EXPECT_EQ(WorldsActive(), (std::vector<bool>{false, false, true}));
    // The first reset counted play 1 and the forced one play 2; without a forced reset this would
    // still be 1.
    EXPECT_EQ(LevelManager::currentPlayNumber(), 2);
}

// An offer needs three things together: a locked level left, that level directly after the current
// one, and money that reaches its damageToCause.
TEST_F(LevelFixture, NewLevelOfferNeedsTheNextMapAndItsTarget) {
    Build(4);
    // Current 0, next locked 1 (target 1000).
    EXPECT_TRUE(LevelManager::ShowNewLevelUnlock(1000.0));  // exactly the target
    EXPECT_FALSE(LevelManager::ShowNewLevelUnlock(999.0));
    EXPECT_FALSE(LevelManager::ShowNewLevelUnlock());  // no post-crash camera: no attempt money

    // The attempt's money is the post-crash camera's crash total.
    auto* pan = engine::GameObject::Create("Post crash camera")->AddComponent<PostCrashCamera>();
    pan->damageTotalMoney = 5000;
    EXPECT_TRUE(LevelManager::ShowNewLevelUnlock());
    engine::Object::DestroyImmediate(pan->gameObject());

    // Unlock 1 and 2 and go back to map 0: the next locked map (3) does not follow it.
    levels[1]->isUnlocked = levels[2]->isUnlocked = true;
    // The huge amount rules out money as the reason for the refusal; the gap between map 0 and map
    // 3 is what counts.
    EXPECT_FALSE(LevelManager::ShowNewLevelUnlock(1e9));
    Settings::SetInt("level", 2);
    // Map 2 is now current and map 3 follows it, with a target of 3 times 1000, so 3000 is just
    // enough.
    EXPECT_TRUE(LevelManager::ShowNewLevelUnlock(3000.0));
    // Every map unlocked: no next level, no offer.
    levels[3]->isUnlocked = true;
    EXPECT_EQ(LevelManager::nextLevel(), nullptr);
    EXPECT_FALSE(LevelManager::ShowNewLevelUnlock(1e9));
}

TEST_F(LevelFixture, UnlockedCarsUpToTheCurrentLevel) {
    Build(4);
    // Running sums over these sizes tell which levels were counted: index 0 gives 1, index 2 gives
    // 1 + 2 + 1 = 4, index 3 gives 9. Levels 1 to 3 stay locked here, so the stored index decides
    // and not the unlock flags.
    const size_t perLevel[] = {1, 2, 1, 5};
    for (size_t i = 0; i < 4; ++i) levels[i]->unlockCars.resize(perLevel[i]);
    EXPECT_EQ(LevelManager::unlockedCars().size(), 1u);
    Settings::SetInt("level", 2);
    EXPECT_EQ(LevelManager::unlockedCars().size(), 4u);
    Settings::SetInt("level", 3);
    EXPECT_EQ(LevelManager::unlockedCars().size(), 9u);
}

TEST_F(LevelFixture, StoredIndexOutsideTheListFallsBackToTheHighestUnlockedLevel) {
    std::vector<std::string> warnings;
    // Subscribed before Build so that a warning logged during activation is caught too. A single
    // warning is expected although the index is read more than once.
    auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType t, const std::string& m) {
        if (t == engine::LogType::Warning) warnings.push_back(m);
    });
    Settings::SetInt("level", 7);
    Settings::SetInt("level.1.unlocked", 1);
    Build(3);
    EXPECT_EQ(LevelManager::currentLevelIndex(), 1);
    EXPECT_EQ(LevelManager::currentLevel(), levels[1]);
    ASSERT_EQ(warnings.size(), 1u);
    GameEvents::EnterReset(false);
    EXPECT_EQ(WorldsActive(), (std::vector<bool>{false, true, false}));
    // The callback refers to the local warnings list, so it has to go before that list is
    // destroyed.
    engine::Debug::logMessageReceived().Remove(sub);
}

// The static queries must cope with having no manager, even with a negative stored index: pointers
// come back null, the car list empty and the offer false.
TEST(LevelManagerAlone, ReadsWithoutAManagerOrLevels) {
    engine::Runtime rt;
    Settings::SetInt("level", -3);
    EXPECT_EQ(LevelManager::currentLevel(), nullptr);
    EXPECT_EQ(LevelManager::nextLevel(), nullptr);
    EXPECT_TRUE(LevelManager::unlockedCars().empty());
    EXPECT_FALSE(LevelManager::ShowNewLevelUnlock(1e9));
    GameObject::Create("Empty")->AddComponent<LevelManager>();
    GameEvents::EnterReset(false);  // no levels: nothing to show, still counts the play
    rt.Frame();
    EXPECT_EQ(LevelManager::currentPlayNumber(), 1);
}

}  // namespace
