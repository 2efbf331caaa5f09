#pragma once
// The consent service's one door to the stored statuses: the advertising identifier goes to
// the platform-following store, every other type to the general store named in the consent
// configuration. A missing store answers Unknown and keeps nothing.

#include <memory>
#include <string>

#include "sdk/privacy/IConsentStatusData.h"

namespace Lumenor::Privacy::Data {

class ConsentStatusController : public IConsentStatusData {
public:
    // Creates the general store from its class name, and the advertising-identifier store from
    // the first class that implements it.
    explicit ConsentStatusController(const std::string& consentStatusDataTypeName);
    ~ConsentStatusController() override;

    Utility::Task<void> WaitForInitialization() override;
    ConsentStatus GetConsentStatus(ConsentType consentType) override;
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
    Utility::Task<bool> SaveConsentStatuses() override;

    // Changes reported by the advertising-identifier store, as (AdvertisingIdentifier, status).
    engine::Event<ConsentType, ConsentStatus>& ConsentStatusChanged() { return consentStatusChanged_; }

    IConsentStatusData* consentStatusData() const { return consentStatusData_.get(); }
    IAdvertisingIdentifierStatusData* advertisingIdentifierStatusData() const {
        return advertisingIdentifierStatusData_.get();
    }

private:
    std::shared_ptr<IConsentStatusData> consentStatusData_;
    std::shared_ptr<IAdvertisingIdentifierStatusData> advertisingIdentifierStatusData_;
    engine::Event<ConsentType, ConsentStatus> consentStatusChanged_;
    engine::Subscription advertisingSubscription_;
};

}  // namespace Lumenor::Privacy::Data
