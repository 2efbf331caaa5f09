#pragma once
// The general consent store on the SDK's data service: each status is a property of the
// service's default local container. Without the data module installed (or without a default
// container key) reads answer Unknown and writes change nothing, with an error logged.

#include <memory>
#include <optional>
#include <string>

#include "sdk/privacy/IConsentStatusData.h"
#include "sdk/privacy/IDataService.h"

namespace Lumenor::Privacy::Data {

class DataServiceConsentStatusData : public IConsentStatusData {
public:
    // Finds the data service in the service registry.
    DataServiceConsentStatusData();
    explicit DataServiceConsentStatusData(std::shared_ptr<Lumenor::Data::IDataService> dataService);
    ~DataServiceConsentStatusData() override;

    Utility::Task<void> WaitForInitialization() override;
    ConsentStatus GetConsentStatus(ConsentType consentType) override;
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
    Utility::Task<bool> SaveConsentStatuses() override;

    std::string DataContainerKey() const;

private:
    bool Validate() const;

    std::shared_ptr<Lumenor::Data::IDataService> DataService;
    std::optional<Utility::TaskCompletionSource<void>> containerInitialization_;
    engine::Subscription containerSubscription_;
};

}  // namespace Lumenor::Privacy::Data
