#pragma once
// The game's level analytics: counts level starts over the install ("TimesPlayed") and reports
// starts, fails and completions through the SDK's event sink, and to the social SDK's app
// events once that is initialised. Subscribed to the hub when the component starts.

#include <map>
#include <optional>
#include <string>

#include "engine/core/Behaviour.h"

class ADCAnalyticsManager : public engine::Behaviour {
public:
    static constexpr int NumberedEventsBelow = 100;

    int timesPlayed() const;
    void SetTimesPlayed(int value);

    static void TrackEvent(const std::string& evt, const std::optional<std::map<std::string, std::string>>& data = {});

    void Start() override;
    void OnDestroy() override;

private:
    void OnReset();
    void OnLevelFail();
    void OnLevelComplete();
    std::map<std::string, std::string> LevelParameter() const;
};
