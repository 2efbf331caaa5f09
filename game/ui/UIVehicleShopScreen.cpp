/*
 * Fills the garage list from the garage manager on each show, pairing row i with the vehicle at
 * index i. Between shows a change of active vehicle refills the existing rows from the vehicle
 * that each one holds, so the list itself is only rebuilt by the next show.
 */
#include "game/ui/UIVehicleShopScreen.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameEvents.h"
#include "game/economy/GarageManager.h"
#include "game/ui/UIListCopies.h"
#include "game/ui/UIVehicleShopItem.h"

ENGINE_COMPONENT(UIVehicleShopScreen, UIBaseScreen) {
    ENGINE_FIELD(listItem);
    ENGINE_FIELD(scrollContent);
    type.Method("Close", &UIVehicleShopScreen::Close);
}

void UIVehicleShopScreen::Awake() {
    instance = this;
    if (listItem) listItem->gameObject()->SetActive(false);
    Subscribe(GameEvents::onVehicleActivated, &UIVehicleShopScreen::RefreshShopItems);
    UIBaseScreen::Awake();
}

void UIVehicleShopScreen::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UIVehicleShopScreen::Show() {
    UIBaseScreen::Show();
    GarageManager* garage = GarageManager::instance;
    const std::size_t count = garage ? garage->vehicleUnlocks.size() : 0;
    UIListCopies::Rebuild(listItem, items, count);
    // With no garage the count is 0, and `garage` is dereferenced only inside this loop. That
    // depends on Rebuild leaving no more rows than the count it was given.
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->Fill(garage->vehicleUnlocks[i].get());
    EnableButtons(true);
    if (scrollContent) scrollContent->SetAnchoredPosition({0, 0});
}

void UIVehicleShopScreen::Close() {
    EnableButtons(false);
    Hide();
}

void UIVehicleShopScreen::RefreshShopItems() {
    for (auto& item : items)
        if (item) item->Fill(item->unlock.get());
}
