/*
 * OfferOrReset decides between showing this offer and going on to the next reset. Once the offer
 * is up, both answers end in EnterReset and Hide, and taking it buys the level first. The level is
 * not stored: Show and each click handler ask the level manager for the next one again.
 */
#include "game/ui/UINewMapOffer.h"

#include "engine/anim/Animator.h"
#include "engine/core/Trace.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Sprite.h"
#include "game/core/GameEvents.h"
#include "game/core/LevelManager.h"

ENGINE_COMPONENT(UINewMapOffer, UIBaseScreen) {
    ENGINE_FIELD(newUnlockTitle);
    ENGINE_FIELD(newUnlockIcon);
    ENGINE_FIELD(takeButton);
    ENGINE_FIELD(dismissButton);
    type.Method("OnClickTake", &UINewMapOffer::OnClickTake);
    type.Method("OnClickDismiss", &UINewMapOffer::OnClickDismiss);
}

void UINewMapOffer::Awake() {
    instance = this;
    if (takeButton) Subscribe(takeButton->onClick, &UINewMapOffer::OnClickTake);
    if (dismissButton) Subscribe(dismissButton->onClick, &UINewMapOffer::OnClickDismiss);
    UIBaseScreen::Awake();
}

void UINewMapOffer::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UINewMapOffer::Show() {
    UIBaseScreen::Show();
    EnableButtons(true);
    Level* next = LevelManager::nextLevel();
    // With no next level the screen is up all the same, its title and icon unchanged.
    if (!next) return;
    if (newUnlockTitle) newUnlockTitle->SetText(next->gameObject()->name() + "\nUnlocked");
    if (newUnlockIcon && next->icon) newUnlockIcon->sprite = engine::Sprite::Create(next->icon);
}

void UINewMapOffer::OfferOrReset() {
    // The instance is tested first, so the level manager is not asked at all in a scene without
    // the offer.
    if (instance && LevelManager::ShowNewLevelUnlock())
        instance->Show();
    else
        GameEvents::EnterReset(false);
}

void UINewMapOffer::OnClickTake() {
    EnableButtons(false);
    if (anim) anim->SetBool("NewMap", false);
    // Read once, before the purchase, so that the trace and BuyLevel use the same level. If there
    // is none, the trace carries an empty name and the plain reset follows.
    Level* next = LevelManager::nextLevel();
    engine::Trace::Write("new_map", {{"action", "take"}, {"level", next ? next->gameObject()->name() : ""}});
    // Buying resets into the level; the plain reset after it then finds the menu and does nothing.
    if (next) LevelManager::BuyLevel(next);
    GameEvents::EnterReset(false);
    Hide();
}

void UINewMapOffer::OnClickDismiss() {
    EnableButtons(false);
    if (anim) anim->SetBool("NewMap", false);
    Level* next = LevelManager::nextLevel();
    engine::Trace::Write("new_map",
                         {{"action", "dismiss"}, {"level", next ? next->gameObject()->name() : ""}});
    GameEvents::EnterReset(false);
    Hide();
}
