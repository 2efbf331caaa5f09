/*
 * Pins down the rules of the upgrade component and its manager: the price curve, the effect text,
 * the stored level, paying with money, the rewarded offer and lookup by id. Tests make their
 * upgrades through one fixture helper, which can seed a stored level before the component wakes,
 * and then change its public fields directly. A level lives twice, in the component and in
 * Settings under a key built from the id, so several tests compare the two. The money balance is
 * shared through Currencies and is set just before it matters.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/storage/Settings.h"
#include "game/core/Currencies.h"
#include "game/core/GameEvents.h"
#include "game/economy/UpgradeManager.h"

namespace {

using engine::GameObject;
using engine::Settings;

class UpgradeTest : public ::testing::Test {
protected:
    engine::Runtime rt;
    // A stored level of 0 or more is written to Settings first, so the upgrade wakes with it. The
    // default -1 writes nothing and leaves whatever Settings holds for that id.
    Upgrade* Make(const std::string& id, int stored = -1) {
        if (stored >= 0) Settings::SetInt("upgrade." + id + ".level", stored);
        auto* go = GameObject::Create(id);
        // The stored level is found through the id, so the object has to stay asleep until the id
        // is set. Waking earlier would look under the wrong key.
        go->SetActive(false);
        auto* u = go->AddComponent<Upgrade>();
        u->id = id;  // designer data is in place before the object wakes
        go->SetActive(true);
        return u;
    }
};

// The rows fit baseCost * baseExpo^level + linearIncrease * level. For example, 250 * 2^2 + 10 * 2
// = 1020, and at level 0 just the base cost is left, whatever the other two are.
TEST_F(UpgradeTest, CostTable) {
    Upgrade* u = Make("traffic");
    struct Case {
        int level;
        int baseCost;
        float baseExpo, linear;
        double cost;
    };
    const Case cases[] = {
        {0, 100, 1.5f, 0, 100},
        {1, 100, 1.5f, 0, 150},
        {2, 100, 1.5f, 0, 225},
        {3, 100, 1.5f, 0, 337.5},
        {4, 100, 1.5f, 0, 506.25},
        {2, 250, 2.f, 10, 1020},
        {5, 100, 1.f, 50, 350},
        {0, 7, 3.f, 99, 7},
        // In 32-bit floats: 1948.7174..., where doubles would give 1948.7171
        {7, 1000, 1.1f, 0, 1948.7174072265625},
    };
    for (const auto& c : cases) {
        u->level = c.level;
        u->baseCost = c.baseCost;
        u->baseExpo = c.baseExpo;
        u->linearIncrease = c.linear;
        // Compared exactly, without a tolerance, because the last row differs from double
        // arithmetic only in the fourth decimal.
        EXPECT_EQ(u->GetCost(), c.cost) << c.level << " " << c.baseCost;
    }
}

// The effect is baseAffect + affectMultiplier * (level + levelBoost), here 1.5 + 10 * 2 = 21.5.
// With the default multiplier of 100, level 3 reads 300. The text is empty at level 0 without a
// boost, but a boost alone is enough to fill it.
TEST_F(UpgradeTest, AffectStrings) {
    Upgrade* u = Make("money");
    EXPECT_EQ(u->GetAffectString(), "");  // level 0
    u->level = 3;
    EXPECT_EQ(u->GetAffectString(), "+300%");
    u->level = 1;
    u->affectMultiplier = 0.5f;
    EXPECT_EQ(u->GetAffectString(), "+0.5%");
    u->level = 0;
    u->levelBoost = 2;  // the boost counts for the effect
    u->affectMultiplier = 10;
    u->baseAffect = 1.5f;
    u->affectPrefix = "x";
    u->affectSuffix = "";
    EXPECT_EQ(u->GetAffect(), 21.5f);
    EXPECT_EQ(u->GetAffectString(), "x21.5");
    // Counting the boost of 2 would give 100 * 1.5^2 = 225 instead.
    EXPECT_EQ(u->GetCost(), 100.0);  // but not for the price
}

TEST_F(UpgradeTest, AddProgressRespectsTheMaximumAndStores) {
    Upgrade* u = Make("bomb", 4);
    EXPECT_EQ(u->level, 4);
    u->maxLevel = 5;
    int bought = 0;
    u->onBuyUpgrade.Add([&] { ++bought; });
    EXPECT_TRUE(u->AddProgress(1));
    EXPECT_EQ(Settings::GetInt("upgrade.bomb.level"), 5);
    EXPECT_FALSE(u->AddProgress(1));  // at the maximum: nothing changes, nothing raised
    EXPECT_EQ(u->level, 5);
    EXPECT_EQ(bought, 1);
    // A maximum of -1 means no limit, so 5 + 100 gives 105.
    u->maxLevel = -1;
    EXPECT_TRUE(u->AddProgress(100));
    EXPECT_EQ(u->level, 105);
    u->ResetUpgrade();
    EXPECT_EQ(u->level, 0);
    // The fallback of -1 tells a stored 0 from a missing key: the reset writes the level, it does
    // not erase it.
    EXPECT_EQ(Settings::GetInt("upgrade.bomb.level", -1), 0);
    // Raised by the step to 5, the jump to 105 and the reset, but not by the refused step.
    EXPECT_EQ(bought, 3);
}

TEST_F(UpgradeTest, ResetRereadsTheStoredLevel) {
    Upgrade* u = Make("car", 2);
    u->level = 9;  // only in memory
    // A level assigned straight to the field is lost here, since nothing stored it; AddProgress is
    // the path that writes Settings.
    GameEvents::EnterReset(false);
    EXPECT_EQ(u->level, 2);
}

TEST_F(UpgradeTest, PurchaseRoundsThePriceAndRaisesTheLevelFirst) {
    Upgrade* u = Make("money", 3);  // price 337.5
    Currencies::money().Set(337);
    EXPECT_FALSE(u->BuyWithMoney());  // affordability asks for 338
    EXPECT_EQ(u->level, 3);
    Currencies::money().Set(338);
    double balanceSeen = -1;
    int levelSeen = -1;
    // Listeners run between the two halves of a purchase: the level is already 4 while the balance
    // is still the full 338.
    u->onBuyUpgrade.Add([&] {
        balanceSeen = Currencies::money().amount();
        levelSeen = u->level;
    });
    EXPECT_TRUE(u->BuyWithMoney());
    EXPECT_EQ(levelSeen, 4);
    EXPECT_EQ(balanceSeen, 338);
    EXPECT_EQ(Currencies::money().amount(), 1);  // paying 337.5 takes 337

    u->maxLevel = 4;
    // Far more than any price here, so the refusal can come only from the maximum.
    Currencies::money().Set(1e6);
    EXPECT_FALSE(u->BuyWithMoney());  // at the maximum: no money taken
    EXPECT_EQ(Currencies::money().amount(), 1e6);
}

TEST_F(UpgradeTest, RewardedOfferRules) {
    Upgrade* u = Make("traffic");
    using RV = Upgrade::RVBehaviour;
    struct Case {
        RV behaviour;
        int level, minLevel, frequency;
        double money;
        bool offeredNow, expected;
    };
    // Default prices apply, so level 2 costs 100 * 1.5^2 = 225: a balance of 225 withdraws the
    // offer and 224 brings it up.
    const Case cases[] = {
        {RV::RV_WHEN_UNAFFORDABLE, 1, 1, 5, 0, false, true},
        {RV::RV_WHEN_UNAFFORDABLE, 0, 1, 5, 0, true, false},    // below the minimum level
        {RV::RV_WHEN_UNAFFORDABLE, 2, 1, 5, 225, true, false},  // affordable: withdrawn
        {RV::RV_WHEN_UNAFFORDABLE, 2, 1, 5, 224, false, true},
        {RV::RV_EVERY_X_LEVELS, 4, 1, 5, 0, false, true},  // (4 + 1) % 5 == 0
        {RV::RV_EVERY_X_LEVELS, 5, 1, 5, 0, true, false},
        {RV::RV_EVERY_X_LEVELS, 9, 1, 5, 1e9, false, true},  // money does not matter
        {RV::RV_EVERY_X_LEVELS, 3, 1, -1, 0, false, true},   // -1: every level
        {RV::RV_EVERY_X_LEVELS, 4, 1, 0, 0, true, false},    // 0: none
        {RV::RV_EVERY_X_LEVELS, 4, 5, 5, 0, false, false},   // below the minimum level
        {RV::NO_RV, 3, 1, 5, 0, false, false},               // left as it is
        {RV::NO_RV, 3, 1, 5, 0, true, true},
    };
    for (const auto& c : cases) {
        u->rvBehaviour = c.behaviour;
        u->level = c.level;
        u->rvMinLevel = c.minLevel;
        u->rvFrequency = c.frequency;
        Currencies::money().Set(c.money, true);
        // The current offer state goes in and the new one comes out. Only NO_RV hands the input
        // back, which is why it is tried with both values.
        EXPECT_EQ(u->RewardedOffer(c.offeredNow), c.expected)
            << static_cast<int>(c.behaviour) << " level " << c.level << " money " << c.money;
    }
}

TEST_F(UpgradeTest, ManagerFindsByIdAndRefreshesAll) {
    auto* root = GameObject::Create("Upgrades");
    auto* manager = root->AddComponent<UpgradeManager>();
    EXPECT_EQ(UpgradeManager::instance, manager);
    EXPECT_EQ(UpgradeManager::Get("bomb"), nullptr);
    Upgrade* bomb = Make("bomb", 1);
    Upgrade* money = Make("money");
    Upgrade* second = Make("bomb");
    // Parented in this order so that bomb comes before second, which the duplicate id lookup below
    // relies on.
    for (Upgrade* u : {bomb, money, second}) u->transform()->SetParent(root->transform());
    manager->CollectUpgrades();
    ASSERT_EQ(manager->upgrades.size(), 3u);
    EXPECT_EQ(UpgradeManager::Get("bomb"), bomb);  // the first with that id
    EXPECT_EQ(UpgradeManager::Get("money"), money);
    EXPECT_EQ(UpgradeManager::Get("car"), nullptr);
    // Written behind the component's back, so the level can become 6 only if Refresh reads
    // Settings again.
    Settings::SetInt("upgrade.money.level", 6);
    UpgradeManager::Refresh();
    EXPECT_EQ(money->level, 6);
}

}  // namespace
