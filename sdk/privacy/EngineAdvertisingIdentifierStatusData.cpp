/*
 * Asks the platform for the advertising identifier, reduces the answer to Granted or Denied, and
 * stores it in the engine settings. The constructor starts the first request; GetConsentStatus
 * starts another only while nothing is stored. A changed status is stored at once, but its event
 * and the end of the request follow on the next frame, in that order. Callbacks check alive_
 * first, since they can run after the store is destroyed.
 */
#include "sdk/privacy/EngineAdvertisingIdentifierStatusData.h"

#include "engine/storage/Settings.h"
#include "sdk/logging/Log.h"
#include "sdk/privacy/AdvertisingIdentifierPlatform.h"
#include "sdk/privacy/StoredSettingsConsentStatusData.h"
#include "sdk/utility/Type.h"

namespace Lumenor::Privacy::Data {

EngineAdvertisingIdentifierStatusData::EngineAdvertisingIdentifierStatusData() {
    RequestAdvertisingIdentifier();
}

std::string EngineAdvertisingIdentifierStatusData::ConsentStatusPrefKey() {
    return ConsentStatusDataUtility::GetConsentStatusPrefKey(ConsentType::AdvertisingIdentifier);
}
ConsentStatus EngineAdvertisingIdentifierStatusData::CachedConsentStatus() const {
    return ReadStoredConsentStatus(ConsentStatusPrefKey());
}
void EngineAdvertisingIdentifierStatusData::SetCachedConsentStatus(ConsentStatus status) {
    engine::Settings::SetInt(ConsentStatusPrefKey(), static_cast<int>(status));
}
// Tests for the key itself, which tells a stored Unknown (0) from no stored status at all.
bool EngineAdvertisingIdentifierStatusData::IsConsentStatusCached() const {
    return engine::Settings::HasKey(ConsentStatusPrefKey());
}

void EngineAdvertisingIdentifierStatusData::RequestAdvertisingIdentifier() {
    // One request runs at a time; a completed one is replaced by a new source.
    if (IsRequestPending()) return;
    askingForAdvertisingIdentifier_.emplace();
    // Both fields are reset before the platform call, so an answer arriving during that call
    // already finds them ready.
    receivedCallback_ = false;
    std::weak_ptr<bool> alive = alive_;
    bool asked = AdvertisingIdentifierPlatform::RequestAdvertisingIdentifier(
        [this, alive](const std::string&, bool trackingEnabled, const std::string&) {
            if (alive.expired()) return;
            OnAdvertisingIdentifier(trackingEnabled);
        });
    // False means the platform took no request and no answer will come, so the status below
    // becomes Denied.
    if (asked) return;
    auto request = *askingForAdvertisingIdentifier_;
    if (CachedConsentStatus() != ConsentStatus::Denied) {
        SetCachedConsentStatus(ConsentStatus::Denied);
        // The source stays incomplete until this runs, so IsRequestPending holds until listeners
        // have been told.
        RunNextFrame([this, alive, request]() mutable {
            if (alive.expired()) return;
            consentStatusChanged_.Invoke(ConsentStatus::Denied);
            request.TrySetResult(false);
        });
        return;
    }
    request.TrySetResult(false);
}

void EngineAdvertisingIdentifierStatusData::OnAdvertisingIdentifier(bool trackingEnabled) {
    // Only the first answer to a request counts.
    if (receivedCallback_ || !askingForAdvertisingIdentifier_) return;
    receivedCallback_ = true;
    auto request = *askingForAdvertisingIdentifier_;
    ConsentStatus status = trackingEnabled ? ConsentStatus::Granted : ConsentStatus::Denied;
    // With Granted stored and tracking now off, Denied is stored and reported; with tracking still
    // on, nothing is reported and the request completes immediately.
    if (!IsConsentStatusCached() || status != CachedConsentStatus()) {
        SetCachedConsentStatus(status);
        // A fresh check is needed because the store may be destroyed before the next frame.
        std::weak_ptr<bool> alive = alive_;
        RunNextFrame([this, alive, request, status]() mutable {
            if (alive.expired()) return;
            consentStatusChanged_.Invoke(status);
            // True records that the platform answered, whatever the choice was; a refused request
            // completes with false.
            request.TrySetResult(true);
        });
        return;
    }
    request.TrySetResult(true);
}

ConsentStatus EngineAdvertisingIdentifierStatusData::GetConsentStatus() {
    if (IsConsentStatusCached()) return CachedConsentStatus();
    RequestAdvertisingIdentifier();
    // This call answers Unknown even if the request has just stored a status; the next call reads
    // it.
    return ConsentStatus::Unknown;
}

void EngineAdvertisingIdentifierStatusData::SetConsentStatus(ConsentStatus) {
    Log::Warning("You can't set advertising identifier consent status. This action will have no effect!");
}

Utility::Task<void> EngineAdvertisingIdentifierStatusData::WaitForInitialization() {
    if (!askingForAdvertisingIdentifier_) return Utility::Task<void>::Completed();
    Utility::TaskCompletionSource<void> ready;
    // Drops the bool, so waiting ends the same way whether the platform answered or refused the
    // request.
    askingForAdvertisingIdentifier_->GetTask().ContinueWith(
        [ready](const Utility::Task<bool>&) mutable { ready.TrySetResult(); });
    return ready.GetTask();
}

// The controller finds this class through its interface, not through this name.
static const Utility::ClassRegistration<EngineAdvertisingIdentifierStatusData,
                                        IAdvertisingIdentifierStatusData>
    registration{"Lumenor.Privacy.Data.EngineAdvertisingIdentifierStatusData"};
static const Utility::InterfaceRegistration<IAdvertisingIdentifierStatusData> advertisingIdentifierStatusInterface{
    "Lumenor.Privacy.Data.IAdvertisingIdentifierStatusData"};

}  // namespace Lumenor::Privacy::Data
