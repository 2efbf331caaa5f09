// The shop and garage screens over the real placement controllers and facade (a provider whose
// readiness the test sets stands in for the ad network): the upgrade button's purchase rules
// (cannot afford, at the maximum, the video offer and its outcomes), the vehicle-unlock screen's
// claim by video and in review mode, the garage's list and unlock button, and the map screen.

#include "tests/sdk/controllers/ControllersFixture.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/core/Currencies.h"
#include "tests/game/ui/ScreenLayer.h"
#include "game/core/GameEvents.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"
#include "game/economy/GarageManager.h"
#include "game/economy/Upgrade.h"
#include "game/economy/VehicleUnlock.h"
#include "game/ui/UILevelShopItem.h"
#include "game/ui/UILevelShopScreen.h"
#include "game/ui/UINewMapOffer.h"
#include "game/ui/UIParticleBurst.h"
#include "game/ui/UIRecolorableUpgrade.h"
#include "game/ui/UIStyle.h"
#include "game/ui/UIUpgrade.h"
#include "game/ui/UIVehicleShopItem.h"
#include "game/ui/UIVehicleShopScreen.h"
#include "game/ui/UIVehicleUnlockScreen.h"

namespace {

using engine::GameObject;
using Type = VehicleUnlock::VehicleType;

// A screen's show (0.2 s) and hide (0.1 s) of its panel.
std::shared_ptr<const engine::AnimatorController> ScreenController() {
    // A static local, so the controller is built on the first call and every later screen gets the
    // same one. The layer name "Panel" is also the name MakeScreen gives the child it creates;
    // keep the two in step.
    static auto controller = ScreenLayerController("Panel", 0.2, 0.1, "shop_test");
    return controller;
}

// The text stays unset: the component that the label is handed to writes it, and that is what the
// tests read back.
engine::Text* Label(const char* name, engine::Transform* parent) {
    auto* go = GameObject::Create(name, parent);
    go->AddComponent<engine::RectTransform>();
    return go->AddComponent<engine::Text>();
}

engine::Button* MakeButton(const char* name, engine::Transform* parent) {
    auto* go = GameObject::Create(name, parent);
    go->AddComponent<engine::RectTransform>();
    go->AddComponent<engine::Image>();
    return go->AddComponent<engine::Button>();
}

// Each test calls StartGame first and then just the Make helpers it needs. The pointers below are
// null until their helper has run, and a second call overwrites them, so they point at the newest
// objects.
class ShopTest : public ControllersFixture {
protected:
    // The balance is put to 0 after the start, so that each test sets its own money from a known
    // amount. Tests that walk a table call this once per row for a fresh game.
    void StartGame() {
        Start();
        Run(0.2);
        Currencies::money().Set(0);
    }

    // --- an upgrade and its button, as the main screen holds them ---
    Upgrade* upgrade = nullptr;
    UIUpgrade* button = nullptr;
    UIRecolorableUpgrade* face = nullptr;

