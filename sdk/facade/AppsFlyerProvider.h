#pragma once
// Install attribution: starts the attribution SDK (a stand-in, sdk/outside/AttributionSdk.h),
// turns its conversion answer into the analytics user properties "ad_network" and "campaign",
// and tells the facade (ReceivedConversionData) once the answer is in. With no answer within
// 10 s of real time the conversion counts as failed ("ad_network" = "unknown"); a late answer
// raises the event again (the facade starts ads once).

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace Quarrow::HyperCasual {

class AppsFlyerProvider : public engine::Behaviour {
public:
    static constexpr double ConversionTimeout = 10.0;

    bool hasGdprConsent = false;
    engine::Event<> ReceivedConversionData;
    bool HasConversionData() const { return hasConversionData_; }

    void Initialize(const std::string& appId, const std::string& devKey);
    void SetUninstallToken(const std::string& token);

    // The attribution SDK's callbacks (engine messages to this object).
    void onConversionDataSuccess(std::string conversionData);
    void onConversionDataFail(std::string error);
    void onAppOpenAttribution(std::string attributionData);
    void onAppOpenAttributionFailure(std::string error);
    void onInviteLinkGenerated(std::string link);
    void onInviteLinkGeneratedFailure(std::string error);
    void onOpenStoreLinkGenerated(std::string link);

private:
    engine::Routine ConversionTimeoutRoutine();
    void Received();
    bool hasConversionData_ = false;
    bool answered_ = false;
};

}  // namespace Quarrow::HyperCasual
