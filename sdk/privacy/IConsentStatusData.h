#pragma once
// Where consent statuses are kept. A general store keeps every type but the advertising
// identifier; the advertising-identifier store follows the platform's ad-tracking setting and
// cannot be set by the app.

#include "engine/core/Event.h"
#include "sdk/privacy/ConsentType.h"
#include "sdk/utility/Task.h"

namespace Lumenor::Privacy::Data {

class IConsentStatusData {
public:
    virtual ~IConsentStatusData() = default;
    // Completes when the store can be used.
    virtual Utility::Task<void> WaitForInitialization() = 0;
    virtual ConsentStatus GetConsentStatus(ConsentType consentType) = 0;
    virtual void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) = 0;
    // Completes with true once saved.
    virtual Utility::Task<bool> SaveConsentStatuses() = 0;
};

class IAdvertisingIdentifierStatusData {
public:
    virtual ~IAdvertisingIdentifierStatusData() = default;
    virtual ConsentStatus GetConsentStatus() = 0;
    virtual void SetConsentStatus(ConsentStatus consentStatus) = 0;
    virtual Utility::Task<void> WaitForInitialization() = 0;
    // Raised when the platform's setting changed the stored status.
    virtual engine::Event<ConsentStatus>& ConsentStatusChanged() = 0;
};

// Keys of the stored statuses: "consent_status_" + the type's name ("consent_status_Analytics"),
// holding Unknown 0, Granted 1, Denied 2.
class ConsentStatusDataUtility {
public:
    static constexpr std::string_view ConsentStatusPrefKeyPrefix = "consent_status_";
    static std::string GetConsentStatusPrefKey(ConsentType consentType) {
        return std::string(ConsentStatusPrefKeyPrefix) + ToString(consentType);
    }
};

}  // namespace Lumenor::Privacy::Data
