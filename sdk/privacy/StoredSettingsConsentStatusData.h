#pragma once
// The general consent store on the stored settings: each status is an integer under its
// type's key; a key never written, or holding anything but 0, 1 or 2, reads as Unknown. The
// settings commit at the end of every frame, so saving completes at once.

#include "sdk/privacy/IConsentStatusData.h"

namespace Lumenor::Privacy::Data {

// The status stored under `key` (Unknown when absent or not a status).
ConsentStatus ReadStoredConsentStatus(const std::string& key);

class StoredSettingsConsentStatusData : public IConsentStatusData {
public:
    Utility::Task<void> WaitForInitialization() override { return Utility::Task<void>::Completed(); }
    ConsentStatus GetConsentStatus(ConsentType consentType) override;
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
    Utility::Task<bool> SaveConsentStatuses() override { return Utility::Task<bool>::FromResult(true); }
};

}  // namespace Lumenor::Privacy::Data
