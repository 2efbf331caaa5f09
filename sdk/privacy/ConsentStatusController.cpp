/*
 * Holds one general store and one advertising-identifier store, and sends each call to one of them
 * by consent type. The constructor creates both and subscribes to the second one's changes, which
 * it raises again with the type added; the destructor ends that subscription. Either store can be
 * null for the controller's whole life, so the methods test the pointer before using it. Waiting
 * covers both stores, while saving concerns the general one alone.
 */
#include "sdk/privacy/ConsentStatusController.h"

#include "engine/core/Trace.h"
#include "sdk/logging/Log.h"
#include "sdk/utility/ReflectionUtility.h"

namespace Lumenor::Privacy::Data {

ConsentStatusController::ConsentStatusController(const std::string& consentStatusDataTypeName) {
    consentStatusData_ =
        Utility::ReflectionUtility::CreateInstance<IConsentStatusData>(consentStatusDataTypeName);
    if (!consentStatusData_)
        Log::ErrorFormat(
            "{0} could not create instance of '{1}'. Consent statuses won't be saved. Check '{2}'",
            "ConsentStatusController", consentStatusDataTypeName, "ConsentConfigNode");

    auto implementations =
        Utility::ReflectionUtility::GetInheritingTypes(Utility::Type::Of<IAdvertisingIdentifierStatusData>());
    // The first class that yields an instance wins; a null instance moves the search on to the
    // next class.
    for (const Utility::Type* type : implementations) {
        advertisingIdentifierStatusData_ = type->CreateInstance<IAdvertisingIdentifierStatusData>();
        if (advertisingIdentifierStatusData_) break;
    }
    if (!advertisingIdentifierStatusData_) {
        Log::WarningFormat(
            "{0} could not find implementation of '{1}' for current platform. Status of "
            "AdvertisingIdentifier "
            "consent will stay Unknown.",
            "ConsentStatusController", "IAdvertisingIdentifierStatusData");
        // Leaving here keeps the subscription empty, which the destructor matches by testing the
        // same pointer.
        return;
    }
    // The handler captures a bare this, so it must not outlive the controller; the destructor
    // removes it.
    advertisingSubscription_ =
        advertisingIdentifierStatusData_->ConsentStatusChanged().Add([this](ConsentStatus s) {
            if (engine::Trace::enabled())
                engine::Trace::Write("consent",
                                     {{"consentType", ToString(ConsentType::AdvertisingIdentifier)},
                                      {"status", ToString(s)},
                                      {"source", "platform"}});
            consentStatusChanged_.Invoke(ConsentType::AdvertisingIdentifier, s);
        });
}

// The store is shared and may live on through another owner, so destroying the controller does not
// by itself end the subscription.
ConsentStatusController::~ConsentStatusController() {
    if (advertisingIdentifierStatusData_)
        advertisingIdentifierStatusData_->ConsentStatusChanged().Remove(advertisingSubscription_);
}

namespace {
template <class Store>
Utility::Task<void> WaitFor(const std::weak_ptr<Store>& store) {
    // A store that was never created gives an empty weak pointer, so it counts as ready, just like
    // one that has gone away.
    auto s = store.lock();
    return s ? s->WaitForInitialization() : Utility::Task<void>::Completed();
}
// The wait holds the stores weakly: a store that goes away ends its part of the wait.
Utility::Task<void> WaitForStores(std::weak_ptr<IAdvertisingIdentifierStatusData> advertising,
                                  std::weak_ptr<IConsentStatusData> general) {
    co_await WaitFor(advertising);
    co_await WaitFor(general);
}
}  // namespace

Utility::Task<void> ConsentStatusController::WaitForInitialization() {
    // The shared pointers become weak ones held by the coroutine itself, so the wait never touches
    // this controller after the call.
    return WaitForStores(advertisingIdentifierStatusData_, consentStatusData_);
}

ConsentStatus ConsentStatusController::GetConsentStatus(ConsentType consentType) {
    // Only the exact value 8 takes this branch; a mask such as 10 (8 with Analytics 2) goes to the
    // general store.
    if (consentType == ConsentType::AdvertisingIdentifier)
        return advertisingIdentifierStatusData_ ? advertisingIdentifierStatusData_->GetConsentStatus()
                                                : ConsentStatus::Unknown;
    return consentStatusData_ ? consentStatusData_->GetConsentStatus(consentType) : ConsentStatus::Unknown;
}

void ConsentStatusController::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
    if (consentType == ConsentType::AdvertisingIdentifier) {
        if (advertisingIdentifierStatusData_)
            advertisingIdentifierStatusData_->SetConsentStatus(consentStatus);
        // Returns even without a platform store, so this type's status never lands in the general
        // store.
        return;
    }
    if (consentStatusData_) consentStatusData_->SetConsentStatus(consentType, consentStatus);
}

Utility::Task<bool> ConsentStatusController::SaveConsentStatuses() {
    return consentStatusData_ ? consentStatusData_->SaveConsentStatuses()
                              : Utility::Task<bool>::FromResult(false);
}

}  // namespace Lumenor::Privacy::Data
