// The complete screen's payout through the placement controllers with every ad outcome, and
// what follows it: the new-map offer when due (taking it buys the map and shows its new cars),
// otherwise the next reset.

#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "game/economy/GarageManager.h"
#include "game/economy/VehicleUnlock.h"
#include "game/ui/UICompleteScreen.h"
#include "game/ui/UINewLevelScreen.h"
#include "game/ui/UINewMapOffer.h"
#include "game/ui/UIVehicleUnlockScreen.h"
#include "game/vehicles/CarData.h"
#include "tests/game/ui/ScreensFixture.h"

namespace {

using Code::KavloControllers::SharedController;
using Quarrow::HyperCasual::Kavlo;

// Adds the three screens that can follow an attempt to the shared screen fixture. A test calls
// BuildScreens, ends an attempt with EndAttempt and then presses buttons; the ad outcome is raised
// by hand or comes from the test ads. The screen pointers are null until BuildScreens runs and
// belong to the current run, so a test that starts a new run must build them again.
class CompleteScreenTest : public ScreensFixture {
protected:
    UICompleteScreen* screen = nullptr;
    UINewMapOffer* offer = nullptr;
    UINewLevelScreen* newLevel = nullptr;

    // Each screen gets its labels and buttons before it is activated, so the code that runs on
    // waking finds them in place.
    void BuildScreens() {
        screen = MakeScreen<UICompleteScreen>("CompleteScreen");
        screen->title = MakeText("Title", PanelOf(screen));
        screen->money = MakeText("Money", PanelOf(screen));
        screen->collectButton = MakeButton("CollectButton", PanelOf(screen), "Collect");
        screen->collectx3Button = MakeButton("Collectx3Button", PanelOf(screen), "x3");
        screen->collectButtonNoAd = MakeButton("CollectNoAdButton", PanelOf(screen), "Collect");
        screen->gameObject()->SetActive(true);

        offer = MakeScreen<UINewMapOffer>("NewMapOffer");
        offer->newUnlockTitle = MakeText("Title", PanelOf(offer));
        offer->takeButton = MakeButton("TakeButton", PanelOf(offer), "Play");
        offer->dismissButton = MakeButton("DismissButton", PanelOf(offer), "Later");
        offer->gameObject()->SetActive(true);

        newLevel = MakeScreen<UINewLevelScreen>("NewLevelScreen");
        newLevel->title = MakeText("Title", PanelOf(newLevel));
        engine::GameObject* list = engine::GameObject::Create("List", PanelOf(newLevel));
        // This item is a template: the screen makes one entry per new car from it. Its label is a
        // child, so each copy has a name label of its own.
        engine::GameObject* item = engine::GameObject::Create("CarItem", list->transform());
        auto* itemComponent = item->AddComponent<UICarUnlockItem>();
        itemComponent->nameLabel = MakeText("Name", item->transform());
        newLevel->listItem = itemComponent;
        newLevel->continueButton = MakeButton("ContinueButton", PanelOf(newLevel), "Continue");
        newLevel->gameObject()->SetActive(true);
    }
    // An attempt that wrecked `money` ends with the final pan.
    void EndAttempt(double money) {
        // The balance starts at a known 100, so a payout can be read off as whatever is above
        // that.
        Currencies::money().Set(100);
        // Set before the event, because the complete screen takes the amount when the event shows
        // it.
        postCrash->damageTotalMoney = money;
        GameEvents::EnterFinalCameraPanComplete();
    }
    // The interstitial rules pass except for the provider's fill.
    void AllowInterstitials() {
        engine::Settings::SetInt("Levels_Played", 3);
        SharedController::timeFromLastInterstitial = 50;
    }
    static std::string LabelOf(engine::Button* b) {
        return b->GetComponentInChildren<engine::Text>(true)->text;
    }
};

TEST_F(CompleteScreenTest, EachAdOutcomePaysOnceTheRightAmount) {
    enum class Press { COLLECT, COLLECT_X3 };
    // One way through the payout: which button is pressed, which ads are ready, and how the ad
    // ends. A null outcome means no ad is shown, so the payment must happen during the press
    // itself.
    struct Row {
        const char* name;
        bool review;
        Press press;
        bool interstitialReady, videoReady;
        engine::Event<>* outcome;  // what the facade raises after the show (none: nothing shown)
        int multiplier;
    };
    // Only a watched video triples the money. A skipped, failed or missing ad still pays the plain
    // amount, never nothing.
    const Row rows[] = {
        {"collect after an interstitial", false, Press::COLLECT, true, false, &Kavlo::InterstitialCloseEvent,
         1},
        {"collect, interstitial failed to show", false, Press::COLLECT, true, false,
         &Kavlo::InterstitialFailEvent, 1},
        {"collect, no interstitial ready", false, Press::COLLECT, false, false, nullptr, 1},
        {"x3, video watched", false, Press::COLLECT_X3, false, true, &Kavlo::VideoSuccessEvent, 3},
        {"x3, video skipped (closed early)", false, Press::COLLECT_X3, false, true, &Kavlo::VideoCancelEvent,
         1},
        {"x3, video failed", false, Press::COLLECT_X3, false, true, &Kavlo::VideoFailEvent, 1},
        {"x3, no video ready", false, Press::COLLECT_X3, false, false, nullptr, 1},
        {"review build, collect without an ad", true, Press::COLLECT, true, true, nullptr, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh run for each row, so that a payment, a lock or a listener left from the previous
        // row cannot affect this one.
        StartRun();
        BuildScreens();
        AllowInterstitials();
        // Review mode and ad readiness are set before the attempt ends, because the screen chooses
        // and greys its buttons when it appears.
        SharedController::reviewMode = row.review;
        provider.calls.clear();
        provider.interstitialReady = row.interstitialReady;
        provider.videoReady = row.videoReady;
        EndAttempt(900);  // below the next map's target: no offer follows
        ASSERT_TRUE(screen->isVisible());
        EXPECT_EQ(screen->title->text, "Well Done");
        EXPECT_EQ(screen->money->text, "$900");
        // In review mode the two ad buttons give way to a single one that pays without an ad.
        EXPECT_EQ(screen->collectButton->gameObject()->activeSelf(), !row.review);
        EXPECT_EQ(screen->collectx3Button->gameObject()->activeSelf(), !row.review);
        EXPECT_EQ(screen->collectButtonNoAd->gameObject()->activeSelf(), row.review);
        if (!row.review) {
            EXPECT_EQ(screen->collectx3Button->IsInteractable(), row.videoReady);
            EXPECT_EQ(LabelOf(screen->collectx3Button.get()), "Collect X3");
        }

        // Counted from here, after EndAttempt, whose own setting of the balance must not be
        // mistaken for a payout.
        const int changesBefore = MoneyChanges();
        const int resetsBefore = Resets();
        if (row.press == Press::COLLECT)
            (row.review ? screen->collectButtonNoAd : screen->collectButton)->Press();
        else if (row.videoReady)
            screen->collectx3Button->Press();
        else
            screen->OnClickCollectX3();  // the greyed button cannot be pressed; the call still pays once
        // The first press locks the whole screen before any ad ends; otherwise a second button
        // could start another payout.
        for (auto& b : screen->_buttons) EXPECT_FALSE(b->IsInteractable()) << b->gameObject()->name();
        // A second press while the ad plays changes nothing.
        screen->OnClickCollect();
        // The handlers are called directly, since pressing a disabled button would not reach them
        // and would prove nothing about their own guard.
        screen->OnClickCollectX3();

        if (row.outcome) {
            EXPECT_EQ(Currencies::money().amount(), 100) << "paid before the ad ended";
            // A video that was watched or skipped has first been on screen, so its display event
            // comes first. One that failed was never displayed.
            if (row.outcome == &Kavlo::VideoSuccessEvent || row.outcome == &Kavlo::VideoCancelEvent)
                Kavlo::VideoDisplayEvent.Invoke();
            row.outcome->Invoke();
            row.outcome->Invoke();  // a stray second outcome answers nobody
        }
        // For 900 wrecked this is 100 + 900 * 3 = 2800 after a watched video and 1000 otherwise.
        EXPECT_EQ(Currencies::money().amount(), 100 + 900 * row.multiplier);
        // One change of the balance, not just the right sum: the plain amount followed by a bonus
        // would also add up.
        EXPECT_EQ(MoneyChanges() - changesBefore, 1);
        EXPECT_EQ(Resets() - resetsBefore, 1);  // no map due: straight to the next reset
        if (row.review) {
            // Both ads were ready in this row, so their absence is due to review mode. A call
            // counts as a show when its text begins with one of these prefixes.
            for (const auto& call : provider.calls)
                EXPECT_TRUE(call.rfind("show:", 0) != 0 && call.rfind("video:", 0) != 0) << call;
        }
        const auto pays = Lines("complete");
        ASSERT_FALSE(pays.empty());
        EXPECT_EQ(pays.back()["action"], "pay");
        EXPECT_EQ(pays.back()["multiplier"], row.multiplier);
    }
}

TEST_F(CompleteScreenTest, RealTestAdsPayTheVideoAsItsRewardWasReportedAndOnlyOnce) {
    struct Row {
        const char* reward;
        int multiplier;
    };
    // "notEarned" is a video closed before its end; "twice" reports the reward two times;
    // "late" reports it half a second after the close, which still counts.
    const Row rows[] = {{"earned", 3}, {"twice", 3}, {"late", 3}, {"notEarned", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reward);
        // Runs against the simulated ad network, where the reward and the closing of the video
        // arrive as separate reports. The reward setting decides how the two are ordered.
        StartRun({{"loadLatency", 0.3},
                  {"rewardedDuration", 1},
                  {"autoClose", 1.5},
                  {"reward", row.reward},
                  {"rewardDelay", 0.5},
                  {"overlays", false}});
        BuildScreens();
        // Loading takes 0.3 seconds. The attempt may end only after it, or the x3 button would
        // come up greyed.
        ASSERT_TRUE(RunUntil([] { return Kavlo::IsRewardedReady("RV_COLLECTX3"); }));
        EndAttempt(700);
        ASSERT_TRUE(screen->collectx3Button->IsInteractable());
        screen->collectx3Button->Press();
        // Waits for the payment instead of a fixed time, because the rows end at different
        // moments. The emptiness check comes first, as back() on an empty list is undefined.
        ASSERT_TRUE(RunUntil(
            [&] { return !Lines("complete").empty() && Lines("complete").back()["action"] == "pay"; }));
        // Longer than the reward delay of 0.5 seconds, so a second or late report has time to
        // arrive and be ignored.
        Run(3);  // whatever the network reports late changes nothing
        // 100 + 700 * 3 = 2200 when the reward counts, and 800 when it was not earned.
        EXPECT_EQ(Currencies::money().amount(), 100 + 700 * row.multiplier);
        // In the late row a single payment at three times the amount means that the payout waited
        // for the reward, instead of paying once and topping up.
        int pays = 0;
        for (const auto& l : Lines("complete")) pays += l["action"] == "pay";
        EXPECT_EQ(pays, 1);
    }
}

TEST_F(CompleteScreenTest, TheScreenShowsAgainForTheNextAttemptAndPaysThatAttemptOnly) {
    BuildScreens();
    provider.videoReady = true;
    EndAttempt(300);
    screen->collectx3Button->Press();
    // Pays 300 * 3 = 900 on top of the starting 100.
    Kavlo::VideoSuccessEvent.Invoke();
    EXPECT_EQ(Currencies::money().amount(), 100 + 900);
    GameEvents::EnterGameplay();
    // EndAttempt is not used here because it would set the balance back to 100 and hide what the
    // first attempt paid.
    postCrash->damageTotalMoney = 40;
    GameEvents::EnterFinalCameraPanComplete();
    EXPECT_EQ(screen->money->text, "$40");
    EXPECT_TRUE(screen->collectButton->IsInteractable());
    screen->collectButton->Press();  // no interstitial ready: paid at once
    // 1000 + 40: neither the first attempt's money nor its multiplier carries over.
    EXPECT_EQ(Currencies::money().amount(), 1040);
}

TEST_F(CompleteScreenTest, EnoughWreckedMoneyOffersTheNextMapAndTakingItBuysIt) {
    // Harbour brings a new traffic car.
    engine::GameObject* van = engine::GameObject::Create("VanTemplate");
    // Kept inactive, since it serves only as the source of the car's name and must not act as a
    // car in the scene.
    van->SetActive(false);
    van->AddComponent<CarData>()->carName = "Delivery Van";
    levels[1]->unlockCars.emplace_back(van->GetComponent<CarData>());
    BuildScreens();
    EndAttempt(1000);  // exactly the target counts
    const int resetsBefore = Resets();
    screen->collectButton->Press();
    // The payout comes first and is complete before the offer appears: 100 + 1000.
    EXPECT_EQ(Currencies::money().amount(), 1100);
    EXPECT_EQ(Resets(), resetsBefore);  // the offer, not a reset
    ASSERT_TRUE(offer->isVisible());
    EXPECT_EQ(offer->newUnlockTitle->text, "Harbour\nUnlocked");

    offer->takeButton->Press();
    // One press unlocks the map, stores that, makes it the current level and shows what is new in
    // it.
    EXPECT_TRUE(levels[1]->isUnlocked);
    EXPECT_EQ(engine::Settings::GetInt("level.1.unlocked"), 1);
    EXPECT_EQ(LevelManager::currentLevelIndex(), 1);
    EXPECT_EQ(Resets(),
              resetsBefore + 1);  // the purchase's forced reset; the plain one after it finds the menu
    EXPECT_EQ(Currencies::money().amount(), 1100);  // maps are not paid for
    ASSERT_TRUE(newLevel->isVisible());
    EXPECT_EQ(newLevel->title->text, "Harbour Unlocked");
    // One entry for the single new car. The entry is active, while the template it was made from
    // stays hidden.
    ASSERT_EQ(newLevel->items.size(), 1u);
    EXPECT_TRUE(newLevel->items[0]->gameObject()->activeSelf());
    EXPECT_EQ(newLevel->items[0]->nameLabel->text, "Delivery Van");
    EXPECT_FALSE(newLevel->listItem->gameObject()->activeSelf());
}

TEST_F(CompleteScreenTest, AVehicleToEarnComesBetweenThePayoutAndTheNewMapOffer) {
    engine::GameObject* garageObject = engine::GameObject::Create("Garage");
    // The garage sleeps until both vehicles are below it, so that it finds them when it wakes.
    garageObject->SetActive(false);
    auto* garage = garageObject->AddComponent<GarageManager>();
    VehicleUnlock* vehicles[2] = {};
    for (int i = 0; i < 2; ++i) {
        const auto type = i == 0 ? VehicleUnlock::VehicleType::BASE : VehicleUnlock::VehicleType::SPORT;
        auto* v = engine::GameObject::Create(VehicleUnlock::VehicleTypeName(type), garageObject->transform());
        vehicles[i] = v->AddComponent<VehicleUnlock>();
        vehicles[i]->vehicleType = type;
        // Only the first vehicle is owned from the start, which leaves the sports car as the next
        // one to earn.
        vehicles[i]->defaultUnlock = i == 0;
        // With one level to unlock, a single attempt takes the sports car from nothing to 100
        // percent.
        vehicles[i]->levelsToUnlock = 1;
    }
    garageObject->SetActive(true);
    auto* unlock = MakeScreen<UIVehicleUnlockScreen>("VehicleUnlockScreen", true);
    unlock->progressLabel = MakeText("Progress", PanelOf(unlock));
    unlock->unlockNumberLabel = MakeText("Number", PanelOf(unlock));
    engine::GameObject* mask = engine::GameObject::Create("Mask", PanelOf(unlock));
    mask->AddComponent<engine::RectTransform>();
    unlock->vehicleUnlockMask = mask->AddComponent<engine::Image>();
    unlock->claimVehicleButton = MakeButton("Claim", PanelOf(unlock));
    unlock->claimVehicleButtonNoAd = MakeButton("ClaimNoAd", PanelOf(unlock));
    unlock->loseVehicleButton = MakeButton("Lose", PanelOf(unlock));
    unlock->progressButton = MakeButton("Continue", PanelOf(unlock));
    unlock->gameObject()->SetActive(true);
    BuildScreens();

    // Above the map's target of 1000, so both the vehicle screen and the map offer are due and
    // their order matters.
    EndAttempt(1200);  // enough for the next map
    screen->collectButton->Press();
    // 100 + 1200, paid before either of the following screens is answered.
    EXPECT_EQ(Currencies::money().amount(), 1300);
    EXPECT_TRUE(unlock->isVisible());
    // The offer is held back while the vehicle screen is open and comes up once that has closed.
    EXPECT_FALSE(offer->isVisible());
    EXPECT_EQ(vehicles[1]->UnlockPercentage(), 1.f);  // the sports car took this attempt's step
    Run(2);
    unlock->loseVehicleButton->Press();  // it waits in the garage
    Run(1);
    EXPECT_FALSE(unlock->isVisible());
    EXPECT_TRUE(vehicles[1]->isAvailableToUnlock());
    // Nothing is left to earn: one vehicle is owned and the other, though declined, is already
    // available to unlock.
    EXPECT_EQ(garage->NextUnlock(), nullptr);
    EXPECT_TRUE(offer->isVisible());
    EXPECT_EQ(offer->newUnlockTitle->text, "Harbour\nUnlocked");
}

TEST_F(CompleteScreenTest, DismissingTheOfferResetsToTheSameMap) {
    BuildScreens();
    EndAttempt(4000);
    screen->collectButton->Press();
    ASSERT_TRUE(offer->isVisible());
    // Taken after the payout, so the one reset counted below belongs to the dismissal and not to
    // the collect button.
    const int resetsBefore = Resets();
    offer->dismissButton->Press();
    EXPECT_EQ(Resets(), resetsBefore + 1);
    // Declining leaves the map locked and the current level unchanged, so the player returns to
    // the same map.
    EXPECT_FALSE(levels[1]->isUnlocked);
    EXPECT_EQ(LevelManager::currentLevelIndex(), 0);
    EXPECT_FALSE(newLevel->isVisible());
}

TEST_F(CompleteScreenTest, TheNewLevelScreenReplacesTheEntriesOfAnEarlierShow) {
    BuildScreens();
    std::vector<engine::GameObject*> cars;
    for (const char* name : {"Taxi", "Bus", "Pickup"}) {
        engine::GameObject* car = engine::GameObject::Create(name);
        car->SetActive(false);
        car->AddComponent<CarData>()->carName = name;
        cars.push_back(car);
    }
    // Two entries first and then one, so a leftover from the earlier show would change the count
    // as well as the names.
    levels[1]->unlockCars = {cars[0]->GetComponent<CarData>(), cars[1]->GetComponent<CarData>()};
    levels[2]->unlockCars = {cars[2]->GetComponent<CarData>()};
    newLevel->Show(levels[1]);
    // A copy of the references, because the screen's own list is replaced by the next Show.
    std::vector<engine::Ref<UICarUnlockItem>> first = newLevel->items;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1]->nameLabel->text, "Bus");
    newLevel->Show(levels[2]);
    ASSERT_EQ(newLevel->items.size(), 1u);
    EXPECT_EQ(newLevel->items[0]->nameLabel->text, "Pickup");
    EXPECT_EQ(newLevel->title->text, "Desert Unlocked");
    // Replaced entries are destroyed with the frame, so their references turn false only after it
    // has run.
    rt->Frame();
    for (const auto& item : first) EXPECT_FALSE(item);
}

}  // namespace
