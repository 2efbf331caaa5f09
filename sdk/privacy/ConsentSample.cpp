#include "sdk/privacy/ConsentSample.h"

#include "engine/core/Trace.h"
#include "engine/data/FieldCodec.h"
#include "sdk/core/Core.h"
#include "sdk/privacy/IConsentService.h"

namespace Lumenor::Privacy {

ENGINE_COMPONENT(ConsentSample, engine::Behaviour) {}

void ConsentSample::Start() {
    if (Core::IsInitialized())
        Subscribe();
    else if (!Core::IsInitializing())
        Core::Initialize([this](bool) { Subscribe(); });
}

void ConsentSample::Subscribe() {
    auto service = Core::GetService<IConsentService>();
    if (!service) return;
    subscription_ = service->ConsentStatusChanged().Add(
        [](ConsentType type, ConsentStatus status) {
            if (engine::Trace::enabled())
                engine::Trace::Write("consent_sample", {{"event", "statusChanged"},
                                                        {"consentType", ToString(type)},
                                                        {"status", ToString(status)}});
        },
        this);
}

void ConsentSample::OnDestroy() {
    if (auto service = Core::GetService<IConsentService>())
        service->ConsentStatusChanged().Remove(subscription_);
}

}  // namespace Lumenor::Privacy
