#include "sdk/privacy/ConsentService.h"

#include <algorithm>
#include <climits>
#include <deque>

#include "engine/core/Trace.h"
#include "sdk/core/Core.h"
#include "sdk/logging/Log.h"
#include "sdk/privacy/SystemLocaleProvider.h"
#include "sdk/utility/ReflectionUtility.h"

namespace Lumenor::Privacy {
namespace {

std::size_t SlotOf(ConsentType single) {
    for (std::size_t i = 0; i < SingleConsentTypes.size(); ++i)
        if (SingleConsentTypes[i] == single) return i;
    return SingleConsentTypes.size();
}

ConsentViewResult Failure(std::string error) {
    return ConsentViewResult::FromError(std::move(error));
}

}  // namespace

std::shared_ptr<IConsentView> ConsentViewInfo::CreateInstance() const {
    return consentViewType ? consentViewType->CreateInstance<IConsentView>() : nullptr;
}

int ConsentService::PriorityIndex(ConsentType mask) {
    for (std::size_t i = 0; i < ConsentPriority.size(); ++i)
        if (HasAny(mask, ConsentPriority[i])) return static_cast<int>(i);
    return INT_MAX;
}

ConsentService::ConsentService() = default;

ConsentService::~ConsentService() {
    if (consentStatusController)
        consentStatusController->ConsentStatusChanged().Remove(controllerSubscription_);
}

void ConsentService::Initialize() {
    initialized_ = true;
    // The privacy popup localizes its addresses by the device's language.
    SystemLocaleProvider::Initialize();
    configNode =
        Core::GetConfigNode<Configuration::ConsentConfigNode>(Configuration::ConsentConfigNode::ConfigKey);
    if (!configNode) {
        Log::ErrorFormat("'{0}' is not set up. This is required for {1} to work.", "ConsentConfigNode",
                         "ConsentService");
        return;
    }
    consentStatusController =
        std::make_shared<Data::ConsentStatusController>(configNode->consentStatusDataTypeName);
    controllerSubscription_ =
        consentStatusController->ConsentStatusChanged().Add([this](ConsentType type, ConsentStatus status) {
            ConsentStatusControllerOnConsentStatusChanged(type, status);
        });
    CreateViewsInfos();
    automaticRequest_ = AskForConsentAutomatically(weak_from_this());
}

void ConsentService::Deinitialize() {
    consentViewsInfo_.clear();
    supportedConsentTypes_ = ConsentType::None;
    if (consentStatusController)
        consentStatusController->ConsentStatusChanged().Remove(controllerSubscription_);
    controllerSubscription_ = {};
    initialized_ = false;
}

void ConsentService::ConsentStatusControllerOnConsentStatusChanged(ConsentType type, ConsentStatus status) {
    consentStatusChanged_.Invoke(type, status);
}

void ConsentService::CreateViewsInfos() {
    // Several entries naming one class share one view; the table keeps the order of first
    // mention.
    std::deque<std::pair<std::string, ConsentViewInfo>> table;  // entries never move
    auto getOrCreate = [&](const std::string& name) -> ConsentViewInfo* {
        if (name.empty()) return nullptr;
        for (auto& [known, info] : table)
            if (known == name) return &info;
        const Utility::Type* type = Utility::ReflectionUtility::GetTypeIncludingFormerNames(name);
        if (!type || !type->IsAssignableTo(Utility::Type::Of<IConsentView>())) {
            Log::ErrorFormat("{0} consent view type '{1}' not found. Check '{2}'.", "ConsentService", name,
                             "ConsentConfigNode");
            return nullptr;
        }
        // A class named by its current and by a former name is still one view.
        for (auto& [known, info] : table)
            if (info.consentViewType == type) return &info;
        table.emplace_back(name, ConsentViewInfo(type, ConsentType::None));
        return &table.back().second;
    };
    if (configNode->consentTypeViewConfigurations)
        for (const ConsentTypeViewConfiguration& entry : *configNode->consentTypeViewConfigurations)
            if (ConsentViewInfo* info = getOrCreate(entry.consentViewTypeName)) {
                info->consentType |= entry.consentType;
                supportedConsentTypes_ |= entry.consentType;
            }
    consentViewsInfo_.clear();
    for (auto& [name, info] : table) consentViewsInfo_.push_back(info);
    std::stable_sort(consentViewsInfo_.begin(), consentViewsInfo_.end(),
                     [](const ConsentViewInfo& a, const ConsentViewInfo& b) {
                         return PriorityIndex(a.consentType) < PriorityIndex(b.consentType);
                     });
    consentConfigurationView.reset();
    if (!configNode->consentManagementViewTypeName.empty())
        if (ConsentViewInfo* info = getOrCreate(configNode->consentManagementViewTypeName))
            consentConfigurationView = *info;
}

ConsentStatus ConsentService::GetConsentStatus(ConsentType consentType) {
    if (!IsSingleConsentType(consentType)) {
        Log::WarningFormat(
            "{0} {1} invalid '{2}'. {1} method does not support '{2}' parameter in form of bitmask.",
            "ConsentService", "GetConsentStatus", "consentType");
        return ConsentStatus::Unknown;
    }
    return consentStatusController ? consentStatusController->GetConsentStatus(consentType)
                                   : ConsentStatus::Unknown;
}

void ConsentService::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
    if (!consentStatusController) return;
    for (ConsentType single : SingleConsentTypes)
        if (HasAny(consentType, single)) consentStatusController->SetConsentStatus(single, consentStatus);
}

