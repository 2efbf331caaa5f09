/*
 * Shows the privacy popup and turns its closing into the result of a task. Show opens a task
 * source, finds or makes the proxy scene object, subscribes to its controller and then hands the
 * configured texts and addresses to PrivacyPopup. The answer comes back as a NativePopupClosed
 * message, which raises PopupClosed and runs the handler that completes the task. The task source
 * doubles as the busy flag: while it is set, a further Show is refused.
 */
#include "sdk/privacy/PrivacyPolicyView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/data/FieldCodec.h"
#include "sdk/core/Core.h"
#include "sdk/privacy/PrivacyPolicyViewConfigNode.h"
#include "sdk/privacy/PrivacyPopup.h"
#include "sdk/privacy/SystemLocaleProvider.h"
#include "sdk/utility/Type.h"

namespace Lumenor::Privacy {

ENGINE_COMPONENT(PrivacyPolicyViewController, engine::Behaviour) {
    // PrivacyPopup sends this message by its text name and does not require a receiver, so a
    // changed name would leave the task pending without an error.
    type.Method("NativePopupClosed", &PrivacyPolicyViewController::NativePopupClosed);
}

void PrivacyPolicyViewController::NativePopupClosed(std::string) {
    PopupClosed.Invoke();
}

Utility::Task<ConsentViewResult> PrivacyPolicyView::Show(std::vector<ConsentState> consentsStates) {
    if (taskCompletionSource)
        return Utility::Task<ConsentViewResult>::FromResult(
            ConsentViewResult::FromError("Can't show multiple consent screens at once"));
    if (!engine::Runtime::Exists())
        return Utility::Task<ConsentViewResult>::FromResult(
            ConsentViewResult::FromError("The privacy popup needs the game to be running."));
    // The task is taken now because the handler later moves the source out of the member.
    taskCompletionSource.emplace();
    auto result = taskCompletionSource->GetTask();

    engine::GameObject* proxy = engine::GameObject::Find(ProxyObjectName);
    if (!proxy) {
        proxy = engine::GameObject::Create(ProxyObjectName);
        engine::SceneManager::DontDestroyOnLoad(proxy);
    }
    auto* controller = proxy->GetComponent<PrivacyPolicyViewController>();
    if (!controller) controller = proxy->AddComponent<PrivacyPolicyViewController>();
    // The subscription keeps this view alive while its popup is up; it goes with the object.
    auto self = shared_from_this();
    // Made before Add so that the handler can hold it; Add's return value then fills it, and the
    // handler uses it to unsubscribe.
    auto subscription = std::make_shared<engine::Subscription>();
    engine::Ref<engine::GameObject> proxyRef(proxy);
    engine::Ref<PrivacyPolicyViewController> controllerRef(controller);
    *subscription = controller->PopupClosed.Add(
        [self, subscription, proxyRef, controllerRef, states = std::move(consentsStates)]() mutable {
            if (controllerRef) controllerRef->PopupClosed.Remove(*subscription);
            if (proxyRef) engine::Object::Destroy(proxyRef.get());
            // The member is emptied before the task completes, so code waiting on the result can
            // call Show again at once.
            auto done = std::move(*self->taskCompletionSource);
            self->taskCompletionSource.reset();
            for (ConsentState& s : states) s.ConsentStatus = ConsentStatus::Granted;
            done.TrySetResult(ConsentViewResult(std::move(states)));
        },
        controller);

    auto node = Core::GetConfigNode<PrivacyPolicyViewConfigNode>(PrivacyPolicyViewConfigNode::ConfigKey);
    if (!node) node = std::make_shared<PrivacyPolicyViewConfigNode>();
    // Both branches give the terms address first. With localized entries but no match for the
    // language, UrlsFor falls back to the same default pair.
    auto [tosUrl, ppUrl] =
        node->localizedUrls.empty()
            ? std::pair{node->termsOfServiceUrl, node->privacyPolicyUrl}
            : node->UrlsFor(SystemLocaleProvider::GetCultureInfo().TwoLetterISOLanguageName);
    // Must come before the popup is shown, which reads the pause flag once.
    PrivacyPopup::ConfigureTosAndPrivacyPolicyPopup(node->pauseEngineWhenDisplayingPopup);
    // Without a localization service the configured texts are shown as they are.
    PrivacyPopup::ShowTosAndPrivacyPolicyPopup(
        node->popupTitle, node->popupContent, node->termsOfServiceButtonLabel, node->privacyPolicyButtonLabel,
        node->acknowledgeButtonLabel, tosUrl, ppUrl, node->cancelMessage);
    return result;
}

static const Utility::ClassRegistration<PrivacyPolicyView, IConsentView> privacyPolicyViewClass{
    "Lumenor.Privacy.PrivacyPolicyView"};

}  // namespace Lumenor::Privacy
