#pragma once
// The developer's panel: switch the scenery off and on, switch the traffic between none and
// full, and wipe the player's progress. The wipe sets money to 0, resets every upgrade, deletes
// every stored setting (the SDK's included) and resets the arena. Each show also names the ad
// provider the SDK runs on (`adsStatus`), so a build's choice of network can be checked on screen.
//
// Trace: "debug" {"action": "world" | "traffic" | "reset", "on": state}.

#include <string>
#include <vector>

#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/ui/UIBaseScreen.h"

class TrafficManager;

class UIDebugScreen : public UIBaseScreen {
public:
    static inline UIDebugScreen* instance = nullptr;

    engine::Ref<TrafficManager> trafficManager;
    std::vector<engine::Ref<engine::GameObject>> worldObjects;
    engine::Ref<engine::Text> trafficStatus;
    engine::Ref<engine::Text> worldStatus;
    bool worldToggle = true;
    bool trafficToggle = false;
    engine::Ref<engine::Button> worldButton;
    engine::Ref<engine::Button> trafficButton;
    engine::Ref<engine::Button> resetButton;
    engine::Ref<engine::Text> adsStatus;

    void Awake() override;
    void Show() override;
    using UIBaseScreen::Show;
    // "Ads: " and the active provider's name, or "Ads: not started" before ads start.
    static std::string AdsStatusText();
    void OnDestroy() override;

    void OnClickWorldToggle();
    void OnClickTrafficToggle();
    void OnClickReset();

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