    // Builds the button first and the upgrade second, because the upgrade needs the button for its
    // uiElement. The stored level is written before the upgrade exists, under a key that contains
    // the id set below; with storedLevel 2 the button comes up reading "+200%".
    void MakeUpgrade(int maxLevel, Upgrade::RVBehaviour rv, int storedLevel = 0) {
        engine::Settings::SetInt("upgrade.bomb.level", storedLevel);
        auto* root = GameObject::Create("BombButton");
        // Kept inactive while its parts are added and wired, so that the components wake with all
        // their fields in place.
        root->SetActive(false);
        root->AddComponent<engine::RectTransform>();
        face = root->AddComponent<UIRecolorableUpgrade>();
        root->AddComponent<engine::Image>();
        button = root->AddComponent<UIUpgrade>();
        // The clickable button, the image and the recolouring component share this one object, so
        // greying the face changes the very button that is pressed.
        button->buyButton = root->AddComponent<engine::Button>();
        button->upgradeName = Label("Name", root->transform());
        button->level = Label("Level", root->transform());
        auto* buy = GameObject::Create("BuyObject", root->transform());
        button->BuyObject = buy;
        button->price = Label("Price", buy->transform());
        button->RVObject = GameObject::Create("RVObject", root->transform());
        auto* particles = GameObject::Create("Particles", root->transform());
        particles->AddComponent<engine::RectTransform>();
        button->particle = particles->AddComponent<UIParticleBurst>();
        root->SetActive(true);

        auto* go = GameObject::Create("bomb");
        // The same order as for the button: id, cap, video rule and uiElement have to be set
        // before the upgrade wakes.
        go->SetActive(false);
        upgrade = go->AddComponent<Upgrade>();
        upgrade->id = "bomb";
        upgrade->displayName = "Bomb";
        upgrade->color = UIStyle::kOrange;
        upgrade->maxLevel = maxLevel;
        upgrade->rvBehaviour = rv;
        upgrade->uiElement = button;
        go->SetActive(true);
        // The tests read the button without running a frame first, so it is drawn here explicitly.
        upgrade->Refresh();
    }
    // Searches the trace from its newest line backwards and stops at the first "shop" line. If the
    // key holds no string there, the result is empty; older shop lines are not tried. Call it
    // right after the action whose outcome is wanted.
    std::string Shop(const std::string& key) const {
        for (auto it = engine::Trace::captured().rbegin(); it != engine::Trace::captured().rend(); ++it)
            if ((*it)["type"] == "shop") return (*it)[key].is_string() ? (*it)[key].get<std::string>() : "";
        return "";
    }

    // --- the garage and its screens ---
    GarageManager* garage = nullptr;
    // In the order of the specs given to MakeGarage, so vehicles[1] is the second pair.
    std::vector<VehicleUnlock*> vehicles;

    // Each pair is a vehicle type and the number of progress steps that fill it. The first pair
    // becomes the vehicle unlocked by default: with {BASE, 0}, {SPORT, 2}, {BUS, 3} the player
    // starts with BASE, and SPORT needs two steps.
    void MakeGarage(std::vector<std::pair<Type, int>> specs) {
        auto* go = GameObject::Create("Garage");
        // The garage is activated only once all its vehicles are below it, so that it never wakes
        // with a partial list.
        go->SetActive(false);
        garage = go->AddComponent<GarageManager>();
        vehicles.clear();
        bool first = true;
        for (auto [type, steps] : specs) {
            auto* v = GameObject::Create(VehicleUnlock::VehicleTypeName(type), go->transform());
            auto* unlock = v->AddComponent<VehicleUnlock>();
            unlock->vehicleType = type;
            unlock->defaultUnlock = first;
            unlock->levelsToUnlock = steps;
            vehicles.push_back(unlock);
            first = false;
        }
        go->SetActive(true);
    }
    // Returns the screen still inactive: the caller fills the remaining fields, adds its widgets
    // under the panel returned through panelOut, and then activates the object. The animator is
    // always present, so closing a screen takes frames; tests run some time before they expect
    // isVisible to be false.
    template <class S>
    S* MakeScreen(const char* name, engine::Transform** panelOut) {
        auto* root = GameObject::Create(name);
        root->SetActive(false);
        root->AddComponent<engine::RectTransform>();
        auto* panel = GameObject::Create("Panel", root->transform());
        panel->AddComponent<engine::RectTransform>();
        root->AddComponent<engine::Animator>()->SetController(ScreenController());
        S* screen = root->AddComponent<S>();
        screen->panel = panel;
        *panelOut = panel->transform();
        return screen;
    }

