/*
 * Keeps each consent status as a property in the data service's default local container. Reads and
 * writes first pass Validate, then fetch the property by the type's key. A write changes the
 * property only; SaveConsentStatuses is the step that asks the service to save the container.
 * WaitForInitialization completes at once if the container is ready, and otherwise hangs one
 * shared wait on the service's success event.
 */
#include "sdk/privacy/DataServiceConsentStatusData.h"

#include <stdexcept>

#include "sdk/core/Core.h"
#include "sdk/logging/Log.h"
#include "sdk/utility/Exceptions.h"
#include "sdk/utility/Type.h"

namespace Lumenor::Privacy::Data {

DataServiceConsentStatusData::DataServiceConsentStatusData()
    : DataServiceConsentStatusData(Core::GetService<Lumenor::Data::IDataService>()) {}

DataServiceConsentStatusData::DataServiceConsentStatusData(
    std::shared_ptr<Lumenor::Data::IDataService> dataService)
    : DataService(std::move(dataService)) {
    if (!DataService)
        Exceptions::Throw(
            std::runtime_error("DataServiceConsentStatusData requires Data module that is not installed. "
                               "Either install Data module "
                               "or change '$consentStatusDataTypeName' in '$ConsentConfigNode'."));
}

// The subscription is set only while a wait is pending; its handler captures this, so it must go
// before the store does.
DataServiceConsentStatusData::~DataServiceConsentStatusData() {
    if (DataService && containerSubscription_)
        DataService->ContainerInitializationSucceeded().Remove(containerSubscription_);
}

std::string DataServiceConsentStatusData::DataContainerKey() const {
    return DataService ? DataService->DefaultLocalContainerKey() : std::string();
}

bool DataServiceConsentStatusData::Validate() const {
    if (!DataService) {
        Log::ErrorFormat("{0} not found. Make sure Data module is installed when using '{1}'.",
                         "IDataService", "DataServiceConsentStatusData");
        return false;
    }
    // The key is fetched from the service on each call, so a key set later is picked up by the
    // next read or write.
    if (DataContainerKey().empty()) {
        Log::ErrorFormat("{0} requires '{1}' to be set. Setting/Getting status of consents will not work.",
                         "DataServiceConsentStatusData", "DefaultLocalContainerKey");
        return false;
    }
    return true;
}

ConsentStatus DataServiceConsentStatusData::GetConsentStatus(ConsentType consentType) {
    if (!Validate()) return ConsentStatus::Unknown;
    // For Analytics the key is "consent_status_Analytics"; Unknown is passed as the default value.
    auto property = DataService->GetProperty(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType),
                                             ConsentStatus::Unknown, DataContainerKey());
    return property ? property->Value() : ConsentStatus::Unknown;
}

void DataServiceConsentStatusData::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
    if (!Validate()) return;
    auto property = DataService->GetProperty(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType),
                                             ConsentStatus::Unknown, DataContainerKey());
    if (property) property->SetValue(consentStatus);
}

Utility::Task<bool> DataServiceConsentStatusData::SaveConsentStatuses() {
    // Without a service nothing can be kept: the save fails instead of waiting forever.
    if (!DataService) return Utility::Task<bool>::FromResult(false);
    // The callback holds its own copy of the source, which shares its state with this one, so the
    // task can still complete after this method has returned.
    Utility::TaskCompletionSource<bool> saved;
    DataService->Save(DataContainerKey(),
                      [saved](const std::string&, bool success) mutable { saved.TrySetResult(success); });
    return saved.GetTask();
}

Utility::Task<void> DataServiceConsentStatusData::WaitForInitialization() {
    // Without a service nothing will ever initialize; waiting would stall every consent request.
    if (!DataService) return Utility::Task<void>::Completed();
    std::string key = DataContainerKey();
    // This test has to come before subscribing: the wait below ends only on a later success event.
    if (DataService->IsContainerInitialized(key)) return Utility::Task<void>::Completed();
    // Callers that arrive while a wait is pending get the same task, so the event is subscribed to
    // once per wait.
    if (!containerInitialization_) {
        containerInitialization_.emplace();
        auto service = DataService;
        containerSubscription_ =
            DataService->ContainerInitializationSucceeded().Add([this, key](const std::string& containerKey) {
                // The event reports every container by key, so successes of other containers are
                // ignored.
                if (containerKey != key || !containerInitialization_) return;
                DataService->ContainerInitializationSucceeded().Remove(containerSubscription_);
                // Emptied so that the destructor does not remove it a second time.
                containerSubscription_ = {};
                // The source is moved out and the member reset before completing, so code resumed
                // by the result finds no pending wait here.
                auto done = std::move(*containerInitialization_);
                containerInitialization_.reset();
                done.TrySetResult();
            });
    }
    return containerInitialization_->GetTask();
}

// Registers the class under the name by which the controller can create it from the configuration.
static const Utility::ClassRegistration<DataServiceConsentStatusData, IConsentStatusData> dataServiceStatusClass{
    "Lumenor.Privacy.Data.DataServiceConsentStatusData"};

}  // namespace Lumenor::Privacy::Data
