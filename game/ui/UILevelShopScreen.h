#pragma once
// The map screen, opened from the main screen: every level of the level manager in order, each
// as a copy of the hidden `listItem` (see UILevelShopItem), rebuilt on every show.

#include <vector>

#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "game/ui/UIBaseScreen.h"

namespace engine {
class RectTransform;
}

class UILevelShopItem;

class UILevelShopScreen : public UIBaseScreen {
public:
    static inline UILevelShopScreen* instance = nullptr;

    engine::Ref<UILevelShopItem> listItem;
    engine::Ref<engine::RectTransform> scrollContent;
    std::vector<engine::Ref<UILevelShopItem>> items;

    void Awake() override;
    void OnDestroy() override;
    using UIBaseScreen::Show;
    void Show() override;
    void Close();

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
