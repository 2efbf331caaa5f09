#pragma once
// The privacy-policy popup as a consent view ("Lumenor.Privacy.PrivacyPolicyView"): it shows
// the popup with the texts and addresses of the "core.default_pp_screen" node (the addresses
// of the device's language where the node has them) and, since the popup can only be
// accepted, answers Granted for every type it was shown once the popup has closed. The popup
// reports its closing through the scene object "core_default_pp_tos_view", which exists only
// while a popup is up.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "sdk/privacy/IConsentView.h"

namespace Lumenor::Privacy {

// The component on "core_default_pp_tos_view" that the popup answers through.
class PrivacyPolicyViewController : public engine::Behaviour {
public:
    engine::Event<> PopupClosed;
    // Called by the popup (one ignored text argument).
    void NativePopupClosed(std::string ignored);
};

class PrivacyPolicyView : public IConsentView, public std::enable_shared_from_this<PrivacyPolicyView> {
public:
    static constexpr const char* ProxyObjectName = "core_default_pp_tos_view";

    ConsentType SupportedConsentTypes() const override {
        return ConsentType::PrivacyPolicy | ConsentType::Analytics | ConsentType::Profiling |
               ConsentType::Over16YearsOld;
    }
    Utility::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) override;

private:
    std::optional<Utility::TaskCompletionSource<ConsentViewResult>> taskCompletionSource;
};

}  // namespace Lumenor::Privacy
