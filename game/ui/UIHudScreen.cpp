/*
 * Drives the attempt's HUD from game events: the handlers subscribed in Awake turn flags of the
 * animation controller on and off and show or hide the screen. Two parts carry state of their own.
 * The bomb countdown begins in OnBombReady, runs in Update and ends there or in OnBombExploded,
 * with isBombReady marking it as live. The damage bar is fed from outside through SetDamageDone,
 * where targetReached keeps the celebration to one per attempt until OnReset clears it.
 */
#include "game/ui/UIHudScreen.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/Currency.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"
#include "game/core/Scheduler.h"
#include "game/vehicles/CarBomb.h"
#include "sdk/controllers/InterstitialController.h"

ENGINE_COMPONENT(UIHudScreen, UIBaseScreen) {
    ENGINE_FIELD(damageMoneyCounter);
    ENGINE_FIELD(damageTarget);
    ENGINE_FIELD(damageIndicator);
    ENGINE_FIELD(targetReachedAnim);
    ENGINE_FIELD(bombTimerBar);
    ENGINE_FIELD(bombTime);
    ENGINE_FIELD(bombMessage);
    ENGINE_FIELD(skipButton);
    type.Method("OnClickReset", &UIHudScreen::OnClickReset);
    type.Method("OnClickSkip", &UIHudScreen::OnClickSkip);
}

void UIHudScreen::Awake() {
    instance = this;
    if (skipButton) skipButton->SetActive(false);
    Subscribe(GameEvents::onReset, &UIHudScreen::OnReset);
    Subscribe(GameEvents::onEnterGameplay, &UIHudScreen::OnEnterGameplay);
    Subscribe(GameEvents::onSlingshotReset, &UIHudScreen::OnSlingshotReset);
    Subscribe(GameEvents::onEnterFailTrigger, &UIHudScreen::OnEnterFailTrigger);
    Subscribe(GameEvents::onInitialCrash, &UIHudScreen::OnInitialCrash);
    Subscribe(GameEvents::onBombReady, &UIHudScreen::OnBombReady);
    Subscribe(GameEvents::onBombExploded, &UIHudScreen::OnBombExploded);
    Subscribe(GameEvents::onCrashEnding, &UIHudScreen::OnCrashEnding);
    Subscribe(GameEvents::onFinalCameraPanComplete, &UIHudScreen::OnFinalCameraPanComplete);
    UIBaseScreen::Awake();
}

void UIHudScreen::OnDestroy() {
    if (instance == this) instance = nullptr;
}

bool UIHudScreen::Flag(const char* name) const {
    // A flag the controller does not have reads as false, the same as one that is off.
    return anim && anim->HasParameter(name) && anim->GetBool(name);
}

void UIHudScreen::SetFlag(const char* name, bool on) {
    // Controllers may lack some of the flags; those are skipped without a trace entry.
    if (!anim || !anim->HasParameter(name)) return;
    // Setting a flag to the value it has does nothing, so handlers can clear flags freely and the
    // trace holds real changes only.
    if (anim->GetBool(name) == on) return;
    anim->SetBool(name, on);
    if (engine::Trace::enabled()) engine::Trace::Write("hud", {{"flag", name}, {"on", on}});
}

void UIHudScreen::SetBar(float value) {
    if (bombTimerBar) bombTimerBar->SetFillAmount(value);
}

void UIHudScreen::OnReset() {
    if (skipButton) skipButton->SetActive(false);
    SetFlag("Bomb", false);
    SetFlag("Counter", false);
    SetFlag("CarControls", false);
    SetFlag("ResetButton", false);
    if (damageIndicator) {
        // Only x is reset; the height laid out for the indicator is kept.
        engine::Vector2 p = damageIndicator->anchoredPosition();
        p.x = kBarStart;
        damageIndicator->SetAnchoredPosition(p);
    }
    targetReached = false;
    // The marker's celebration belongs to the attempt that reached the target.
    if (targetReachedAnim) targetReachedAnim->Play("Idle", -1, 0.f);
    // An attempt cut short leaves the menu to itself, as a finished one does.
    if (isVisible() && !isHiding()) Hide();
}

void UIHudScreen::OnEnterGameplay() {
    // A HUD that is still on its way out counts as hidden here and is shown again, so a quick new
    // start does not leave the attempt without one.
    if (!isVisible() || isHiding()) Show();
    if (GameManager::instance && GameManager::instance->useleftRightControls) SetFlag("CarControls", true);
    // A way back to the menu until the first hit; the crash takes it away again.
    SetFlag("ResetButton", true);
    SetBar(1);
    // Without a next level the label keeps the text it had.
    if (Level* next = LevelManager::nextLevel(); next && damageTarget)
        damageTarget->SetText("Target - " + Currency::Format(next->damageToCause, 2, true));
}

// A pull let go too weakly puts the car back and the menu up again: the attempt never began,
// so its controls and the way back go with it, as at a reset.
void UIHudScreen::OnSlingshotReset() {
    SetFlag("CarControls", false);
    SetFlag("ResetButton", false);
    if (isVisible() && !isHiding()) Hide();
}

