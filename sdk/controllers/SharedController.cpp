/*
 * Starts the SDKs, counts sessions and play time, and decides review mode for the other
 * controllers. Awake starts the facade first, then the one-second timer, and reads the remote
 * values at once or when a fetch succeeds. The timer feeds the seconds that the interstitial
 * interval rule compares, and reviewMode makes the banner and interstitial controllers skip their
 * ads.
 */
#include "sdk/controllers/SharedController.h"

#include <array>
#include <charconv>
#include <string>

#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/storage/Settings.h"
#include "sdk/controllers/RemoteParameters.h"
#include "sdk/facade/Kavlo.h"
#include "sdk/outside/FacebookSdk.h"
#include "sdk/outside/GameAnalyticsSdk.h"
#include "sdk/utility/Application.h"

using Code::KavloControllers::SharedController;
using Quarrow::HyperCasual::Kavlo;

ENGINE_COMPONENT(SharedController, engine::Behaviour) {}

namespace Code::KavloControllers {
namespace {

// Two to four dot-separated parts, each a decimal number; absent parts are -1.
std::optional<std::array<long, 4>> ParseVersion(std::string_view text) {
    std::array<long, 4> parts{-1, -1, -1, -1};
    std::size_t count = 0;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        // An empty part catches ".1", "1..2" and "1.", where nothing is left after the last dot;
        // the count test rejects a fifth part before it could be written past the array.
        if (part.empty() || count == parts.size()) return std::nullopt;
        long value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The end check refuses trailing text such as "3b", the error code covers non-numbers and
        // overflow, and the sign check is needed because from_chars accepts "-1".
        if (ec != std::errc() || end != part.data() + part.size() || value < 0) return std::nullopt;
        parts[count++] = value;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (count < 2) return std::nullopt;
    return parts;
}

}  // namespace

int SharedController::currentSession() {
    return engine::Settings::GetInt(SessionCountKey, 0);
}
void SharedController::SetCurrentSession(int value) {
    engine::Settings::SetInt(SessionCountKey, value);
}
int SharedController::timeInGame() {
    return engine::Settings::GetInt(TimeInGameKey, 0);
}
void SharedController::SetTimeInGame(int value) {
    engine::Settings::SetInt(TimeInGameKey, value);
}

std::optional<bool> SharedController::IsVersionAtLeast(std::string_view appVersion,
                                                       std::string_view remoteVersion) {
    const auto app = ParseVersion(appVersion);
    const auto remote = ParseVersion(remoteVersion);
    if (!app || !remote) return std::nullopt;
    // Arrays compare part by part as numbers, so "1.10" is above "1.9". An absent part is -1 and
    // ranks below 0: "1.8.0" is at least "1.8", but "1.8" is not at least "1.8.0".
    return *app >= *remote;
}

void SharedController::Awake() {
    instance = this;
    Kavlo::StartKavlo();
    StartGameTimer();
    SetCurrentSession(currentSession() + 1);
    engine::Trace::Write("session", {{"count", currentSession()}, {"timeInGame", timeInGame()}});
    if (RemoteParameters::IsRemoteConfigReady()) {
        SetRemoteParameters();
    } else {
        Subscribe(RemoteParameters::onRemoteConfigFetched, &SharedController::SetRemoteParameters);
    }
    // The facade starts the social SDK with the same app id as soon as it starts; a second
    // initialisation would only repeat it.
    if (!Outside::FacebookSdk::IsInitialized() && !(Kavlo::instance && Kavlo::instance->isFbInitStarted))
        Outside::FacebookSdk::Init(Kavlo::GetLocalParameter("Facebook_appId"), "en_US", nullptr);
    Outside::GameAnalyticsSdk::Initialize();
}

void SharedController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void SharedController::StartGameTimer() {
    // A second running timer would count each second twice.
    if (timer_.isRunning()) return;
    timer_ = StartCoroutine(GameTimer());
}

engine::Routine SharedController::GameTimer() {
    // A fixed schedule, like a repeating engine call: a late frame does not push the later
    // seconds back.
    double due = engine::Time::timeAsDouble() + 1;
    while (true) {
        // `due` can be captured by reference because it lives in the coroutine's frame across the
        // wait. The small tolerance absorbs floating-point error in the clock.
        co_await engine::WaitUntil([&due] { return engine::Time::timeAsDouble() >= due - 1e-6; });
        CountGameTime();
        // Started at 10.0, the first count is due at 11. If a frame comes late at 11.3, the next
        // is still due at 12, not 12.3, and after a long stall each missed second is still
        // counted.
        due += 1;
    }
}

void SharedController::CountGameTime() {
    SetTimeInGame(timeInGame() + 1);
    // InterstitialController sets this back to 0 when an ad closes, so its time interval advances
    // only as this timer ticks.
    ++timeFromLastInterstitial;
}

void SharedController::SetRemoteParameters() {
    const std::string remote = RemoteParameters::GetParameter("REVIEW_MODE", "");
    // A value without a dot is ignored without a trace line, and reviewMode keeps its current
    // value.
    if (remote.find('.') == std::string::npos) return;
    const auto atLeast = IsVersionAtLeast(Lumenor::Engine::Application::Version, remote);
    if (!atLeast) {
        engine::Trace::Write("review_mode", {{"remote", remote},
                                             {"app", Lumenor::Engine::Application::Version},
                                             {"reviewMode", reviewMode},
                                             {"reason", "not_a_version"}});
        return;
    }
    // With a remote value of "1.8", app version "1.9" turns review mode on and "1.7" turns it off.
    reviewMode = *atLeast;
    engine::Trace::Write(
        "review_mode",
        {{"remote", remote}, {"app", Lumenor::Engine::Application::Version}, {"reviewMode", reviewMode}});
}

}  // namespace Code::KavloControllers
