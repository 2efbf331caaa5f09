#pragma once
// A consent dialog: it says which consent types it can ask for, and Show asks the user about
// the given states, completing later with the answers (or an error).

#include <vector>

#include "sdk/privacy/ConsentType.h"
#include "sdk/utility/Task.h"

namespace Lumenor::Privacy {

class IConsentView {
public:
    virtual ~IConsentView() = default;
    virtual ConsentType SupportedConsentTypes() const = 0;
    virtual Utility::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) = 0;
};

}  // namespace Lumenor::Privacy
