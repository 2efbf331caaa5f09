#pragma once
// The advertising-identifier consent follows the platform's ad-tracking choice: it is asked
// for at every start (so a change made in the system's settings shows at the next start, with
// one change report) and kept under the type's stored-settings key. The app cannot set it.
// Reports of a change arrive on a later frame than the call that caused them, so that the
// controller that creates this store is subscribed by then.

#include <memory>
#include <optional>

#include "sdk/privacy/IConsentStatusData.h"

namespace Lumenor::Privacy::Data {

class EngineAdvertisingIdentifierStatusData : public IAdvertisingIdentifierStatusData {
public:
    EngineAdvertisingIdentifierStatusData();

    ConsentStatus GetConsentStatus() override;
    void SetConsentStatus(ConsentStatus consentStatus) override;
    Utility::Task<void> WaitForInitialization() override;
    engine::Event<ConsentStatus>& ConsentStatusChanged() override { return consentStatusChanged_; }

    static std::string ConsentStatusPrefKey();
    ConsentStatus CachedConsentStatus() const;
    void SetCachedConsentStatus(ConsentStatus status);
    bool IsConsentStatusCached() const;
    bool IsRequestPending() const {
        return askingForAdvertisingIdentifier_ && !askingForAdvertisingIdentifier_->IsCompleted();
    }

private:
    void RequestAdvertisingIdentifier();
    void OnAdvertisingIdentifier(bool trackingEnabled);

    std::optional<Utility::TaskCompletionSource<bool>> askingForAdvertisingIdentifier_;
    bool receivedCallback_ = false;
    engine::Event<ConsentStatus> consentStatusChanged_;
    // Answers that arrive after the store is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Lumenor::Privacy::Data
