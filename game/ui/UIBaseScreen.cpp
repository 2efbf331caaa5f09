/*
 * Drives a screen as a panel plus an animator: Show and Hide merely start a state, and the event
 * at the clip's end calls the matching finish method, which runs the stored callback. Hide raises
 * hiding_ for a visible panel, while Show, HideInstant and the end of the hide animation lower it,
 * and the raycast filter reads it.
 */
#include "game/ui/UIBaseScreen.h"

#include <utility>

#include "engine/anim/Animator.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Selectable.h"

ENGINE_COMPONENT(UIBaseScreen, engine::Behaviour) {
    ENGINE_FIELD(panel);
    ENGINE_FIELD(startHidden);
    // Show and Hide are overloaded, so the casts select the versions without arguments.
    type.Method("Show", static_cast<void (UIBaseScreen::*)()>(&UIBaseScreen::Show));
    type.Method("Hide", static_cast<void (UIBaseScreen::*)()>(&UIBaseScreen::Hide));
    type.Method("HideInstant", &UIBaseScreen::HideInstant);
    type.Method("OnShowAnimationFinished", &UIBaseScreen::OnShowAnimationFinished);
    type.Method("OnHideAnimationFinished", &UIBaseScreen::OnHideAnimationFinished);
}

void UIBaseScreen::Awake() {
    anim = GetComponent<engine::Animator>();
    for (engine::Button* b : GetComponentsInChildren<engine::Button>()) _buttons.emplace_back(b);
    if (panel) panel->SetActive(!startHidden);
    // Plays the state directly, so a screen that starts visible traces no "show" and skips the
    // Show() of derived screens.
    if (!startHidden && anim) anim->Play("Show", -1, 0.f);
}

void UIBaseScreen::Show() {
    Note("show");
    hiding_ = false;
    if (panel) panel->SetActive(true);
    if (anim) anim->Play("Show", -1, 0.f);
}

void UIBaseScreen::Show(std::function<void()> callback) {
    // Replaces a callback still pending. The call below is virtual, so a derived screen fills its
    // content on this path too.
    showCallback = std::move(callback);
    Show();
}

void UIBaseScreen::Hide() {
    Note("hide");
    if (!anim) return;
    anim->Play("Hide", -1, 0.f);
    // Only a panel that is up goes away; a hidden one has nothing left to take taps.
    hiding_ = isVisible();
}

void UIBaseScreen::Hide(std::function<void()> callback) {
    hideCallback = std::move(callback);
    Hide();
}

void UIBaseScreen::HideInstant() {
    Note("hide_instant");
    hiding_ = false;
    if (anim) anim->Play("Idle");
    if (panel) panel->SetActive(false);
}

void UIBaseScreen::OnHideAnimationFinished() {
    hiding_ = false;
    // Switched off before the trace and the callback, so both come when isVisible() is already
    // false.
    if (panel) panel->SetActive(false);
    Note("hidden");
    if (hideCallback) {
        // Cleared before the call: the callback may hide or show this screen again.
        auto callback = std::exchange(hideCallback, nullptr);
        callback();
    }
}

void UIBaseScreen::OnShowAnimationFinished() {
    Note("shown");
    if (showCallback) {
        // Emptied first, so a callback that hands Show a new one does not have it wiped
        // afterwards.
        auto callback = std::exchange(showCallback, nullptr);
        callback();
    }
}

bool UIBaseScreen::isVisible() const {
    // Reads the panel's own flag: an inactive parent does not matter, and a panel still fading out
    // counts as visible.
    return panel && panel->activeSelf();
}

bool UIBaseScreen::IsRaycastLocationValid(engine::Vector2, const engine::Camera*) const {
    return !hiding_;
}

void UIBaseScreen::EnableButtons(bool on) {
    for (auto& b : _buttons)
        if (b) b->SetInteractable(on);
}

void UIBaseScreen::Note(const char* action) const {
    if (!engine::Trace::enabled()) return;
    const std::string& name = gameObject()->name();
    engine::Trace::Write("screen", {{"screen", name}, {"event", name + "." + action}});
}