ConsentService::PreviousStatuses ConsentService::TakeStatuses() {
    PreviousStatuses previous{};
    for (std::size_t i = 0; i < SingleConsentTypes.size(); ++i)
        previous[i] = consentStatusController
                          ? consentStatusController->GetConsentStatus(SingleConsentTypes[i])
                          : ConsentStatus::Unknown;
    return previous;
}

std::vector<ConsentState> ConsentService::CurrentStates(ConsentType types) {
    std::vector<ConsentState> states;
    for (ConsentType single : SingleConsentTypes)
        if (HasAny(types, single)) states.push_back({single, GetConsentStatus(single)});
    return states;
}

void ConsentService::ApplyConsentStatusChange(const PreviousStatuses& previous,
                                              const std::vector<ConsentState>& states) {
    PreviousStatuses current = previous;
    bool changed = false;
    for (const ConsentState& state : states) {
        std::size_t slot = SlotOf(state.ConsentType);
        if (slot == SingleConsentTypes.size()) {
            // A view answered for a mask or an unknown type: there is no status to keep for it.
            Log::WarningFormat("{0} {1} ignores an answer for '{2}', which is not a single consent type.",
                               "ConsentService", "ApplyConsentStatusChange", ToString(state.ConsentType));
            continue;
        }
        ConsentStatus before = current[slot];
        bool differs = state.ConsentStatus != before;
        if (engine::Trace::enabled())
            engine::Trace::Write("consent", {{"consentType", ToString(state.ConsentType)},
                                             {"status", ToString(state.ConsentStatus)},
                                             {"previous", ToString(before)},
                                             {"changed", differs}});
        if (!differs) continue;
        Log::InfoFormat("{0} {1} consent type '{2}' status changed from '{3}' to '{4}'.", "ConsentService",
                        "ApplyConsentStatusChange", ToString(state.ConsentType), ToString(before),
                        ToString(state.ConsentStatus));
        current[slot] = state.ConsentStatus;
        if (consentStatusController)
            consentStatusController->SetConsentStatus(state.ConsentType, state.ConsentStatus);
        changed = true;
        consentStatusChanged_.Invoke(state.ConsentType, state.ConsentStatus);
    }
    if (changed && consentStatusController) consentStatusController->SaveConsentStatuses();
}

Utility::Task<ConsentViewResult> ConsentService::AskForConsentAsync(ConsentType consentType) {
    return AskForConsent(weak_from_this(), consentType);
}

Utility::Task<ConsentViewResult> ConsentService::OpenConsentManagementAsync() {
    return OpenConsentManagement(weak_from_this());
}

