// The HUD and the main screen as shipped (their templates), driven through the hub: the HUD's
// reaction to every event of its table, the bomb timer running down in game time, the damage
// counter against the next level's target, the bomb message, the slingshot meter, and the main
// screen's tap to start.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/data/Content.h"
#include "engine/data/Templates.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"
#include "game/ui/UICarControlButton.h"
#include "game/ui/UIHudScreen.h"
#include "game/ui/UIMainScreen.h"
#include "game/ui/UISlingshotIndicator.h"
#include "game/vehicles/PlayerCar.h"

namespace {

using engine::GameObject;
using State = GameEvents::State;

// Builds the scene anew for each test around the shipped HUD template. The tests then call the
// hub's static events directly and read the outcome from the HUD's fields, its animator flags and
// the captured trace.
struct HudFixture : ::testing::Test {
    // The body runs after rt is constructed, as members come first, and before SetUp, which needs
    // the content directory to load the templates. The final 1 makes setenv replace a value that
    // is already set.
    HudFixture() {
        engine::Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
        setenv("CRASHCAR_RENDER", "none", 1);
    }
    engine::Runtime rt;
    UIHudScreen* hud = nullptr;
    GameManager* manager = nullptr;
    std::vector<Level*> levels;

    // A level manager with `count` levels (the first unlocked, targets 1000, 2000, ...), a game
    // manager and the HUD placed from its template under a canvas.
    void SetUp() override {
        manager = GameObject::Create("GameManager")->AddComponent<GameManager>();
        GameObject* lm = GameObject::Create("Levels");
        // Inactive until all levels are in the list, so the manager does not become active with an
        // empty one.
        lm->SetActive(false);
        auto* levelManager = lm->AddComponent<LevelManager>();
        for (int i = 0; i < 3; ++i) {
            Level* level =
                GameObject::Create("Level " + std::to_string(i), lm->transform())->AddComponent<Level>();
            level->number = i;
            level->isUnlocked = i == 0;
            // Gives targets 0, 1000 and 2000. Only level 0 is unlocked, so the next locked level
            // is level 1, which is where the tests get their target of $1k.
            level->damageToCause = 1000.f * static_cast<float>(i);
            levelManager->levels.emplace_back(level);
            levels.push_back(level);
        }
        lm->SetActive(true);
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        GameObject* prototype = engine::Templates::Load("ui/UIHudScreen");
        ASSERT_NE(prototype, nullptr);
        // The loaded template serves as a prototype: the tests work on a copy placed under the
        // canvas and never on the prototype itself.
        hud = engine::Object::Instantiate(prototype, canvas->transform())->GetComponent<UIHudScreen>();
        ASSERT_NE(hud, nullptr);
        // Capture starts after the HUD is created and before its first frame, so the trace holds
        // what each test causes from there on.
        engine::Trace::StartCapture();
        rt.Frame();
    }
    void TearDown() override { engine::Trace::StopCapture(); }

