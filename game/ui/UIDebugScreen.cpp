#include "game/ui/UIDebugScreen.h"

#include "engine/core/Trace.h"
#include "engine/data/FieldCodec.h"
#include "engine/storage/Settings.h"
#include "game/core/Currencies.h"
#include "game/core/GameEvents.h"
#include "game/economy/UpgradeManager.h"
#include "game/vehicles/TrafficManager.h"
#include "sdk/facade/Kavlo.h"

ENGINE_COMPONENT(UIDebugScreen, UIBaseScreen) {
    ENGINE_FIELD(trafficManager);
    ENGINE_FIELD(worldObjects);
    ENGINE_FIELD(trafficStatus);
    ENGINE_FIELD(worldStatus);
    ENGINE_FIELD(worldToggle);
    ENGINE_FIELD(trafficToggle);
    ENGINE_FIELD(worldButton);
    ENGINE_FIELD(trafficButton);
    ENGINE_FIELD(resetButton);
    ENGINE_FIELD(adsStatus);
    type.Method("OnClickWorldToggle", &UIDebugScreen::OnClickWorldToggle);
    type.Method("OnClickTrafficToggle", &UIDebugScreen::OnClickTrafficToggle);
    type.Method("OnClickReset", &UIDebugScreen::OnClickReset);
}

void UIDebugScreen::Awake() {
    instance = this;
    if (worldButton) Subscribe(worldButton->onClick, &UIDebugScreen::OnClickWorldToggle);
    if (trafficButton) Subscribe(trafficButton->onClick, &UIDebugScreen::OnClickTrafficToggle);
    if (resetButton) Subscribe(resetButton->onClick, &UIDebugScreen::OnClickReset);
    UIBaseScreen::Awake();
}

std::string UIDebugScreen::AdsStatusText() {
    const std::string provider = Quarrow::HyperCasual::Kavlo::ActiveAdsProvider();
    return provider.empty() ? "Ads: not started" : "Ads: " + provider;
}

void UIDebugScreen::Show() {
    if (adsStatus) adsStatus->SetText(AdsStatusText());
    UIBaseScreen::Show();
}

void UIDebugScreen::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UIDebugScreen::OnClickWorldToggle() {
    worldToggle = !worldToggle;
    for (auto& object : worldObjects)
        if (object) object->SetActive(worldToggle);
    if (worldStatus) worldStatus->SetText(worldToggle ? "World: ON" : "World: OFF");
    engine::Trace::Write("debug", {{"action", "world"}, {"on", worldToggle}});
}

void UIDebugScreen::OnClickTrafficToggle() {
    const bool wasOn = trafficToggle;
    trafficToggle = !trafficToggle;
    if (TrafficManager* traffic = trafficManager ? trafficManager.get() : TrafficManager::instance)
        traffic->SetTrafficMultiplier(wasOn ? 0.f : 1.f);
    if (trafficStatus) trafficStatus->SetText(trafficToggle ? "Traffic: MAX" : "Traffic: MIN");
    engine::Trace::Write("debug", {{"action", "traffic"}, {"on", trafficToggle}});
}

void UIDebugScreen::OnClickReset() {
    engine::Trace::Write("debug", {{"action", "reset"}, {"on", true}});
    Currencies::money().Set(0);
    if (UpgradeManager::instance)
        for (auto& upgrade : UpgradeManager::instance->upgrades)
            if (upgrade) upgrade->ResetUpgrade();
    engine::Settings::DeleteAll();
    GameEvents::EnterReset(false);
}
