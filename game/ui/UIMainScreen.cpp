/*
 * The screen brings itself up on the two reset events, and each show refreshes the garage button
 * and decides which parts a new player sees. Activating a vehicle refreshes the garage button on
 * its own, without a show. The click handlers lead away from here: into gameplay, or to a shop
 * screen found through its static instance.
 */
#include "game/ui/UIMainScreen.h"

#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "game/core/GameEvents.h"
#include "game/core/LevelManager.h"
#include "game/economy/GarageManager.h"
#include "game/economy/VehicleUnlock.h"
#include "game/ui/UILevelShopScreen.h"
#include "game/ui/UIVehicleShopScreen.h"

ENGINE_COMPONENT(UIMainScreen, UIBaseScreen) {
    ENGINE_FIELD(newMapMarker);
    ENGINE_FIELD(garageNewMarker);
    ENGINE_FIELD(garageIcon);
    ENGINE_FIELD(upgradesPanel);
    ENGINE_FIELD(mapButton);
    ENGINE_FIELD(garageButton);
    ENGINE_FIELD(moneyDisplay);
    // The tap area in data is bound to this string, so it has to stay the same even if the C++
    // method is renamed.
    type.Method("OnClickTapToStart", &UIMainScreen::OnClickTapToStart);
    type.Method("OnClickMap", &UIMainScreen::OnClickMap);
    type.Method("OnClickGarage", &UIMainScreen::OnClickGarage);
}

void UIMainScreen::Awake() {
    instance = this;
    Subscribe(GameEvents::onReset, [this] { Show(); });
    Subscribe(GameEvents::onSlingshotReset, [this] { Show(); });
    Subscribe(GameEvents::onVehicleActivated, &UIMainScreen::UpdateGarageIcon);
    UIBaseScreen::Awake();
}

void UIMainScreen::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UIMainScreen::Show() {
    UIBaseScreen::Show();
    EnableButtons(true);
    UpdateGarageIcon();
    // With a play number of 0 the four parts are switched off, and from 1 on they are switched on;
    // both directions are set on every show, so no earlier state lingers.
    const bool played = LevelManager::currentPlayNumber() > 0;
    for (auto* o : {&upgradesPanel, &mapButton, &garageButton, &moneyDisplay})
        if (*o) (*o)->SetActive(played);
}

void UIMainScreen::UpdateGarageIcon() {
    GarageManager* garage = GarageManager::instance;
    if (!garage) return;
    // One available vehicle is enough to light the marker. It is set to false as well as true, so
    // it goes out once no vehicle is waiting.
    bool waiting = false;
    for (auto& v : garage->vehicleUnlocks)
        if (v && v->isAvailableToUnlock()) waiting = true;
    if (garageNewMarker) garageNewMarker->SetActive(waiting);
    if (garageIcon && garage->activeVehicle) {
        // Without a preview camera (or rendering) the icon keeps the picture it has.
        if (auto picture = garage->VehicleSnapshot(garage->activeVehicle->vehicleType))
            garageIcon->sprite = engine::Sprite::Create(picture);
    }
}

void UIMainScreen::OnClickTapToStart() {
    // Only the menu starts play: a tap while the screen goes away (or while it is up because
    // play was entered elsewhere) is the player's next gesture, not a start.
    if (GameEvents::state != GameEvents::State::MENU) return;
    EnableButtons(false);
    GameEvents::EnterGameplay();
    Hide();
}

void UIMainScreen::OnClickMap() {
    // In a scene without the map screen the click does nothing.
    if (UILevelShopScreen::instance) UILevelShopScreen::instance->Show();
}

void UIMainScreen::OnClickGarage() {
    if (UIVehicleShopScreen::instance) UIVehicleShopScreen::instance->Show();
}
