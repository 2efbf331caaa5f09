#pragma once
// Our consent dialog as a consent view ("Lumenor.Privacy.ConsentDialogView"): one page per
// consent type it is asked about, in ascending type order, each with the texts of the
// "consent" node and an accept and a decline button; the answers come back once the last page
// is answered. It asks for the privacy policy, analytics, profiling and the age; the
// advertising identifier follows the device's setting and is not asked here.

#include <memory>
#include <vector>

#include "sdk/privacy/IConsentView.h"

namespace Lumenor::Privacy {

class ConsentDialogView : public IConsentView, public std::enable_shared_from_this<ConsentDialogView> {
public:
    static constexpr const char* HostObjectName = "core_consent_dialog";

    ConsentType SupportedConsentTypes() const override {
        return ConsentType::PrivacyPolicy | ConsentType::Analytics | ConsentType::Profiling |
               ConsentType::Over16YearsOld;
    }
    Utility::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) override;
};

}  // namespace Lumenor::Privacy
