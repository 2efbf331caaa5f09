#pragma once
// Shown after buying a level that adds traffic cars: "NAME Unlocked" and one entry per new car
// (copies of the hidden list item, beside it). Continue hides the screen.
//
// Trace: "new_level" {"level": name, "cars": [carName, ...]}.

#include <string>
#include <vector>

#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/ui/UIBaseScreen.h"
#include "game/ui/UICarUnlockItem.h"

class Level;

class UINewLevelScreen : public UIBaseScreen {
public:
    static inline UINewLevelScreen* instance = nullptr;

    engine::Ref<engine::Text> title;
    engine::Ref<UICarUnlockItem> listItem;
    std::vector<engine::Ref<UICarUnlockItem>> items;
    engine::Ref<engine::Button> continueButton;

    void Awake() override;
    void OnDestroy() override;
    void Show(Level* level);
    using UIBaseScreen::Show;
    void OnClickContinue();

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
