#pragma once
// The consent service: keeps nothing itself; reads and writes the user's decisions through
// the status stores, asks for missing ones through the consent views the "consent" node
// configures (created by class name, one fresh instance per request), and reports every change
// of a status. At start-up it asks by itself for the configured types still unanswered.
//
// Requests are coroutines that wait for the stores and for each view in turn; they hold the
// service weakly, so a request still waiting when the service is shut down ends quietly.
// Main thread only.

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/core/IService.h"
#include "sdk/privacy/ConsentConfigNode.h"
#include "sdk/privacy/ConsentStatusController.h"
#include "sdk/privacy/IConsentService.h"
#include "sdk/privacy/IConsentView.h"
#include "sdk/utility/Type.h"

namespace Lumenor::Privacy {

// One distinct view class and every type configured for it.
class ConsentViewInfo {
public:
    ConsentViewInfo(const Utility::Type* viewType, ConsentType type)
        : consentViewType(viewType), consentType(type) {}
    std::shared_ptr<IConsentView> CreateInstance() const;

    const Utility::Type* consentViewType;
    ConsentType consentType;
};

class ConsentService : public IConsentService,
                       public IService,
                       public std::enable_shared_from_this<ConsentService> {
public:
    // The single types in the order they are asked.
    static constexpr std::array<ConsentType, 5> ConsentPriority{
        ConsentType::PrivacyPolicy, ConsentType::Analytics, ConsentType::Profiling,
        ConsentType::Over16YearsOld, ConsentType::AdvertisingIdentifier};
    // Index of the first type of `mask` in ConsentPriority; int max when it holds none.
    static int PriorityIndex(ConsentType mask);

    ConsentService();
    ~ConsentService() override;

    void Initialize() override;
    void Deinitialize() override;
    bool IsInitialized() const { return initialized_; }

    engine::Event<ConsentType, ConsentStatus>& ConsentStatusChanged() override {
        return consentStatusChanged_;
    }
    ConsentStatus GetConsentStatus(ConsentType consentType) override;
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
    Utility::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) override;
    Utility::Task<ConsentViewResult> OpenConsentManagementAsync() override;

    ConsentType supportedConsentTypes() const { return supportedConsentTypes_; }
    const std::vector<ConsentViewInfo>& consentViewsInfo() const { return consentViewsInfo_; }
    // The automatic request started by Initialize (empty before).
    const Utility::Task<void>& automaticRequest() const { return automaticRequest_; }

private:
    using PreviousStatuses = std::array<ConsentStatus, 5>;  // by SingleConsentTypes order

    void CreateViewsInfos();
    PreviousStatuses TakeStatuses();
    void ApplyConsentStatusChange(const PreviousStatuses& previous, const std::vector<ConsentState>& states);
    std::vector<ConsentState> CurrentStates(ConsentType types);
    void ConsentStatusControllerOnConsentStatusChanged(ConsentType type, ConsentStatus status);

    static Utility::Task<ConsentViewResult> AskForConsent(std::weak_ptr<ConsentService> weak,
                                                          ConsentType consentType);
    static Utility::Task<ConsentViewResult> OpenConsentManagement(std::weak_ptr<ConsentService> weak);
    static Utility::Task<void> AskForConsentAutomatically(std::weak_ptr<ConsentService> weak);

    std::shared_ptr<Configuration::ConsentConfigNode> configNode;
    std::shared_ptr<Data::ConsentStatusController> consentStatusController;
    std::vector<ConsentViewInfo> consentViewsInfo_;
    ConsentType supportedConsentTypes_ = ConsentType::None;
    std::optional<ConsentViewInfo> consentConfigurationView;
    engine::Event<ConsentType, ConsentStatus> consentStatusChanged_;
    engine::Subscription controllerSubscription_;
    Utility::Task<void> automaticRequest_;
    bool initialized_ = false;
};

}  // namespace Lumenor::Privacy
