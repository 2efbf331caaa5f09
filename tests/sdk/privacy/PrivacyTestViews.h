#pragma once
// Consent views and a store for the privacy tests: every view shown is recorded with the
// states it was given and waits until the test answers it.

#include <memory>
#include <string>
#include <vector>

#include "sdk/privacy/IConsentStatusData.h"
#include "sdk/privacy/IConsentView.h"
#include "sdk/privacy/StoredSettingsConsentStatusData.h"
#include "sdk/utility/Type.h"

namespace privacytest {

using namespace Lumenor::Privacy;

struct ShownView {
    std::string view;
    std::vector<ConsentState> states;
    Lumenor::Utility::TaskCompletionSource<ConsentViewResult> answer;
    std::shared_ptr<IConsentView> instance;  // a shown view stays up until answered

    // Answers every state it was shown with `status`.
    void AnswerAll(ConsentStatus status) {
        std::vector<ConsentState> out;
        for (const auto& s : states) out.push_back({s.ConsentType, status});
        answer.TrySetResult(ConsentViewResult(out));
    }
};

inline std::vector<std::shared_ptr<ShownView>>& Shown() {
    static std::vector<std::shared_ptr<ShownView>> shown;
    return shown;
}

template <int N>
class RecordedView : public IConsentView, public std::enable_shared_from_this<RecordedView<N>> {
public:
    static inline ConsentType supported = ConsentType::All;
    static inline const char* name = "";
    ConsentType SupportedConsentTypes() const override { return supported; }
    Lumenor::Utility::Task<ConsentViewResult> Show(std::vector<ConsentState> states) override {
        auto shown = std::make_shared<ShownView>();
        shown->view = name;
        shown->states = std::move(states);
        shown->instance = this->shared_from_this();
        Shown().push_back(shown);
        return shown->answer.GetTask();
    }
};
using ViewA = RecordedView<1>;
using ViewB = RecordedView<2>;
using NarrowView = RecordedView<3>;

// The stored-settings store, counting its saves.
class CountingStore : public Lumenor::Privacy::Data::StoredSettingsConsentStatusData {
public:
    static inline int saves = 0;
    Lumenor::Utility::Task<bool> SaveConsentStatuses() override {
        ++saves;
        return StoredSettingsConsentStatusData::SaveConsentStatuses();
    }
};

}  // namespace privacytest
