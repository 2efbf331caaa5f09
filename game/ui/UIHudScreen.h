#pragma once
// The HUD of a crash-arena attempt. Its parts come and go by bool flags of the screen's
// animation controller ("Bomb", "Counter", "CarControls", "ResetButton", "BombMessage"), set
// from the hub's events:
//   onReset                  skip hidden; Bomb, Counter, CarControls, ResetButton off; the
//                            damage indicator back to x 10; target not reached; the HUD hides
//                            if an attempt left it up
//   onEnterGameplay          the HUD shows; CarControls on with left/right controls;
//                            ResetButton on; bomb bar full; target text "Target - $X" of the
//                            next locked level, if any
//   onEnterFailTrigger       skip shown
//   onInitialCrash           skip hidden; CarControls and ResetButton off
//   onBombReady              Bomb on, the bomb timer starts (bar full)
//   onBombExploded           Bomb off (when it was ready)
//   onCrashEnding            Bomb off, Counter on
//   onFinalCameraPanComplete Counter off; the HUD hides (the complete screen shows now)
// So the HUD is up exactly during an attempt (it starts hidden), and the reset button offers
// a way back from the launch until the first hit.
// While the bomb is ready its bar runs down over `bombTime` seconds of game time; at 0 the
// scene's car bomb goes off by itself. The skip button never stays up outside PLAYING.
//
// The post-crash camera feeds the counter (SetDamageDone) while it pans: with a next locked
// level right after the current one, the indicator travels along the 750-unit target bar
// (the target at three quarters of it) and the marker plays "TargetReached" once the damage
// passes the target; otherwise the marker hides. The bomb reports its blast through
// ShowBombMessage (shown for 2.5 real seconds).
//
// Trace: "hud" {"flag": name, "on": bool} for every flag change, "hud" {"message": text}.

#include <string>

#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/ui/UIBaseScreen.h"

namespace engine {
class Animator;
class Image;
class RectTransform;
class Text;
}  // namespace engine

class UIHudScreen : public UIBaseScreen {
public:
    static inline UIHudScreen* instance = nullptr;

    engine::Ref<engine::Text> damageMoneyCounter;
    engine::Ref<engine::Text> damageTarget;
    engine::Ref<engine::RectTransform> damageIndicator;
    engine::Ref<engine::Animator> targetReachedAnim;
    engine::Ref<engine::Image> bombTimerBar;
    float bombTime = 4;
    engine::Ref<engine::Text> bombMessage;
    engine::Ref<engine::GameObject> skipButton;
    bool isBombReady = false;
    float bombReadyTime = 0;
    bool targetReached = false;

    static constexpr float kBarLength = 730;
    static constexpr float kBarStart = 10;
    static constexpr float kTargetShare = 1.333f;
    static constexpr float kBombMessageSeconds = 2.5f;
    static constexpr const char* kBombMessageTag = "HUD_BOMB_MESSAGE";

    using UIBaseScreen::Show;
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void SetDamageDone(double amount);
    void ShowBombMessage(const std::string& text);
    void OnClickReset();
    void OnClickSkip();

    // The flag of the screen's animation controller (false without a controller).
    bool Flag(const char* name) const;

private:
    void SetFlag(const char* name, bool on);
    void SetBar(float value);
    void OnReset();
    void OnEnterGameplay();
    void OnSlingshotReset();
    void OnEnterFailTrigger();
    void OnInitialCrash();
    void OnBombReady();
    void OnBombExploded();
    void OnCrashEnding();
    void OnFinalCameraPanComplete();
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