// The requests hold the service only between waits, never across one.
Utility::Task<ConsentViewResult> ConsentService::AskForConsent(std::weak_ptr<ConsentService> weak,
                                                               ConsentType consentType) {
    std::vector<ConsentState> collected;
    Utility::Task<void> storesReady;
    {
        auto self = weak.lock();
        if (!self || !self->consentStatusController)
            co_return Failure("Unable to ask for consent. Consent service is not initialized.");
        ConsentType unsupported = consentType & ~self->supportedConsentTypes_;
        if (unsupported != ConsentType::None) {
            Log::ErrorFormat(
                "{0} {1} unable to ask for consent of type '{2}'. Supported consent types are '{3}'. "
                "Configure "
                "consent views for missing types in '{4}'.",
                std::span<const Utility::FormatArg>(std::array<Utility::FormatArg, 5>{
                    "ConsentService", "AskForConsentAsync", ToString(unsupported),
                    ToString(self->supportedConsentTypes_), "ConsentConfigNode"}));
            co_return Failure("Unable to ask for consent. Unsupported consent type.");
        }
        storesReady = self->consentStatusController->WaitForInitialization();
    }
    co_await std::move(storesReady);

    PreviousStatuses previous;
    std::vector<ConsentViewInfo> views;
    {
        auto self = weak.lock();
        if (!self) co_return Failure("Unable to ask for consent. Consent service is not initialized.");
        previous = self->TakeStatuses();
        views = self->consentViewsInfo_;
    }
    for (const ConsentViewInfo& view : views) {
        if (!HasAny(view.consentType, consentType)) continue;
        const std::string className(view.consentViewType->Name());
        const std::string viewTypes = ToString(view.consentType);
        Log::InfoFormat("{0} {1} for type {2} using view {3}.", "ConsentService", "AskForConsentAsync",
                        viewTypes, className);
        Utility::Task<ConsentViewResult> shown;
        {
            auto self = weak.lock();
            if (!self) co_return Failure("Unable to ask for consent. Consent service is not initialized.");
            auto instance = view.CreateInstance();
            if (!instance) {
                Log::ErrorFormat("{0} {1} could not create consent view '{2}'. Fix configuration in '{3}'.",
                                 "ConsentService", "AskForConsentAsync", className, "ConsentConfigNode");
                co_return Failure("Configuration error. Unable to create consent view.");
            }
            ConsentType missing = view.consentType & ~instance->SupportedConsentTypes();
            if (missing != ConsentType::None) {
                Log::ErrorFormat(
                    "{0} {1} '{2}' does not support consent types '{3}'. Asking for consent type '{4}' "
                    "failed. Fix "
                    "configuration in '{5}'.",
                    std::span<const Utility::FormatArg>(std::array<Utility::FormatArg, 6>{
                        "ConsentService", "AskForConsentAsync", className, ToString(missing & consentType),
                        ToString(consentType), "ConsentConfigNode"}));
                co_return Failure("Configuration error. Invalid consent type for view.");
            }
            // The view keeps itself alive while it is up; the request only waits for it.
            shown = instance->Show(self->CurrentStates(view.consentType));
        }
        ConsentViewResult result = co_await std::move(shown);
        Log::Info([&] {
            std::string text = "ConsentService AskForConsentAsync for type " + viewTypes + " using view " +
                               className + ". Result is ";
            if (result.HasError()) return text + "an error: '" + result.Error() + "'.";
            if (result.ConsentsStates())
                for (const ConsentState& s : *result.ConsentsStates())
                    text += "\n" + ToString(s.ConsentType) + " : " + ToString(s.ConsentStatus);
            return text;
        });
        if (result.HasError()) co_return Failure(result.Error());
        if (result.ConsentsStates())
            collected.insert(collected.end(), result.ConsentsStates()->begin(),
                             result.ConsentsStates()->end());
    }
    if (auto self = weak.lock()) self->ApplyConsentStatusChange(previous, collected);
    co_return ConsentViewResult(std::move(collected));
}

Utility::Task<ConsentViewResult> ConsentService::OpenConsentManagement(std::weak_ptr<ConsentService> weak) {
    const char* notConfigured = "Configuration consent view is not configured.";
    PreviousStatuses previous;
    Utility::Task<ConsentViewResult> shown;
    {
        auto self = weak.lock();
        if (!self || !self->consentConfigurationView) co_return Failure(notConfigured);
        auto instance = self->consentConfigurationView->CreateInstance();
        if (!instance) co_return Failure(notConfigured);
        previous = self->TakeStatuses();
        shown = instance->Show(self->CurrentStates(ConsentType::All));
    }
    ConsentViewResult result = co_await std::move(shown);
    if (!result.HasError() && result.ConsentsStates())
        if (auto self = weak.lock()) self->ApplyConsentStatusChange(previous, *result.ConsentsStates());
    co_return result;
}

Utility::Task<void> ConsentService::AskForConsentAutomatically(std::weak_ptr<ConsentService> weak) {
    Log::InfoFormat("{0} {1}", "ConsentService", "AskForConsentAutomatically");
    std::optional<ConsentType> automaticMask;
    Utility::Task<void> storesReady;
    {
        auto self = weak.lock();
        if (!self || !self->consentStatusController) co_return;
        if (self->configNode->consentTypeViewConfigurations) {
            automaticMask = ConsentType::None;
            for (const auto& entry : *self->configNode->consentTypeViewConfigurations)
                if (entry.askForConsentAutomatically && !entry.consentViewTypeName.empty())
                    *automaticMask |= entry.consentType;
        }
        storesReady = self->consentStatusController->WaitForInitialization();
    }
    co_await std::move(storesReady);
    Utility::Task<ConsentViewResult> asked;
    {
        auto self = weak.lock();
        if (!self) co_return;
        ConsentType toAsk = ConsentType::None;
        for (ConsentType single : SingleConsentTypes)
            if (self->GetConsentStatus(single) == ConsentStatus::Unknown &&
                (!automaticMask || HasAny(*automaticMask, single)))
                toAsk |= single;
        if (toAsk == ConsentType::None) co_return;
        asked = self->AskForConsentAsync(toAsk);
    }
    co_await std::move(asked);
}

static const Utility::InterfaceRegistration<IConsentService> consentServiceInterface{
    "Lumenor.Privacy.IConsentService"};
static const Utility::InterfaceRegistration<IConsentView> viewInterfaceRegistration{
    "Lumenor.Privacy.IConsentView"};
static const Utility::ClassRegistration<ConsentService, IConsentService, IService> classRegistration{
    "Lumenor.Privacy.ConsentService"};
static const ServiceRegistration<ConsentService, IConsentService> consentServiceRegistration{};

}  // namespace Lumenor::Privacy
