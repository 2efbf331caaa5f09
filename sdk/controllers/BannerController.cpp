/*
 * Turns the bottom banner on and off and keeps its background object in step with it. The
 * component waits for the facade and then one more second before calling the static ShowBanner.
 * The static banerIsActive flag stops a repeated show or hide from reaching the SDK, and
 * `instance` lets the static methods reach the scene's background.
 */
#include "sdk/controllers/BannerController.h"

#include "engine/data/FieldCodec.h"
#include "sdk/controllers/Placements.h"
#include "sdk/controllers/RemoteParameters.h"
#include "sdk/controllers/SharedController.h"
#include "sdk/facade/Kavlo.h"

using Code::KavloControllers::BannerController;
using Quarrow::HyperCasual::Kavlo;

ENGINE_COMPONENT(BannerController, engine::Behaviour) {
    type.Field("adBannerBg", &BannerController::adBannerBg);
}

namespace Code::KavloControllers {

void BannerController::Awake() {
    instance = this;
}

void BannerController::OnDestroy() {
    // Another component's Awake may have replaced `instance` before this one is destroyed;
    // clearing it then would cut that one off from its background.
    if (instance == this) instance = nullptr;
}

void BannerController::Start() {
    SetBackground(false);
    if (Kavlo::InitializationComplete()) {
        StartDelayedShow();
    } else {
        Subscribe(Kavlo::InitializationStartEvent, &BannerController::StartDelayedShow);
    }
}

void BannerController::StartDelayedShow() {
    StartCoroutine(DelayedShow());
}

engine::Routine BannerController::DelayedShow() {
    co_await engine::WaitForSeconds(1);
    ShowBanner();
}

void BannerController::SetBackground(bool visible) {
    if (adBannerBg) adBannerBg->SetActive(visible);
}

void BannerController::ShowBanner() {
    const char* reason = nullptr;
    if (SharedController::reviewMode)
        reason = "review_mode";
    else if (banerIsActive)
        reason = "already_active";
    else if (!RemoteParameters::GetParameter("BANNERS_ACTIVE", true))
        reason = "disabled";
    // The tests above run in order and the first match gives the reason. A skip leaves the flag
    // and the background untouched.
    if (reason) {
        TraceDecision("banner", {{"decision", "skip"}, {"reason", reason}});
        return;
    }
    banerIsActive = true;
    if (instance) instance->SetBackground(true);
    TraceDecision("banner", {{"decision", "show"}});
    Kavlo::ShowBanner();
}

void BannerController::HideBanner() {
    if (!banerIsActive) return;
    banerIsActive = false;
    if (instance) instance->SetBackground(false);
    TraceDecision("banner", {{"decision", "hide"}});
    Kavlo::HideBanner();
}

}  // namespace Code::KavloControllers
