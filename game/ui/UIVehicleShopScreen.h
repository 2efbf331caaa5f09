#pragma once
// The garage: every enabled vehicle in garage order, each as a copy of the hidden `listItem`
// (see UIVehicleShopItem). The list is rebuilt on every show and refilled whenever another
// vehicle becomes active.

#include <vector>

#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/ui/UIBaseScreen.h"

namespace engine {
class RectTransform;
}

class UIVehicleShopItem;

class UIVehicleShopScreen : public UIBaseScreen {
public:
    static inline UIVehicleShopScreen* instance = nullptr;

    engine::Ref<UIVehicleShopItem> listItem;
    engine::Ref<engine::RectTransform> scrollContent;
    std::vector<engine::Ref<UIVehicleShopItem>> items;

    void Awake() override;
    void OnDestroy() override;
    using UIBaseScreen::Show;
    void Show() override;
    void Close();
    void RefreshShopItems();

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
