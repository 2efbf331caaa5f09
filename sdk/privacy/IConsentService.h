#pragma once
// The user's consent decisions, as the rest of the SDK sees them (found in the service
// registry by this interface). Statuses are answered from stored decisions at any time after
// start-up; a request completes only once the user has answered every view involved (or with
// an error in the result); ConsentStatusChanged is raised once for each type whose status a
// request changed. Main thread only.

#include "engine/core/Event.h"
#include "sdk/privacy/ConsentType.h"
#include "sdk/utility/Task.h"

namespace Lumenor::Privacy {

class IConsentService {
public:
    virtual ~IConsentService() = default;
    virtual engine::Event<ConsentType, ConsentStatus>& ConsentStatusChanged() = 0;
    // `consentType` is one single type; a mask answers Unknown (with a warning).
    virtual ConsentStatus GetConsentStatus(ConsentType consentType) = 0;
    // Sets every type of the mask, without raising ConsentStatusChanged and without saving.
    virtual void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) = 0;
    virtual Utility::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) = 0;
    virtual Utility::Task<ConsentViewResult> OpenConsentManagementAsync() = 0;
};

}  // namespace Lumenor::Privacy
