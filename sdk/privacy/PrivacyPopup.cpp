/*
 * Puts the consent dialog on a scene object of its own and reports its closing to the proxy object
 * by message. The configure call only stores the pause flag, which the next show reads, so it has
 * to come first. Closing undoes the pause, removes the host object and then notifies the proxy, in
 * that order.
 */
#include "sdk/privacy/PrivacyPopup.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "sdk/privacy/ConsentDialog.h"

namespace Lumenor::Privacy {

// Returns the flag to its in-class default, so a setting does not outlive a reset of the class
// state.
engine::ClassState PrivacyPopup::resetStatics{[] { pauseEngine_ = true; }};

void PrivacyPopup::ConfigureTosAndPrivacyPolicyPopup(bool pauseEngine) {
    pauseEngine_ = pauseEngine;
}

void PrivacyPopup::ShowTosAndPrivacyPolicyPopup(const std::string& title, const std::string& description,
                                                const std::string& tosButton, const std::string& ppButton,
                                                const std::string& acknowledgeButton,
                                                const std::string& tosUrl, const std::string& ppUrl,
                                                const std::string& cancelMessage) {
    engine::GameObject* host = engine::GameObject::Create(HostObjectName);
    engine::SceneManager::DontDestroyOnLoad(host);
    ConsentDialog* dialog = ConsentDialog::Create(host->transform());
    if (!dialog) {
        // Without its overlay the popup cannot be answered; the request stays open rather than
        // granting consent the user never gave.
        engine::Debug::LogError("The privacy popup could not be shown.");
        engine::Object::Destroy(host);
        return;
    }
    ConsentDialog::Page page;
    page.title = title;
    page.text = description;
    page.acceptLabel = acknowledgeButton;
    page.terms = ConsentDialog::Link{tosButton, tosUrl};
    page.privacy = ConsentDialog::Link{ppButton, ppUrl};
    page.cancelMessage = cancelMessage;
    // The flag and the time scale are copied for the closing handler, so a later configure call
    // cannot upset the restore. The scale must be read before it is set to zero: a game at 0.5
    // goes to 0 and back to 0.5.
    bool paused = pauseEngine_;
    float timeScale = engine::Time::timeScale();
    if (paused) engine::Time::SetTimeScale(0.f);
    engine::Ref<engine::GameObject> hostRef(host);
    dialog->ShowPage(page, [hostRef, paused, timeScale](bool) {
        if (paused) engine::Time::SetTimeScale(timeScale);
        if (hostRef) engine::Object::Destroy(hostRef.get());
        // The proxy is looked up by name only now; if it is gone, the message is simply not sent.
        // The empty string fills the receiver's ignored text parameter.
        if (engine::GameObject* proxy = engine::GameObject::Find(ProxyObjectName))
            proxy->SendMessage("NativePopupClosed", std::string(),
                               engine::SendMessageOptions::DontRequireReceiver);
    });
}

}  // namespace Lumenor::Privacy