    UIVehicleUnlockScreen* unlockScreen = nullptr;
    // Four buttons for three situations: Continue while the vehicle is still filling, Claim with
    // Lose when a video can earn it, and ClaimNoAd in review mode. The tests check which of them
    // are shown.
    void MakeUnlockScreen() {
        engine::Transform* panel = nullptr;
        unlockScreen = MakeScreen<UIVehicleUnlockScreen>("VehicleUnlockScreen", &panel);
        unlockScreen->progressLabel = Label("Progress", panel);
        unlockScreen->unlockNumberLabel = Label("Number", panel);
        auto* mask = GameObject::Create("Mask", panel);
        mask->AddComponent<engine::RectTransform>();
        unlockScreen->vehicleUnlockMask = mask->AddComponent<engine::Image>();
        unlockScreen->claimVehicleButton = MakeButton("Claim", panel);
        unlockScreen->claimVehicleButtonNoAd = MakeButton("ClaimNoAd", panel);
        unlockScreen->loseVehicleButton = MakeButton("Lose", panel);
        unlockScreen->progressButton = MakeButton("Continue", panel);
        unlockScreen->gameObject()->SetActive(true);
    }
    static bool Shown(const engine::Ref<engine::Button>& b) { return b->gameObject()->activeSelf(); }

