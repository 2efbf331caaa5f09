/*
 * Drives a cross-promotion demo scene from one coroutine and a few button handlers. Run waits for
 * the SDK core, takes the service, feeds it from a waterfall source of its own, then plays an
 * embedded square into a texture shown by the scene's image. The buttons work beside that
 * coroutine: they share service_, so they do nothing until Run has set it. shown_ holds the latest
 * ad a button asked for, while square_ belongs to Run and ClickSquare.
 */
#include "sdk/crosspromo/CrossPromoSample.h"

#include "engine/core/GameObject.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "sdk/core/Core.h"
#include "sdk/crosspromo/CrossPromoService.h"
#include "sdk/crosspromo/CrossPromoTrace.h"
#include "sdk/crosspromo/EmbeddedSquare.h"
#include "sdk/crosspromo/HttpWaterfallsSource.h"
#include "sdk/logging/Log.h"
#include "sdk/privacy/IConsentService.h"

ENGINE_COMPONENT_NAMED(Lumenor::CrossPromo::CrossPromoSample, engine::Behaviour, "CrossPromoSample") {
    ENGINE_FIELD(waterfallsUrl);
    ENGINE_FIELD(autoNext);
    ENGINE_FIELD(squareImage);
    ENGINE_FIELD(statusLabel);
    type.Method("ShowInterstitial", &Self::ShowInterstitial);
    type.Method("ShowRewarded", &Self::ShowRewarded);
    type.Method("ShowBanner", &Self::ShowBanner);
    type.Method("ClickSquare", &Self::ClickSquare);
}

namespace Lumenor::CrossPromo {

// Someone else may have begun the core's initialization, so both states are checked before
// starting it. Run does the waiting, which lets Start return at once.
void CrossPromoSample::Start() {
    if (!Core::IsInitialized() && !Core::IsInitializing()) Core::Initialize();
    StartCoroutine(Run());
}

// Hide on a square that is already disposed reports an error, hence the IsDestroyed test. Only the
// sample's own source is shut down here; the service looks after its configured one.
void CrossPromoSample::OnDestroy() {
    if (square_ && !square_->IsDestroyed()) square_->Hide();
    if (source_) source_->Deinitialize();
}

void CrossPromoSample::Status(const std::string& text) {
    if (statusLabel) statusLabel->SetText(text);
}

engine::Routine CrossPromoSample::Run() {
    // Also ends when initialization stopped without success (neither initialized nor
    // initializing), so the coroutine can't hang on a failed start; the null check on the service
    // covers that case.
    co_await engine::WaitUntil([] { return Core::IsInitialized() || !Core::IsInitializing(); });
    service_ = Core::GetService<CrossPromoService>();
    if (!service_) {
        Log::Error("[CP sample] The SDK has no cross-promotion service.");
        Status("No cross-promotion service");
        co_return;
    }
    // Asks only while the answer is Unknown, so a player who has already chosen isn't asked again.
    // The result isn't awaited here.
    if (auto consent = Core::GetService<Privacy::IConsentService>();
        consent && consent->GetConsentStatus(Privacy::ConsentType::Analytics) == Privacy::ConsentStatus::Unknown)
        consent->AskForConsentAsync(Privacy::ConsentType::Analytics);
    // The sample's own source beside the configured one, so it runs with the shipped configuration.
    source_ = std::make_shared<HttpWaterfallsSource>();
    source_->url = waterfallsUrl;
    // The source keeps this callback, so it holds the service weakly: the callback neither
    // prolongs the service's life nor touches it once it is gone, but answers null.
    std::weak_ptr<CrossPromoService> weak = service_;
    source_->Initialize([weak](AdUnit unit) -> IAdUnitController* {
        auto service = weak.lock();
        return service ? &service->GetAdUnitController(unit) : nullptr;
    });
    Status("Waiting for house ads...");
    // There is no time limit: without a square for the default placement the coroutine stays here
    // and the buttons go on working.
    co_await engine::WaitUntil([this] { return service_->IsAdAvailable(AdUnit::EmbeddedSquare); });
    square_ = service_->GetAd<EmbeddedSquare>();
    if (!square_ || !squareImage) co_return;
    // With autoNext false the square computes isLooping = !false && true, so one video repeats.
    // With autoNext true isLooping is false, and the end of a video leads to the next creative.
    square_->AutoDisplayNextCreation = autoNext;
    square_->LoopCreationInManualMode = true;
    texture_ = std::make_shared<engine::Texture2D>(320, 320, engine::TextureFormat::RGBA32, false);
    // The dark fill is what the image has to show until the video draws into the texture.
    texture_->Fill(engine::Color(0.1f, 0.1f, 0.18f, 1));
    texture_->Apply(false);
    squareImage->sprite = engine::Sprite::Create(texture_);
    squareImage->color = engine::Color::white();
    // The square can outlive this component, so its hide handler goes through a Ref and checks it
    // instead of capturing a bare this.
    engine::Ref<CrossPromoSample> self(this);
    square_->Show(texture_, squareImage->gameObject(), [self](EmbeddedSquare&) {
        if (auto* s = self.get()) {
            s->squareShowing_ = false;
            s->Status("The house ad has ended");
        }
    });
    squareShowing_ = true;
    Status("Now promoting: " + square_->CurrentlyDisplayedAdInfo().promotedAppName);
}

// Keeps at most one button ad at a time: the previous one is destroyed, whatever its unit, before
// the next is requested. When none is ready shown_ becomes null, and the trace line still records
// the miss with available false.
void CrossPromoSample::Show(AdUnit unit) {
    if (!service_) return;
    if (shown_) shown_->Destroy();
    shown_ = service_->GetAd(unit);
    TraceCrossPromo("sample_show", {{"unit", ToString(unit)}, {"available", shown_ != nullptr}});
    if (!shown_) {
        Status(std::string("No house ") + ToString(unit) + " ready yet");
        return;
    }
    shown_->Show();
}

void CrossPromoSample::ShowInterstitial() { Show(AdUnit::Interstitial); }
void CrossPromoSample::ShowRewarded() { Show(AdUnit::Rewarded); }
void CrossPromoSample::ShowBanner() { Show(AdUnit::Banner); }
// The same guard as in OnDestroy: a press after the square has ended is ignored rather than
// reported as an error.
void CrossPromoSample::ClickSquare() {
    if (square_ && !square_->IsDestroyed()) square_->Click();
}

}  // namespace Lumenor::CrossPromo
