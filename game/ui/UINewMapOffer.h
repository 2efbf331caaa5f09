#pragma once
// The offer of the next map after an attempt that wrecked enough money for it: its name with
// a line "Unlocked" and its icon. Taking it buys the level (which resets into it); dismissing
// it resets to the same level. A designer button named in data, or the two fields here, call
// OnClickTake and OnClickDismiss.
//
// Trace: "new_map" {"action": "take" | "dismiss", "level": name}.

#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/ui/UIBaseScreen.h"

class UINewMapOffer : public UIBaseScreen {
public:
    static inline UINewMapOffer* instance = nullptr;

    engine::Ref<engine::Text> newUnlockTitle;
    engine::Ref<engine::Image> newUnlockIcon;
    engine::Ref<engine::Button> takeButton;
    engine::Ref<engine::Button> dismissButton;

    void Awake() override;
    void OnDestroy() override;
    void Show() override;
    using UIBaseScreen::Show;

    void OnClickTake();
    void OnClickDismiss();

    // The end of an attempt's result screens: the offer when the level manager says the next
    // map is due (and the scene has the offer), else the next reset.
    static void OfferOrReset();

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
