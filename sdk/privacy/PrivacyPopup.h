#pragma once
// The privacy popup that a phone would show natively, drawn here as our consent overlay: a
// title, a text, links to the terms of service and the privacy policy (opened with the
// desktop's URL opener) and one button to accept. Tapping beside the panel shows the cancel
// message; the popup cannot be refused. Once accepted and closed it tells the scene object
// "core_default_pp_tos_view" through its NativePopupClosed message, exactly once.

#include <string>

#include "engine/core/ClassState.h"

namespace Lumenor::Privacy {

class PrivacyPopup {
public:
    static constexpr const char* HostObjectName = "core_privacy_popup";
    static constexpr const char* ProxyObjectName = "core_default_pp_tos_view";

    // Whether the game pauses (time scale 0) while the popup is up.
    static void ConfigureTosAndPrivacyPolicyPopup(bool pauseEngine);
    static void ShowTosAndPrivacyPolicyPopup(const std::string& title, const std::string& description,
                                             const std::string& tosButton, const std::string& ppButton,
                                             const std::string& acknowledgeButton, const std::string& tosUrl,
                                             const std::string& ppUrl, const std::string& cancelMessage);

private:
    static inline bool pauseEngine_ = true;
    static engine::ClassState resetStatics;
};

}  // namespace Lumenor::Privacy
