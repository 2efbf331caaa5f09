#pragma once
// The base of every full-screen panel of the game (main screen, HUD, result screens, shops,
// offers): a panel object shown and hidden through the screen's animation controller, with
// callbacks that run when the show or hide animation has finished, and a switch for all of
// its buttons.
//
// The animation controller on the screen's object has the states "Show", "Hide" and "Idle";
// "Show" ends by calling OnShowAnimationFinished and "Hide" by calling OnHideAnimationFinished
// (events in the clips: screens author them with the SCREEN layer builder's data form, see
// content/anim/; the shipped screens animate in real time, so slow motion does not drag them).
// The panel is deactivated only when the hide animation ends, so a screen
// without an animation controller is never hidden by Hide(); HideInstant() always hides.
//
// While its hide animation runs the screen takes no pointer: its graphics let raycasts through,
// as under a canvas group that does not block them, so a tap meant for what lies behind the
// fading panel (the world, another screen) reaches it and the panel's buttons and areas stay
// quiet. A showing screen takes taps from the moment it is shown.
//
// A callback handed to Show or Hide waits until its animation ends; a show interrupted by a
// hide keeps its callback pending until a later show ends, and HideInstant runs no callback.
// Derived screens override Awake (to become `instance` and subscribe, then call the base) and
// Show() (to fill their content, then call the base).
//
// Trace: "screen" {"screen": NAME, "event": NAME + "." + action} with action "show", "hide",
// "hide_instant", "shown" (show animation ended) or "hidden" (panel deactivated by the hide
// animation); NAME is the screen object's name. Input scripts can wait on these events.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"

namespace engine {
class Animator;
class Button;
}  // namespace engine

class UIBaseScreen : public engine::Behaviour, public engine::ICanvasRaycastFilter {
public:
    engine::Ref<engine::GameObject> panel;
    bool startHidden = true;
    engine::Ref<engine::Animator> anim;
    std::vector<engine::Ref<engine::Button>> _buttons;
    std::function<void()> showCallback;
    std::function<void()> hideCallback;

    void Awake() override;
    virtual void Show();
    virtual void Show(std::function<void()> callback);
    virtual void Hide();
    virtual void Hide(std::function<void()> callback);
    virtual void HideInstant();
    virtual void OnHideAnimationFinished();
    virtual void OnShowAnimationFinished();

    bool isVisible() const;
    // True from Hide() until the hide animation ends (or a show or instant hide cuts it short).
    bool isHiding() const { return hiding_; }
    void EnableButtons(bool on);

    bool IsRaycastLocationValid(engine::Vector2 screenPoint,
                                const engine::Camera* eventCamera) const override;

protected:
    void Note(const char* action) const;

private:
    bool hiding_ = false;
};