void UIHudScreen::OnEnterFailTrigger() {
    if (skipButton) skipButton->SetActive(true);
}

void UIHudScreen::OnInitialCrash() {
    if (skipButton) skipButton->SetActive(false);
    SetFlag("CarControls", false);
    SetFlag("ResetButton", false);
}

void UIHudScreen::OnBombReady() {
    SetFlag("Bomb", true);
    // The countdown is worked out from this moment and not summed up frame by frame, so uneven
    // frames do not make it drift.
    bombReadyTime = engine::Time::time();
    isBombReady = true;
    SetBar(1);
}

void UIHudScreen::OnBombExploded() {
    // Ignores a blast that comes without a running countdown, including one set off by Update,
    // which clears isBombReady first.
    if (!isBombReady) return;
    isBombReady = false;
    SetFlag("Bomb", false);
}

void UIHudScreen::OnCrashEnding() {
    SetFlag("Bomb", false);
    SetFlag("Counter", true);
}

void UIHudScreen::OnFinalCameraPanComplete() {
    SetFlag("Counter", false);
    // The complete screen takes over: nothing of the attempt's HUD stays behind it.
    Hide();
}

void UIHudScreen::Update() {
    if (isBombReady) {
        // With bombTime at 4, one second after the start leaves 1 - 1 / 4 = 0.75 of the bar, and
        // four seconds leave 0. A bombTime of 0 or less gives 0 at once and avoids the division,
        // so the bomb goes off at the first Update.
        const float left = bombTime > 0 ? 1 - (engine::Time::time() - bombReadyTime) / bombTime : 0;
        const float bar = std::clamp(left, 0.f, 1.f);
        SetBar(bar);
        if (bar <= 0) {
            // Not ready any more whether or not a bomb is there to go off (its blast would
            // clear it too), so that the timer fires once.
            isBombReady = false;
            if (CarBomb* bomb = engine::FindObjectOfType<CarBomb>()) bomb->Explode();
            // Needed here because OnBombExploded returns early once isBombReady is false, and
            // because there may be no bomb to report a blast.
            SetFlag("Bomb", false);
        }
    }
    // Checked each frame, so the button goes away however the game leaves PLAYING, even without
    // one of the events above.
    if (skipButton && skipButton->activeSelf() && GameEvents::state != GameEvents::State::PLAYING)
        skipButton->SetActive(false);
}

void UIHudScreen::SetDamageDone(double amount) {
    if (damageMoneyCounter) damageMoneyCounter->SetText(Currency::Format(amount, 2, true));
    Level* next = LevelManager::nextLevel();
    Level* current = LevelManager::currentLevel();
    engine::GameObject* marker = targetReachedAnim ? targetReachedAnim->gameObject() : nullptr;
    // The bar is used only when the next level directly follows the current one: 4 after 3 counts,
    // 5 after 3 hides the marker.
    if (next && current && next->number == current->number + 1) {
        if (marker) marker->SetActive(true);
        const double target = static_cast<double>(next->damageToCause);
        if (damageIndicator) {
            // A level without a target counts as reached at once.
            const double share = target > 0 ? std::clamp(amount / (target * kTargetShare), 0.0, 1.0) : 1.0;
            engine::Vector2 p = damageIndicator->anchoredPosition();
            // For a target of 1000 the bar is full at 1333. An amount of 1000 gives a share of
            // about 0.75 and x of about 558; from 1333 on the share is held at 1 and x at 740.
            p.x = static_cast<float>(share) * kBarLength + kBarStart;
            damageIndicator->SetAnchoredPosition(p);
        }
        // The target itself is not enough, the amount has to pass it. The flag keeps later calls
        // with growing amounts from restarting the animation.
        if (amount > target && !targetReached) {
            targetReached = true;
            if (targetReachedAnim) targetReachedAnim->Play("TargetReached", -1, 0.f);
            if (engine::Trace::enabled()) engine::Trace::Write("hud", {{"target_reached", amount}});
        }
    } else if (marker) {
        marker->SetActive(false);
    }
}

void UIHudScreen::ShowBombMessage(const std::string& text) {
    SetFlag("BombMessage", true);
    if (bombMessage) bombMessage->SetText(text);
    if (engine::Trace::enabled()) engine::Trace::Write("hud", {{"message", text}});
    // The message is taken down later by the scheduler, which may outlive this screen, so the task
    // holds a Ref and tests it.
    engine::Ref<UIHudScreen> self(this);
    Scheduler::Schedule(
        [self] {
            if (self) self->SetFlag("BombMessage", false);
        },
        kBombMessageSeconds, kBombMessageTag);
}

void UIHudScreen::OnClickReset() {
    GameEvents::EnterReset(false);
}

void UIHudScreen::OnClickSkip() {
    using namespace Code::KavloControllers;
    // Skipping pays nothing and goes straight to the reset once the ad is done. The callback
    // captures nothing of this screen, so the reset does not depend on the HUD still being there.
    InterstitialController::ShowInterstitial(InterstitialVariant::I_COLLECT,
                                             [] { GameEvents::EnterReset(false); });
}