    // The path is relative to the HUD's own object. Returns null when there is no such part, so a
    // caller that uses the result directly relies on the template having it.
    GameObject* Part(const std::string& path) const {
        engine::Transform* t = hud->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    // The animator's four flags as one value, compared member by member, so a single check covers
    // them all.
    struct Flags {
        bool bomb, counter, carControls, resetButton;
        bool operator==(const Flags&) const = default;
    };
    Flags Now() const {
        return {hud->Flag("Bomb"), hud->Flag("Counter"), hud->Flag("CarControls"), hud->Flag("ResetButton")};
    }
    // Raises every flag first, so that a reset which clears them has something to clear.
    void SetAll() {
        for (const char* f : {"Bomb", "Counter", "CarControls", "ResetButton"}) hud->anim->SetBool(f, true);
    }
};

TEST_F(HudFixture, ReactsToTheHubEventsOfItsTable) {
    ASSERT_TRUE(hud->anim);
    GameObject* skip = hud->skipButton.get();
    ASSERT_NE(skip, nullptr);
    EXPECT_FALSE(skip->activeSelf());  // hidden when created

    // Reset: skip hidden, every flag off, indicator back to 10, target not reached.
    SetAll();
    skip->SetActive(true);
    // Only x belongs to the counter. The odd y of 7 must survive the reset, which moves the
    // indicator from (400, 7) to (10, 7).
    hud->damageIndicator->SetAnchoredPosition(engine::Vector2(400, 7));
    hud->targetReached = true;
    GameEvents::EnterReset(true);
    EXPECT_FALSE(skip->activeSelf());
    EXPECT_EQ(Now(), (Flags{false, false, false, false}));
    EXPECT_EQ(hud->damageIndicator->anchoredPosition(), engine::Vector2(10, 7));
    EXPECT_FALSE(hud->targetReached);

    // Gameplay: steering only with left/right controls; the bar full; the next level's target.
    struct Case {
        bool leftRight;
        bool carControls;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        GameEvents::EnterReset(true);
        manager->useleftRightControls = c.leftRight;
        // Partly empty on purpose, so a full bar afterwards can only come from entering gameplay.
        hud->bombTimerBar->SetFillAmount(0.2f);
        GameEvents::EnterGameplay();
        EXPECT_EQ(hud->Flag("CarControls"), c.carControls);
        EXPECT_EQ(hud->bombTimerBar->fillAmount, 1.f);
        EXPECT_EQ(hud->damageTarget->text, "Target - $1k");
    }

    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();
    EXPECT_TRUE(hud->Flag("ResetButton"));  // from the launch to the first hit
    GameEvents::onEnterFailTrigger.Invoke();
    EXPECT_TRUE(skip->activeSelf());
    GameEvents::EnterInitialCrash();
    EXPECT_FALSE(skip->activeSelf());
    EXPECT_FALSE(hud->Flag("CarControls"));
    EXPECT_FALSE(hud->Flag("ResetButton"));

    GameEvents::onBombReady.Invoke();
    EXPECT_TRUE(hud->Flag("Bomb"));
    EXPECT_TRUE(hud->isBombReady);
    // No frame runs after the event, so the clock still has the value that the HUD stored and
    // exact equality holds.
    EXPECT_EQ(hud->bombReadyTime, engine::Time::time());
    GameEvents::EnterBombExploded();
    EXPECT_FALSE(hud->isBombReady);
    EXPECT_FALSE(hud->Flag("Bomb"));
    // Raised by hand while isBombReady is false. If the second explosion cleared the flag
    // regardless, the check below would see it.
    hud->anim->SetBool("Bomb", true);
    GameEvents::EnterBombExploded();  // not ready: leaves the flag alone
    EXPECT_TRUE(hud->Flag("Bomb"));

    GameEvents::EnterCrashEnding();
    EXPECT_FALSE(hud->Flag("Bomb"));
    EXPECT_TRUE(hud->Flag("Counter"));
    GameEvents::EnterFinalCameraPanComplete();
    EXPECT_FALSE(hud->Flag("Counter"));
}

// Up exactly during an attempt: hidden at creation and in the menu, shown by the tap to start,
// hidden (through its animation) when the pan completes and the complete screen takes over,
// and when a reset or a pull let go too weakly cuts an attempt short.
TEST_F(HudFixture, ShowsDuringAnAttemptAndHidesForTheCompleteScreenAndTheMenu) {
    GameObject* target = Part("Panel/Target");
    ASSERT_NE(target, nullptr);
    // Asks both the screen's own state and a part inside its panel, so a screen that reports
    // itself visible with its panel switched off does not pass.
    auto shows = [&] { return hud->isVisible() && target->activeInHierarchy(); };
    EXPECT_FALSE(shows());
    GameEvents::EnterReset(true);
    rt.RunFor(0.5);
    EXPECT_FALSE(shows());

    GameEvents::EnterGameplay();
    EXPECT_TRUE(shows());
    rt.RunFor(0.5);
    GameEvents::EnterInitialCrash();
    GameEvents::EnterCrashEnding();
    rt.RunFor(0.5);
    EXPECT_TRUE(shows());
    GameEvents::EnterFinalCameraPanComplete();
    // Right after the event the HUD is only on its way out, and it needs the half second below to
    // finish its animation.
    EXPECT_TRUE(hud->isHiding());
    rt.RunFor(0.5);
    EXPECT_FALSE(hud->isVisible());

    // The next attempt, left by the reset button before any crash.
    GameEvents::EnterReset(false);
    GameEvents::EnterGameplay();
    rt.RunFor(0.5);
    EXPECT_TRUE(shows());
    EXPECT_TRUE(hud->Flag("ResetButton"));
    hud->OnClickReset();
    rt.RunFor(0.5);
    EXPECT_FALSE(hud->isVisible());
    EXPECT_FALSE(hud->Flag("ResetButton"));

    // A third, whose pull is let go too weakly: the car goes back and the menu comes up.
    GameEvents::EnterGameplay();
    rt.RunFor(0.5);
    EXPECT_TRUE(shows());
    // This raises no reset event, so the HUD has to hide and lower its flags in answer to the
    // slingshot's own event.
    GameEvents::SlingshotReset();
    rt.RunFor(0.5);
    EXPECT_FALSE(hud->isVisible());
    EXPECT_FALSE(hud->Flag("ResetButton"));
    EXPECT_FALSE(hud->Flag("CarControls"));

    std::vector<std::string> events;
    for (const auto& l : engine::Trace::captured())
        if (l.value("type", "") == "screen") events.push_back(l.value("event", ""));
    // Three attempts with four steps each make twelve entries, in strict order. A second show or
    // hide within an attempt, or one in the menu before the first, would add an entry and fail the
    // comparison.
    std::vector<std::string> expected;
    for (int attempt = 0; attempt < 3; ++attempt)
        for (const char* action : {"show", "shown", "hide", "hidden"})
            expected.push_back(hud->gameObject()->name() + "." + action);
    EXPECT_EQ(events, expected);
}

TEST_F(HudFixture, BombBarRunsDownInGameTimeAndTheTimerEndsReadiness) {
    GameEvents::EnterReset(true);
    GameEvents::onBombReady.Invoke();
    // Half the bar in two seconds means that a full bar lasts four seconds of game time.
    rt.RunFor(2.0);
    EXPECT_NEAR(hud->bombTimerBar->fillAmount, 0.5f, 0.02f);
    engine::Time::SetTimeScale(0.2f);  // slow motion stretches it
    // Two real seconds at a scale of 0.2 are 0.4 game seconds, a tenth of the bar, which takes it
    // from 0.5 to 0.4.
    rt.RunFor(2.0);
    EXPECT_NEAR(hud->bombTimerBar->fillAmount, 0.4f, 0.02f);
    EXPECT_TRUE(hud->isBombReady);
    engine::Time::SetTimeScale(1);
    // 1.6 game seconds remain, so 1.7 at normal speed goes just past the end.
    rt.RunFor(1.7);
    EXPECT_EQ(hud->bombTimerBar->fillAmount, 0.f);
    EXPECT_FALSE(hud->isBombReady);  // no bomb in the scene: the timer still ends once
    EXPECT_FALSE(hud->Flag("Bomb"));
}

TEST_F(HudFixture, SkipNeverStaysUpOutsidePlay) {
    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();
    GameEvents::onEnterFailTrigger.Invoke();
    rt.Frame();
    EXPECT_TRUE(hud->skipButton->activeSelf());
    // Assigned directly, so no event is raised and the HUD can learn of it only by looking at the
    // state in its next frame.
    GameEvents::state = State::MENU;  // as a too-weak slingshot release does
    rt.Frame();
    EXPECT_FALSE(hud->skipButton->activeSelf());
}

TEST_F(HudFixture, SkipResetsWhenTheInterstitialIsDoneAndResetResetsAtOnce) {
    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();
    hud->OnClickSkip();  // no ad can show here: the controller completes at once
    EXPECT_EQ(GameEvents::state, State::MENU);
    bool interstitialAsked = false;
    // The request is traced even though no ad is shown, which proves that skipping goes through
    // the ad controller and not straight to the reset. The empty default in value() lets lines
    // without the field pass by.
    for (const auto& l : engine::Trace::captured())
        if (l.value("type", "") == "placement" && l.value("variant", "") == "I_COLLECT")
            interstitialAsked = true;
    EXPECT_TRUE(interstitialAsked);
    GameEvents::EnterGameplay();
    hud->OnClickReset();
    EXPECT_EQ(GameEvents::state, State::MENU);
}

TEST_F(HudFixture, DamageCounterMovesTheIndicatorTowardsTheNextLevelsTarget) {
    // Entering gameplay also sets the target, here 1000 for level 1, which the cases below are
    // measured against.
    GameEvents::EnterGameplay();  // the pan counts up while the attempt's HUD is up
    GameObject* marker = hud->targetReachedAnim->gameObject();
    // The indicator travels from x = 10 to 740, and a full bar stands for 1.333 times the target,
    // or 1333. So 666.5 is half way at x = 375, and 1000 lies at about 557.6. An amount of 5000 is
    // held at the right end. Exactly 1000 does not count as reached, while 1000.5 does.
    struct Case {
        double amount;
        float x;
        bool reached;
        const char* text;
    } cases[] = {
        {0, 10, false, "$0"},
        {666.5, 10 + 730 * 0.5f, false, "$667"},  // the target sits at 1 / 1.333 of the bar
        {1000, 10 + 730 / 1.333f, false, "$1k"},
        {1000.5, 10 + 730 * (1000.5f / 1333.f), true, "$1k"},
        {5000, 740, true, "$5k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        hud->SetDamageDone(c.amount);
        EXPECT_TRUE(marker->activeSelf());
        EXPECT_NEAR(hud->damageIndicator->anchoredPosition().x, c.x, 0.05f);
        EXPECT_EQ(hud->targetReached, c.reached);
        EXPECT_EQ(hud->damageMoneyCounter->text, c.text);
    }
    EXPECT_EQ(hud->targetReachedAnim->GetCurrentAnimatorStateInfo(0).name, "Idle");  // until evaluated
    rt.Frame();
    EXPECT_EQ(hud->targetReachedAnim->GetCurrentAnimatorStateInfo(0).name, "TargetReached");

    // The next locked level does not follow the current one: no marker.
    levels[1]->isUnlocked = true;
    hud->SetDamageDone(100);
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(hud->damageMoneyCounter->text, "$100");
}

TEST_F(HudFixture, NoLockedLevelKeepsTheTargetTextAndHidesTheMarker) {
    for (Level* l : levels) {
        l->isUnlocked = true;
        l->Save();
    }
    // Differs from the $1k that the fixture's levels would give, so finding it unchanged shows
    // that entering gameplay did not write the target.
    hud->damageTarget->SetText("Target - $2k");
    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();
    EXPECT_EQ(hud->damageTarget->text, "Target - $2k");
    hud->SetDamageDone(50);
    EXPECT_FALSE(hud->targetReachedAnim->gameObject()->activeSelf());
    EXPECT_EQ(hud->damageMoneyCounter->text, "$50");
}

TEST_F(HudFixture, BombMessageShowsForTwoAndAHalfRealSeconds) {
    // The slow scale tells the two clocks apart: 2.4 real seconds are only 0.48 game seconds, so a
    // message timed in game time would still be up at the last check.
    engine::Time::SetTimeScale(0.2f);
    hud->ShowBombMessage("3 Cars Exploded!");
    EXPECT_TRUE(hud->Flag("BombMessage"));
    EXPECT_EQ(hud->bombMessage->text, "3 Cars Exploded!");
    // The two runs stop at 2.4 and 2.6 seconds, on either side of the 2.5 at which the message
    // ends.
    rt.RunFor(2.4);
    EXPECT_TRUE(hud->Flag("BombMessage"));
    rt.RunFor(0.2);
    EXPECT_FALSE(hud->Flag("BombMessage"));
}

TEST_F(HudFixture, SlingshotMeterFollowsThePull) {
    auto* meter = hud->GetComponent<UISlingshotIndicator>();
    ASSERT_NE(meter, nullptr);
    GameEvents::SlingshotStart();
    EXPECT_TRUE(meter->slingshotIndicator->activeSelf());
    // The text drops the fraction, so 0.305 reads 30%. It also climbs with the pull at y = 25 +
    // 700 x w, which for 0.305 gives 238.5, while x stays at 5.
    struct Case {
        float w;
        const char* text;
        float y;
    } cases[] = {{0, "0%", 25}, {0.305f, "30%", 238.5f}, {0.5f, "50%", 375}, {1, "100%", 725}};
    for (const Case& c : cases) {
        meter->OnWind(c.w);
        EXPECT_EQ(meter->percentageText->text, c.text);
        EXPECT_FLOAT_EQ(meter->innerMask->fillAmount, c.w);
        EXPECT_EQ(meter->percentageTextRT->anchoredPosition(), engine::Vector2(5, c.y));
    }
    GameEvents::EnterSlingshotLaunch();
    EXPECT_FALSE(meter->slingshotIndicator->activeSelf());
    // Shown again so that the weak release is tested by itself: both ways of ending a pull must
    // hide the meter.
    GameEvents::SlingshotStart();
    GameEvents::SlingshotReset();
    EXPECT_FALSE(meter->slingshotIndicator->activeSelf());
    GameEvents::EnterReset(true);
    EXPECT_EQ(meter->percentageText->text, "0%");
}

TEST_F(HudFixture, SteeringButtonsHoldThePlayerCarsInputs) {
    GameObject* carObject = GameObject::Create("Player");
    auto* car = carObject->AddComponent<PlayerCar>();
    // The buttons are given no car, so the one created here has to be the current instance for
    // their presses to reach it.
    ASSERT_EQ(PlayerCar::instance, car);
    auto* left = Part("Panel/LeftButton")->GetComponent<UICarControlButton>();
    auto* right = Part("Panel/RightButton")->GetComponent<UICarControlButton>();
    ASSERT_TRUE(left && right);
    engine::PointerEventData e;
    left->OnPointerDown(e);
    EXPECT_TRUE(car->leftInput);
    EXPECT_FALSE(car->rightInput);
    // Pressed while left is still held. Letting go of left must clear only its own input and leave
    // right as it is.
    right->OnPointerDown(e);
    left->OnPointerUp(e);
    EXPECT_FALSE(car->leftInput);
    EXPECT_TRUE(car->rightInput);
    right->OnPointerUp(e);
    EXPECT_FALSE(car->rightInput);
}

// Puts the shipped main screen beside the HUD under the same canvas, so both react to the same
// events as they do in the game.
struct MainScreenFixture : HudFixture {
    UIMainScreen* main = nullptr;
    void SetUp() override {
        // Must come first: the main screen's parent is taken from the HUD that this call creates.
        HudFixture::SetUp();
        GameObject* prototype = engine::Templates::Load("ui/UIMainScreen");
        ASSERT_NE(prototype, nullptr);
        main =
            engine::Object::Instantiate(prototype, hud->transform()->parent())->GetComponent<UIMainScreen>();
        ASSERT_NE(main, nullptr);
        rt.Frame();
    }
};

TEST_F(MainScreenFixture, ShowsOnResetAndOnAWeakReleaseAndTapToStartEntersGameplay) {
    EXPECT_FALSE(main->isVisible());
    GameEvents::EnterReset(true);
    EXPECT_TRUE(main->isVisible());
    // Lets the screen finish appearing before the tap.
    rt.RunFor(1);
    main->OnClickTapToStart();
    EXPECT_EQ(GameEvents::state, State::PLAYING);
    // The buttons are dead as soon as the tap is taken, while the screen is still animating out,
    // so a second tap in that time cannot start anything.
    for (auto& b : main->_buttons) EXPECT_FALSE(b->IsInteractable());
    rt.RunFor(1);
    EXPECT_FALSE(main->isVisible());
    // The menu returns here without a reset event, and the buttons that the tap disabled must work
    // again.
    GameEvents::SlingshotReset();
    EXPECT_TRUE(main->isVisible());
    for (auto& b : main->_buttons) EXPECT_TRUE(b->IsInteractable());
}

TEST_F(MainScreenFixture, ATapOutsideTheMenuStartsNothing) {
    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();  // entered elsewhere: the screen is still up
    GameEvents::EnterInitialCrash();
    // The screen is visible but the game has moved on to the crash. The tap must check the state
    // first, otherwise it would throw a running attempt back to its start.
    main->OnClickTapToStart();
    EXPECT_EQ(GameEvents::state, State::INITIAL_CRASH);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(MainScreenFixture, ShopsAndBalanceOnlyAfterTheFirstPlay) {
    // These are references filled in by the template, so a missing one stops the test before it is
    // used.
    ASSERT_TRUE(main->mapButton && main->garageButton && main->upgradesPanel && main->moneyDisplay);
    // The play number is read each time the screen is shown, so the second Show is enough to bring
    // up the shops and the balance, with no new screen needed.
    LevelManager::SetCurrentPlayNumber(0);
    main->Show();
    EXPECT_FALSE(main->mapButton->activeSelf());
    EXPECT_FALSE(main->moneyDisplay->activeSelf());
    LevelManager::SetCurrentPlayNumber(1);
    main->Show();
    EXPECT_TRUE(main->mapButton->activeSelf());
    EXPECT_TRUE(main->garageButton->activeSelf());
    EXPECT_TRUE(main->upgradesPanel->activeSelf());
    EXPECT_TRUE(main->moneyDisplay->activeSelf());
}

}  // namespace
