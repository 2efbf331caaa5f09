/*
 * Shows one vehicle of the garage list and lets the player pick it or earn it with a rewarded
 * video. Fill binds the vehicle and sets the entry's look; the two buttons then act on the stored
 * `unlock`, Select for an owned vehicle and Unlock for one not yet owned. When either succeeds,
 * the vehicle goes to GarageManager and the shop screen is hidden.
 */
#include "game/ui/UIVehicleShopItem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "game/economy/GarageManager.h"
#include "game/economy/VehicleUnlock.h"
#include "game/ui/UIStyle.h"
#include "game/ui/UIVehicleShopScreen.h"
#include "sdk/controllers/RewardedController.h"

using Code::KavloControllers::RewardedController;
using Code::KavloControllers::RewardedVariant;

ENGINE_COMPONENT(UIVehicleShopItem, engine::Behaviour) {
    ENGINE_FIELD(border);
    ENGINE_FIELD(icon);
    ENGINE_FIELD(unlockButton);
}

void UIVehicleShopItem::Awake() {
    // The copies made from the list's hidden entry wire themselves once.
    if (wired_) return;
    wired_ = true;
    if (auto* select = GetComponent<engine::Button>()) select->onClick.Add([this] { Select(); }, this);
    if (unlockButton) unlockButton->onClick.Add([this] { Unlock(); }, this);
}

void UIVehicleShopItem::Fill(VehicleUnlock* vehicle) {
    // A null vehicle is stored too, which makes both buttons do nothing, while the entry's look
    // stays as it was.
    unlock = vehicle;
    if (!vehicle) return;
    GarageManager* garage = GarageManager::instance;
    if (icon) {
        std::shared_ptr<engine::Texture2D> picture;
        if (garage) picture = garage->VehicleSnapshot(vehicle->vehicleType);
        if (!picture) picture = vehicle->icon;  // no display car to photograph
        // With neither a snapshot nor an icon the sprite already on the entry is kept.
        if (picture) icon->sprite = engine::Sprite::Create(picture);
    }
    const bool owned = vehicle->isOwned();
    if (owned) {
        if (border) border->color = vehicle->isActive() ? UIStyle::kGreen : UIStyle::kInk;
        if (icon) icon->color = engine::Color::white();
        if (unlockButton) unlockButton->gameObject()->SetActive(false);
    } else {
        if (border) border->color = UIStyle::kInk;
        // The black tint hides the picture's colours while the vehicle is locked; Unlock sets it
        // back to white.
        if (icon) icon->color = engine::Color::black();
        // Both must hold, so a locked entry shows no button when its vehicle cannot be unlocked
        // yet or no video is ready.
        const bool offer = vehicle->isAvailableToUnlock() &&
                           RewardedController::IsRewardedAvailable(RewardedVariant::RV_CLAIMCART);
        if (unlockButton) {
            unlockButton->gameObject()->SetActive(offer);
            // Unlock switches the button off while its video runs, so filling the entry again has
            // to make it pressable.
            unlockButton->SetInteractable(true);
        }
    }
}

void UIVehicleShopItem::Select() {
    // Locked entries ignore the press, so a vehicle cannot become active before it is owned.
    if (!unlock || !unlock->isOwned()) return;
    engine::Trace::Write("shop",
                         {{"item", "garage"}, {"vehicle", unlock->typeName()}, {"result", "selected"}});
    if (GarageManager::instance) GarageManager::instance->SetActiveVehicle(unlock.get());
    if (UIVehicleShopScreen::instance) UIVehicleShopScreen::instance->Hide();
}

void UIVehicleShopItem::Unlock() {
    if (!unlock || unlock->isOwned()) return;
    // Blocks a second press while the video is pending; the callback enables the button again on a
    // refusal and hides it on a claim.
    if (unlockButton) unlockButton->SetInteractable(false);
    // The entry may be gone when the video ends, so the callback tests this Ref, and the vehicle,
    // before using them.
    engine::Ref<UIVehicleShopItem> self(this);
    RewardedController::ShowRewarded(RewardedVariant::RV_CLAIMCART, [self](bool earned) {
        if (!self || !self->unlock) return;
        if (!earned) {
            engine::Trace::Write(
                "shop", {{"item", "garage"}, {"vehicle", self->unlock->typeName()}, {"result", "refused"}});
            if (self->unlockButton) self->unlockButton->SetInteractable(true);
            return;
        }
        engine::Trace::Write(
            "shop", {{"item", "garage"}, {"vehicle", self->unlock->typeName()}, {"result", "claimed"}});
        // Takes off the locked look directly, as Fill is not called again here.
        if (self->unlockButton) self->unlockButton->gameObject()->SetActive(false);
        if (self->icon) self->icon->color = engine::Color::white();
        if (GarageManager::instance) GarageManager::instance->ClaimVehicle(self->unlock.get());
        if (UIVehicleShopScreen::instance) UIVehicleShopScreen::instance->Hide();
    });
}
