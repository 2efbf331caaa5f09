/*
 * Show rebuilds the rows from the level manager and binds row i to level i, so the list follows
 * the manager's order and its current state. Rows reach this screen through the static instance to
 * hide it after a choice.
 */
#include "game/ui/UILevelShopScreen.h"

#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/RectTransform.h"
#include "game/core/LevelManager.h"
#include "game/ui/UILevelShopItem.h"
#include "game/ui/UIListCopies.h"

ENGINE_COMPONENT(UILevelShopScreen, UIBaseScreen) {
    ENGINE_FIELD(listItem);
    ENGINE_FIELD(scrollContent);
    type.Method("Close", &UILevelShopScreen::Close);
}

void UILevelShopScreen::Awake() {
    instance = this;
    if (listItem) listItem->gameObject()->SetActive(false);
    UIBaseScreen::Awake();
}

void UILevelShopScreen::OnDestroy() {
    // A newer screen may have taken over the instance; it must not be cleared by the older one.
    if (instance == this) instance = nullptr;
}

void UILevelShopScreen::Show() {
    UIBaseScreen::Show();
    LevelManager* manager = LevelManager::instance;
    const std::size_t count = manager ? manager->levels.size() : 0;
    UIListCopies::Rebuild(listItem, items, count);
    // Without a manager the count is 0 and no rows exist, so the null pointer is never followed;
    // without a template the list is empty too.
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->Fill(manager->levels[i].get());
    EnableButtons(true);
    if (scrollContent) scrollContent->SetAnchoredPosition({0, 0});
}

void UILevelShopScreen::Close() {
    EnableButtons(false);
    Hide();
}
