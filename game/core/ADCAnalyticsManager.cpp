/*
 * Reports level starts, failures and completions as analytics events. Start subscribes to three
 * hub events and OnDestroy removes the same three. The number of starts is kept in the settings,
 * and OnReset raises it before the later fail and completion events read it.
 */
#include "game/core/ADCAnalyticsManager.h"

#include "engine/core/TypeInfo.h"
#include "engine/storage/Settings.h"
#include "game/core/GameEvents.h"
#include "sdk/facade/FirebaseBinding.h"
#include "sdk/outside/FacebookSdk.h"

ENGINE_COMPONENT(ADCAnalyticsManager, engine::Behaviour) {}

int ADCAnalyticsManager::timesPlayed() const { return engine::Settings::GetInt("TimesPlayed", 0); }

void ADCAnalyticsManager::SetTimesPlayed(int value) { engine::Settings::SetInt("TimesPlayed", value); }

void ADCAnalyticsManager::TrackEvent(const std::string& evt, const std::optional<std::map<std::string, std::string>>& data) {
    if (data) {
        Quarrow::HyperCasual::FirebaseBinding::LogEvent(evt, *data);
    } else {
        Quarrow::HyperCasual::FirebaseBinding::LogEvent(evt);
    }
    // The optional map is replaced by an empty one here, whereas Firebase gets a separate call
    // without parameters.
    if (Outside::FacebookSdk::IsInitialized()) Outside::FacebookSdk::LogAppEvent(evt, data.value_or(std::map<std::string, std::string>{}));
}

void ADCAnalyticsManager::Start() {
    GameEvents::onReset.Add(this, &ADCAnalyticsManager::OnReset);
    GameEvents::onTrafficStopLevelFail.Add(this, &ADCAnalyticsManager::OnLevelFail);
    GameEvents::onTrafficStopLevelComplete.Add(this, &ADCAnalyticsManager::OnLevelComplete);
}

void ADCAnalyticsManager::OnDestroy() {
    GameEvents::onReset.Remove(this, &ADCAnalyticsManager::OnReset);
    GameEvents::onTrafficStopLevelFail.Remove(this, &ADCAnalyticsManager::OnLevelFail);
    GameEvents::onTrafficStopLevelComplete.Remove(this, &ADCAnalyticsManager::OnLevelComplete);
}

std::map<std::string, std::string> ADCAnalyticsManager::LevelParameter() const {
    // The count is part of the key, not the value: after the third start the key is "level_id3".
    return {{"level_id" + std::to_string(timesPlayed()), " "}};
}

void ADCAnalyticsManager::OnReset() {
    // Counting comes first, so the first start with no stored count is reported as level 1.
    SetTimesPlayed(timesPlayed() + 1);
    const int n = timesPlayed();
    // Numbered names stop at 99; start 100 sends only the general event.
    if (n < NumberedEventsBelow) TrackEvent("level_" + std::to_string(n) + "_start");
    TrackEvent("level_start", LevelParameter());
}

void ADCAnalyticsManager::OnLevelFail() { TrackEvent("level_failed", LevelParameter()); }

void ADCAnalyticsManager::OnLevelComplete() {
    const int n = timesPlayed();
    if (n < NumberedEventsBelow) TrackEvent("level_" + std::to_string(n) + "_completed");
}
