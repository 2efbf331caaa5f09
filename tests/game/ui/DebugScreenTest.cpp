// The developer's panel: scenery and traffic switches, and the wipe of all progress.

#include "engine/storage/Settings.h"
#include "game/economy/UpgradeManager.h"
#include "game/ui/UIDebugScreen.h"
#include "game/vehicles/TrafficManager.h"
#include "tests/game/ui/ScreensFixture.h"

namespace {


class DebugScreenTest : public ScreensFixture {
protected:
    UIDebugScreen* screen = nullptr;
    TrafficManager* traffic = nullptr;
    engine::GameObject* trees = nullptr;
    engine::GameObject* houses = nullptr;

    void SetUp() override {
        ScreensFixture::SetUp();
        traffic = engine::GameObject::Create("Traffic")->AddComponent<TrafficManager>();
        trees = engine::GameObject::Create("Trees");
        houses = engine::GameObject::Create("Houses");
        screen = MakeScreen<UIDebugScreen>("DebugScreen");
        screen->trafficManager = traffic;
        screen->worldObjects = {trees, houses};
        screen->worldStatus = MakeText("WorldStatus", PanelOf(screen));
        screen->trafficStatus = MakeText("TrafficStatus", PanelOf(screen));
        screen->worldButton = MakeButton("WorldButton", PanelOf(screen));
        screen->trafficButton = MakeButton("TrafficButton", PanelOf(screen));
        screen->resetButton = MakeButton("ResetButton", PanelOf(screen));
        screen->adsStatus = MakeText("AdsStatus", PanelOf(screen));
        screen->gameObject()->SetActive(true);
        screen->Show();
    }
};

TEST_F(DebugScreenTest, TogglesFlipTheSceneryAndTheTraffic) {
    screen->worldButton->Press();
    EXPECT_FALSE(trees->activeSelf());
    EXPECT_FALSE(houses->activeSelf());
    EXPECT_EQ(screen->worldStatus->text, "World: OFF");
    screen->worldButton->Press();
    EXPECT_TRUE(trees->activeSelf());
    EXPECT_EQ(screen->worldStatus->text, "World: ON");

    traffic->SetTrafficMultiplier(0.4f);
    screen->trafficButton->Press();  // was off: full traffic
    EXPECT_EQ(traffic->trafficMultiplier(), 1.f);
    EXPECT_EQ(screen->trafficStatus->text, "Traffic: MAX");
    screen->trafficButton->Press();
    EXPECT_EQ(traffic->trafficMultiplier(), 0.f);
    EXPECT_EQ(screen->trafficStatus->text, "Traffic: MIN");
}

TEST_F(DebugScreenTest, EachShowNamesTheAdProviderOrSaysAdsHaveNotStarted) {
    // No SDK facade in this fixture: ads never started.
    EXPECT_EQ(screen->adsStatus->text, "Ads: not started");
    screen->adsStatus->SetText("stale");
    screen->HideInstant();
    screen->Show();
    EXPECT_EQ(screen->adsStatus->text, UIDebugScreen::AdsStatusText());
    EXPECT_EQ(screen->adsStatus->text, "Ads: not started");
}

TEST_F(DebugScreenTest, ResetWipesMoneyUpgradesAndEveryStoredSetting) {
    engine::GameObject* shop = engine::GameObject::Create("Upgrades");
    shop->SetActive(false);
    auto* manager = shop->AddComponent<UpgradeManager>();
    engine::GameObject* bombObject = engine::GameObject::Create("Bomb", shop->transform());
    auto* bomb = bombObject->AddComponent<Upgrade>();
    bomb->id = "bomb";
    manager->upgrades.emplace_back(bomb);
    shop->SetActive(true);
    bomb->AddProgress(3);
    Currencies::money().Set(5000);
    engine::Settings::SetInt("RatedApp", 1);
    engine::Settings::SetString("consent_status_Analytics", "Granted");
    GameEvents::EnterReset(true);
    const int resetsBefore = Resets();

    screen->resetButton->Press();
    EXPECT_EQ(Currencies::money().amount(), 0);
    EXPECT_EQ(bomb->level, 0);
    EXPECT_FALSE(engine::Settings::HasKey("RatedApp"));
    EXPECT_FALSE(engine::Settings::HasKey("consent_status_Analytics"));
    EXPECT_FALSE(engine::Settings::HasKey("upgrade.bomb.level"));
    EXPECT_EQ(Resets(), resetsBefore);  // already in the menu: the plain reset does nothing
    GameEvents::EnterGameplay();
    screen->resetButton->Press();
    EXPECT_EQ(Resets(), resetsBefore + 1);
}

}  // namespace