    UIVehicleShopScreen* garageScreen = nullptr;
    // Builds one entry as the template for the list. The screen makes its own entry for each
    // vehicle, so three vehicles give three items and the template is not among them.
    void MakeGarageScreen() {
        engine::Transform* panel = nullptr;
        garageScreen = MakeScreen<UIVehicleShopScreen>("VehicleShopScreen", &panel);
        auto* content = GameObject::Create("Content", panel);
        garageScreen->scrollContent = content->AddComponent<engine::RectTransform>();
        auto* entry = GameObject::Create("Entry", content->transform());
        entry->AddComponent<engine::RectTransform>();
        entry->AddComponent<engine::Image>();
        entry->AddComponent<engine::Button>();
        auto* item = entry->AddComponent<UIVehicleShopItem>();
        auto* border = GameObject::Create("Border", entry->transform());
        border->AddComponent<engine::RectTransform>();
        item->border = border->AddComponent<engine::Image>();
        auto* icon = GameObject::Create("Icon", entry->transform());
        icon->AddComponent<engine::RectTransform>();
        item->icon = icon->AddComponent<engine::Image>();
        item->unlockButton = MakeButton("Unlock", entry->transform());
        garageScreen->listItem = item;
        garageScreen->gameObject()->SetActive(true);
    }
};

// --- the upgrade button ---

TEST_F(ShopTest, AnUpgradeThatCannotBeAffordedIsGreyedAndAPressTakesNothing) {
    StartGame();
    MakeUpgrade(10, Upgrade::RVBehaviour::NO_RV);
    // One short of the first price of 100, to test the limit itself; the exact amount follows
    // further down.
    Currencies::money().Set(99);
    EXPECT_EQ(button->price->text, "$100");
    EXPECT_EQ(button->upgradeName->text, "Bomb");
    EXPECT_TRUE(face->savedColor);
    const engine::Color grey = UIRecolorableUpgrade::Grey(UIStyle::kOrange);
    EXPECT_FLOAT_EQ(face->image->color.r, grey.r);
    button->buyButton->Press();
    EXPECT_EQ(upgrade->level, 0);
    EXPECT_EQ(Currencies::money().amount(), 99);
    // A refused press still leaves a trace line, although level and money stay as they were.
    EXPECT_EQ(Shop("result"), "refused");

    Currencies::money().Set(100);  // the button redraws on every balance change
    EXPECT_FLOAT_EQ(face->image->color.r, UIStyle::kOrange.r);
    button->buyButton->Press();
    EXPECT_EQ(upgrade->level, 1);
    EXPECT_EQ(Currencies::money().amount(), 0);
    EXPECT_EQ(button->lastUpgradePrice, 100);
    // The price grows by half with each level: 100 at level 0, 150 at level 1.
    EXPECT_EQ(button->price->text, "$150");
    EXPECT_EQ(button->level->text, "+100%");
    // The new level is stored by the purchase itself, without a separate save.
    EXPECT_EQ(engine::Settings::GetInt("upgrade.bomb.level"), 1);
    EXPECT_TRUE(button->particle->isPlaying());
}

TEST_F(ShopTest, AtTheMaximumTheButtonReadsMaxAndIgnoresPresses) {
    StartGame();
    provider.videoReady = true;
    // The stored level equals maxLevel, so the upgrade is at its cap from the start.
    MakeUpgrade(3, Upgrade::RVBehaviour::RV_EVERY_X_LEVELS, 3);
    upgrade->rvFrequency = -1;  // a video at every level...
    // rvFrequency was changed after MakeUpgrade had drawn the button, so it has to be drawn again.
    upgrade->Refresh();
    // More than enough money, so that only the cap can be what stops the press.
    Currencies::money().Set(1e6);
    EXPECT_EQ(button->price->text, "MAX");
    EXPECT_FALSE(button->videoOffered());  // ...but none at the maximum
    button->buyButton->Press();
    EXPECT_EQ(upgrade->level, 3);
    EXPECT_EQ(Currencies::money().amount(), 1e6);
    EXPECT_TRUE(provider.calls.empty());
}

TEST_F(ShopTest, TheVideoOfferBuysALevelOnlyForAVideoWatchedToTheEnd) {
    struct Row {
        const char* name;
        bool review;
        bool videoReady;
        // The event the test raises in place of the ad provider. It is null in the rows without an
        // offer, where the check on `offered` below keeps it from being used.
        engine::Event<>* outcome;
        bool offered;
        int level;
    };
    // Every row starts at level 1 with too little money, so level 2 can come only from the video.
    // In the last two rows no offer is made, for want of a video or because of review mode, and
    // the press is an ordinary purchase that fails.
    const Row rows[] = {
        {"watched", false, true, &Kavlo::VideoSuccessEvent, true, 2},
        {"closed early", false, true, &Kavlo::VideoCancelEvent, true, 1},
        {"failed", false, true, &Kavlo::VideoFailEvent, true, 1},
        {"no video", false, false, nullptr, false, 1},
        {"review mode", true, true, nullptr, false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartGame();
        SharedController::reviewMode = row.review;
        provider.videoReady = row.videoReady;
        MakeUpgrade(10, Upgrade::RVBehaviour::RV_WHEN_UNAFFORDABLE, 1);
        Currencies::money().Set(20);  // 150 is out of reach
        EXPECT_EQ(button->videoOffered(), row.offered);
        EXPECT_EQ(button->RVObject->activeSelf(), row.offered);
        EXPECT_EQ(button->BuyObject->activeSelf(), !row.offered);
        EXPECT_EQ(button->price->gameObject()->activeSelf(), !row.offered);
        // Offered, the button shows as available although the money is short.
        EXPECT_FLOAT_EQ(face->image->color.r,
                        row.offered ? UIStyle::kOrange.r : UIRecolorableUpgrade::Grey(UIStyle::kOrange).r);
        button->buyButton->Press();
        if (row.offered) {
            // Compares the whole list, so the press must have asked for exactly one video, and no
            // calls may be left over from the row before.
            EXPECT_EQ(provider.calls, std::vector<std::string>{"video:RV_MENU_UPGRADE_"});
            row.outcome->Invoke();
        }
        EXPECT_EQ(upgrade->level, row.level);
        // Holds in every row: a level earned by video costs no money, and a failed attempt takes
        // none.
        EXPECT_EQ(Currencies::money().amount(), 20);
        if (row.level == 2) {
            // The recorded price is 0 for a level earned by video, against 100 for the first
            // bought level in the test above.
            EXPECT_EQ(button->lastUpgradePrice, 0);
        }
    }
}

TEST_F(ShopTest, AResetRedrawsTheButtonFromTheStoredLevel) {
    StartGame();
    MakeUpgrade(10, Upgrade::RVBehaviour::NO_RV, 2);
    EXPECT_EQ(button->level->text, "+200%");
    // Changes the stored value without telling the upgrade, so the button can show level 4 only if
    // the reset reads the settings again.
    engine::Settings::SetInt("upgrade.bomb.level", 4);
    GameEvents::EnterReset(true);
    EXPECT_EQ(button->level->text, "+400%");
    // 100 * 1.5^4 = 506.25, shown without the fraction.
    EXPECT_EQ(button->price->text, "$506");
}

// --- the vehicle-unlock screen ---

TEST_F(ShopTest, TheUnlockScreenCountsProgressThenOffersTheClaimByVideo) {
    StartGame();
    MakeGarage({{Type::BASE, 0}, {Type::SPORT, 2}, {Type::BUS, 3}});
    MakeUnlockScreen();
    provider.videoReady = false;

    GameEvents::state = GameEvents::State::COMPLETE;  // the screen follows the complete screen
    unlockScreen->Show();
    // SPORT is the second of the three vehicles. Showing the screen counts one step by itself, so
    // SPORT stands at 1 of 2, the 50% checked below.
    EXPECT_EQ(unlockScreen->unlockNumberLabel->text, "Vehicle 2 / 3");
    EXPECT_TRUE(Shown(unlockScreen->progressButton));
    EXPECT_FALSE(Shown(unlockScreen->claimVehicleButton));
    // Long enough for the label and the mask to arrive at their final values.
    Run(1.6);
    EXPECT_EQ(unlockScreen->progressLabel->text, "Progress 50%");
    EXPECT_FLOAT_EQ(unlockScreen->vehicleUnlockMask->fillAmount, 0.5f);
    int resets = 0;
    GameEvents::onReset.Add([&] { ++resets; });
    unlockScreen->progressButton->Press();
    Run(0.5);
    EXPECT_FALSE(unlockScreen->isVisible());
    // With no map offer in the scene, leaving the screen leads straight to the reset.
    EXPECT_EQ(resets, 1);

    // Set again so that the second show also starts from the complete state, whatever the reset
    // left behind.
    GameEvents::state = GameEvents::State::COMPLETE;
    unlockScreen->Show();  // the second step fills it
    EXPECT_FALSE(Shown(unlockScreen->progressButton));
    EXPECT_TRUE(Shown(unlockScreen->claimVehicleButton));
    EXPECT_TRUE(Shown(unlockScreen->loseVehicleButton));
    EXPECT_FALSE(Shown(unlockScreen->claimVehicleButtonNoAd));
    Run(0.3);
    EXPECT_FALSE(unlockScreen->claimVehicleButton->interactable);  // no video yet
    provider.videoReady = true;
    // The test flips only the provider's flag and raises no event, so the screen has to notice by
    // itself, while it is open, that a video has become ready.
    Run(0.6);
    EXPECT_TRUE(unlockScreen->claimVehicleButton->interactable);

    unlockScreen->claimVehicleButton->Press();
    EXPECT_EQ(provider.calls, std::vector<std::string>{"video:RV_CLAIMCART"});
    Kavlo::VideoSuccessEvent.Invoke();
    Run(0.5);
    EXPECT_TRUE(vehicles[1]->isOwned());
    EXPECT_TRUE(vehicles[1]->isActive());
    EXPECT_EQ(garage->activeVehicle.get(), vehicles[1]);
    EXPECT_EQ(resets, 2);
    // Once SPORT is owned, the next progress goes to BUS.
    EXPECT_EQ(garage->NextUnlock(), vehicles[2]);
}

TEST_F(ShopTest, AClaimWithoutTheWholeVideoLetsTheVehicleWaitInTheGarage) {
    StartGame();
    // SPORT needs a single step, so the first show already fills it and offers the claim.
    MakeGarage({{Type::BASE, 0}, {Type::SPORT, 1}, {Type::BUS, 3}});
    MakeUnlockScreen();
    provider.videoReady = true;
    unlockScreen->Show();
    Run(0.2);
    unlockScreen->claimVehicleButton->Press();
    Kavlo::VideoCancelEvent.Invoke();
    unlockScreen->loseVehicleButton->Press();  // a second decision does nothing more
    Run(0.5);
    EXPECT_FALSE(vehicles[1]->isOwned());
    EXPECT_TRUE(vehicles[1]->isAvailableToUnlock());
    // A vehicle that waits in the garage no longer collects progress: the next one to fill is BUS,
    // although SPORT is not owned.
    EXPECT_EQ(garage->NextUnlock(), vehicles[2]);
    EXPECT_EQ(Shop("result"), "declined");
}

TEST_F(ShopTest, InReviewModeTheFullVehicleIsClaimedWithoutAVideo) {
    StartGame();
    SharedController::reviewMode = true;
    MakeGarage({{Type::BASE, 0}, {Type::SPORT, 1}});
    MakeUnlockScreen();
    unlockScreen->Show();
    EXPECT_TRUE(Shown(unlockScreen->claimVehicleButtonNoAd));
    EXPECT_FALSE(Shown(unlockScreen->claimVehicleButton));
    EXPECT_FALSE(Shown(unlockScreen->loseVehicleButton));
    unlockScreen->claimVehicleButtonNoAd->Press();
    // These checks follow the press without a frame in between, so the claim takes effect at once
    // and does not wait for the hide animation.
    EXPECT_TRUE(provider.calls.empty());
    EXPECT_TRUE(vehicles[1]->isOwned());
    EXPECT_TRUE(vehicles[1]->isActive());
}

TEST_F(ShopTest, AfterTheUnlockScreenTheNewMapOfferComesWhenItIsDue) {
    for (const bool due : {false, true}) {
        SCOPED_TRACE(due ? "offer due" : "no offer");
        StartGame();
        auto* levels = GameObject::Create("Levels");
        levels->SetActive(false);
        levels->AddComponent<LevelManager>();
        for (int i = 0; i < 2; ++i) {
            auto* level = GameObject::Create(i == 0 ? "Downtown" : "Harbour", levels->transform())
                              ->AddComponent<Level>();
            level->number = i;
            level->isUnlocked = i == 0;
            // The damage total is 0 here: a target of 0 is already met and makes Harbour due,
            // while 1e9 stays out of reach.
            level->damageToCause = due ? 0 : 1e9f;  // nothing wrecked in this test
            level->world = GameObject::Create("World", level->transform());
        }
        levels->SetActive(true);
        engine::Transform* panel = nullptr;
        auto* offer = MakeScreen<UINewMapOffer>("NewMapOffer", &panel);
        // The unlock screen is given no reference to this offer and has to reach it on its own.
        offer->gameObject()->SetActive(true);
        // Three steps, so that the first show leaves SPORT unfilled and Continue is the button to
        // press.
        MakeGarage({{Type::BASE, 0}, {Type::SPORT, 3}});
        MakeUnlockScreen();
        GameEvents::state = GameEvents::State::COMPLETE;
        int resets = 0;
        GameEvents::onReset.Add([&] { ++resets; });
        unlockScreen->Show();
        unlockScreen->progressButton->Press();
        Run(0.5);
        EXPECT_FALSE(unlockScreen->isVisible());
        EXPECT_EQ(offer->isVisible(), due);
        // When the offer comes up, the reset is held back, as the player still has to answer it.
        // Without an offer the unlock screen causes the reset itself.
        EXPECT_EQ(resets, due ? 0 : 1);
    }
}

// --- the garage ---

TEST_F(ShopTest, TheGarageListsEveryVehicleAndUnlocksAWaitingOneByVideo) {
    StartGame();
    MakeGarage({{Type::BASE, 0}, {Type::SPORT, 1}, {Type::BUS, 3}});
    // One step is all SPORT needs, so it is full; declining it then makes it wait instead of
    // becoming owned.
    vehicles[1]->SetUnlockProgress(1);
    garage->DeclineVehicle(vehicles[1]);  // waits in the garage
    MakeGarageScreen();
    provider.videoReady = false;
    garageScreen->Show();
    Run(0.1);
    ASSERT_EQ(garageScreen->items.size(), 3u);
    // Looks the entry up anew on each call, because every Show rebuilds the list and a pointer
    // kept from before would refer to an old entry.
    auto item = [&](int i) { return garageScreen->items[static_cast<std::size_t>(i)].get(); };
    EXPECT_EQ(item(0)->border->color, UIStyle::kGreen);               // owned and active
    EXPECT_EQ(item(1)->icon->color, engine::Color::black());          // a silhouette
    EXPECT_FALSE(item(1)->unlockButton->gameObject()->activeSelf());  // no video to offer
    EXPECT_FALSE(item(2)->unlockButton->gameObject()->activeSelf());  // locked, not waiting

    provider.videoReady = true;
    garageScreen->Show();  // rebuilt
    Run(0.1);
    ASSERT_EQ(garageScreen->items.size(), 3u);
    EXPECT_TRUE(item(1)->unlockButton->gameObject()->activeSelf());
    EXPECT_FALSE(item(2)->unlockButton->gameObject()->activeSelf());
    item(1)->unlockButton->Press();
    EXPECT_TRUE(item(1)->unlockButton->gameObject()->activeSelf());  // visible, but disabled
    // While the video runs the button takes no second press; the cancel below enables it again for
    // another try.
    EXPECT_FALSE(item(1)->unlockButton->interactable);
    Kavlo::VideoCancelEvent.Invoke();
    EXPECT_TRUE(item(1)->unlockButton->interactable);
    EXPECT_FALSE(vehicles[1]->isOwned());

    item(1)->unlockButton->Press();
    Kavlo::VideoSuccessEvent.Invoke();
    EXPECT_TRUE(vehicles[1]->isOwned());
    EXPECT_FALSE(vehicles[1]->isAvailableToUnlock());
    EXPECT_EQ(garage->activeVehicle.get(), vehicles[1]);
    EXPECT_EQ(item(1)->border->color, UIStyle::kGreen);  // refilled when it became active
    // BASE is still owned but no longer active, so its border loses the green.
    EXPECT_EQ(item(0)->border->color, UIStyle::kInk);
    // Unlocking a vehicle also closes the garage, once the hide animation has run.
    Run(0.5);
    EXPECT_FALSE(garageScreen->isVisible());

    garageScreen->Show();
    Run(0.3);
    item(2)->Select();  // not owned: nothing
    EXPECT_EQ(garage->activeVehicle.get(), vehicles[1]);
    EXPECT_TRUE(garageScreen->isVisible());
    // Choosing an owned vehicle makes it the active one at once and closes the screen, unlike the
    // press on the locked one above.
    item(0)->Select();
    EXPECT_EQ(garage->activeVehicle.get(), vehicles[0]);
    Run(0.5);
    EXPECT_FALSE(garageScreen->isVisible());
}

// --- the map screen ---

TEST_F(ShopTest, TheMapListsTheLevelsAndPlaysOnlyUnlockedOnes) {
    StartGame();
    auto* go = GameObject::Create("Levels");
    go->SetActive(false);
    go->AddComponent<LevelManager>();
    const char* names[] = {"Downtown", "Harbour", "Desert"};
    for (int i = 0; i < 3; ++i) {
        auto* lgo = GameObject::Create(names[i], go->transform());
        auto* level = lgo->AddComponent<Level>();
        level->number = i;
        level->mapName = names[i];
        // Downtown and Harbour are unlocked, Desert is not; with Downtown as the current level
        // this gives one entry in each of the three states.
        level->isUnlocked = i < 2;
        level->world = GameObject::Create("World", lgo->transform());
    }
    go->SetActive(true);

    engine::Transform* panel = nullptr;
    auto* screen = MakeScreen<UILevelShopScreen>("LevelShopScreen", &panel);
    auto* entry = GameObject::Create("Entry", panel);
    entry->AddComponent<engine::RectTransform>();
    auto* item = entry->AddComponent<UILevelShopItem>();
    item->title = Label("Title", entry->transform());
    item->lockedText = Label("Locked", entry->transform());
    item->incomeMultiplier = Label("Income", entry->transform());
    item->buttonText = Label("ButtonText", entry->transform());
    item->button = MakeButton("Button", entry->transform());
    item->background = entry->AddComponent<engine::Image>();
    // Three different colours, so that the background alone tells current, unlocked and locked
    // entries apart.
    item->activeColor = UIStyle::kGreen;
    item->inactiveColor = UIStyle::kBlue;
    item->lockedColor = UIStyle::kDisabled;
    screen->listItem = item;
    screen->gameObject()->SetActive(true);

    screen->Show();
    // The entries exist as soon as Show returns; no frame is needed first.
    ASSERT_EQ(screen->items.size(), 3u);
    struct Row {
        const char* income;
        const char* button;
        engine::Color background;
        bool locked;
    };
    // The incomes fit a factor of 1.35 per level: 1, 1.35 and 1.8225, shown with one decimal as
    // 1.0, 1.4 and 1.8.
    const Row rows[] = {{"x1.0 income", "Go", UIStyle::kGreen, false},
                        {"x1.4 income", "Go", UIStyle::kBlue, false},
                        {"x1.8 income", "Buy", UIStyle::kDisabled, true}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const auto& e = *screen->items[i];
        EXPECT_EQ(e.title->text, names[i]);
        EXPECT_EQ(e.incomeMultiplier->text, rows[i].income);
        EXPECT_EQ(e.buttonText->text, rows[i].button);
        EXPECT_EQ(e.background->color, rows[i].background);
        EXPECT_EQ(e.lockedText->gameObject()->activeSelf(), rows[i].locked);
    }
    int resets = 0;
    GameEvents::onReset.Add([&] { ++resets; });
    // Taken before the presses, so the later check counts only the plays that this test starts.
    const int play = LevelManager::currentPlayNumber();
    screen->items[2]->button->Press();  // locked: not bought here, the map closes
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(LevelManager::currentLevelIndex(), 0);
    screen->Show();
    screen->items[0]->button->Press();  // the current level still plays again
    // Still one reset in all: the press on the locked map caused none, and replaying the current
    // level caused this one.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(LevelManager::currentPlayNumber(), play + 1);
    screen->Show();
    screen->items[1]->button->Press();
    // Choosing another unlocked map changes the current level at once, before the screen has
    // finished closing.
    EXPECT_EQ(LevelManager::currentLevelIndex(), 1);
    Run(0.5);
    EXPECT_FALSE(screen->isVisible());
}

TEST(LevelShopItemText, OneDecimalRoundsHalfAwayFromZero) {
    EXPECT_EQ(UILevelShopItem::OneDecimal(1.35f), "1.4");
    // 1.25 is exact in binary and so a true tie: rounding half to even would give "1.2".
    EXPECT_EQ(UILevelShopItem::OneDecimal(1.25), "1.3");
    EXPECT_EQ(UILevelShopItem::OneDecimal(1.0), "1.0");
    EXPECT_EQ(UILevelShopItem::OneDecimal(1.8225f), "1.8");
    // Rounds to zero from below, and the text must not keep the minus sign as "-0.0".
    EXPECT_EQ(UILevelShopItem::OneDecimal(-0.04), "0.0");
}

}  // namespace
