#pragma once
// The main screen of the crash arena: the tap to start, the balance, the upgrades, the map and
// the garage. It shows on every reset and after a release too weak to fire the slingshot; the
// upgrades panel, the map and garage buttons and the balance appear only once a level has been
// played. The garage button carries a picture of the active vehicle and a marker while a
// vehicle waits to be unlocked.
//
// The tap to start (OnClickTapToStart, bound to the UITapToStart area in data) disables the
// buttons, enters gameplay and hides the screen; outside the menu state it does nothing. The
// map and garage buttons open the level shop and the vehicle shop.

#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/ui/UIBaseScreen.h"

namespace engine {
class Image;
}

class UIMainScreen : public UIBaseScreen {
public:
    static inline UIMainScreen* instance = nullptr;

    engine::Ref<engine::GameObject> newMapMarker;
    engine::Ref<engine::GameObject> garageNewMarker;
    engine::Ref<engine::Image> garageIcon;
    engine::Ref<engine::GameObject> upgradesPanel;
    engine::Ref<engine::GameObject> mapButton;
    engine::Ref<engine::GameObject> garageButton;
    engine::Ref<engine::GameObject> moneyDisplay;

    using UIBaseScreen::Show;
    void Awake() override;
    void OnDestroy() override;
    void Show() override;
    void UpdateGarageIcon();
    void OnClickTapToStart();
    void OnClickMap();
    void OnClickGarage();

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
