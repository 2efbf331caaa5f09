#pragma once
// A consent service whose answer the test sets (`answer`, the same for every consent type). A
// test program that includes this registers it, and it is the consent service the SDK finds:
// while the answer
// is Unknown the facade never starts its own ad provider, so a test can hand the mechanisms a
// provider of its own; Granted lets the facade start the simulated ad network.

#include <vector>

#include "engine/core/Event.h"
#include "sdk/core/Core.h"
#include "sdk/privacy/IConsentService.h"

namespace sdktest {

class AnsweringConsentService : public Lumenor::Privacy::IConsentService, public Lumenor::IService {
public:
    using Result = Lumenor::Privacy::ConsentViewResult;
    using Status = Lumenor::Privacy::ConsentStatus;
    using Type = Lumenor::Privacy::ConsentType;

    static inline Status answer = Status::Unknown;

    void Initialize() override {}
    void Deinitialize() override {}
    engine::Event<Type, Status>& ConsentStatusChanged() override { return changed_; }
    Status GetConsentStatus(Type) override { return answer; }
    void SetConsentStatus(Type, Status) override {}
    Lumenor::Utility::Task<Result> AskForConsentAsync(Type) override {
        return Lumenor::Utility::Task<Result>::FromResult(
            Result(std::vector<Lumenor::Privacy::ConsentState>{}));
    }
    Lumenor::Utility::Task<Result> OpenConsentManagementAsync() override {
        return Lumenor::Utility::Task<Result>::FromResult(
            Result(std::vector<Lumenor::Privacy::ConsentState>{}));
    }

private:
    engine::Event<Type, Status> changed_;
};

// Look-ups by interface find the service initialized first; a service whose failure fails the
// core goes before the others (the SDK's own consent service among them), so this one is found.
inline const Lumenor::ServiceRegistration<AnsweringConsentService, Lumenor::Privacy::IConsentService>
    answeringConsentService{{.initialization = {.FailCoreInitializationOnServiceInitializationFail = true}}};

}  // namespace sdktest
