#include "sdk/outside/testads/TestAdsNetwork.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/storage/SettingsSystem.h"
#include "sdk/outside/testads/TestAdsManager.h"
#include "sdk/outside/testads/TestAdsOverlay.h"
#include "sdk/utility/FileUtility.h"

namespace Quarrow::TestAds {

namespace {

struct Pending {
    double due = 0;
    std::uint64_t order = 0;
    std::string method;
    std::string payload;
    std::function<void()> effect;  // changes the network's state as the answer goes out
};

struct UnitState {
    bool loading = false;
    bool loaded = false;
};

struct Banner {
    bool loaded = false;
    bool visible = false;
    bool impressionSent = false;
};

struct Showing {
    AdFormat format = AdFormat::Interstitial;
    std::string unit;
    double started = 0;
    bool countdownDone = false;
};

struct State {
    TestAdsSettings settings;
    std::mt19937 rng{1};
    bool initialized = false;
    bool initializing = false;
    bool consent = false;
    std::map<std::string, UnitState> units;
    std::map<std::string, Banner> banners;
    std::vector<Pending> pending;
    std::uint64_t order = 0;
    std::optional<Showing> showing;
    int requests = 0;
    bool ticking = false;
    bool settingsRead = false;
};

State& S() {
    static State s;
    return s;
}
engine::ClassState resetStatics{[] { S() = State(); }};

// The settings files, read once per run before the settings are first used: the shipped
// "TestAds/testads.json" of the content folder, then "testads.json" of the data directory (a
// headless run's faults). A file that cannot be used is reported and changes nothing.
void ReadSettingsFiles() {
    auto& s = S();
    if (s.settingsRead) return;
    s.settingsRead = true;
    std::string error;
    using Lumenor::Utility::FileUtility;
    using Lumenor::Utility::TargetDirectory;
    if (auto text = FileUtility::ReadTextFile(TestAdsNetwork::kSettingsFile, TargetDirectory::StreamingAssets);
        text && !s.settings.ApplyText(*text, error))
        engine::Debug::LogError(std::string("test-ads settings ") + TestAdsNetwork::kSettingsFile + ": " + error);
    if (const std::string dir = engine::SettingsSystem::DataDirectory(); !dir.empty()) {
        const std::string path = dir + "/testads.json";
        std::error_code ec;
        if (std::filesystem::exists(path, ec) && !s.settings.Load(path, error)) engine::Debug::LogError(error);
    }
    s.rng.seed(s.settings.seed);
}

double Now() {
    return engine::Time::realtimeSinceStartupAsDouble();
}
double Chance() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(S().rng);
}

void EnsureManager() {
    if (engine::GameObject::Find(TestAdsManager::kObjectName)) return;
    auto* go = engine::GameObject::Create(TestAdsManager::kObjectName);
    go->AddComponent<TestAdsManager>();
    engine::SceneManager::DontDestroyOnLoad(go);
}

void Schedule(std::string method, nlohmann::json payload, double delay, std::function<void()> effect = {}) {
    EnsureManager();
    auto& s = S();
    s.pending.push_back({Now() + std::max(0.0, delay), ++s.order, std::move(method), payload.dump(), std::move(effect)});
}

nlohmann::json UnitPayload(const std::string& unit) {
    return {{"adUnitId", unit}};
}
nlohmann::json ErrorPayload(const std::string& unit, const std::string& error) {
    return {{"adUnitId", unit}, {"error", error}};
}

const char* FormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "Banner";
        case AdFormat::Interstitial: return "Fullscreen";
        case AdFormat::Rewarded: return "Rewarded Video";
    }
    return "";
}

void SendImpression(AdFormat format, const std::string& unit) {
    auto& s = S();
    char id[40];
    std::snprintf(id, sizeof id, "%08x%08x", static_cast<unsigned>(s.rng()), static_cast<unsigned>(s.rng()));
    nlohmann::json data = {{"id", id},
                           {"adunit_id", unit},
                           {"adunit_name", std::string(FormatName(format)) + " (test)"},
                           {"adunit_format", FormatName(format)},
                           {"currency", "USD"},
                           {"publisher_revenue", s.settings.revenue},
                           {"network_name", s.settings.network},
                           {"precision", "exact"}};
    Schedule("EmitImpressionTrackedEvent", {{"adUnitId", unit}, {"impressionData", data}}, 0);
}

// The outcome of one load: loaded, or the failure text.
std::optional<std::string> LoadFailure() {
    auto& s = S();
    if (Chance() < s.settings.loadFailRate) return std::string("network error");
    if (Chance() >= s.settings.fillRate) return std::string("no fill");
    return std::nullopt;
}

void RequestFullscreen(AdFormat format, const std::string& unit) {
    auto& s = S();
    ++s.requests;
    UnitState& u = s.units[unit];
    if (u.loading) return;
    const bool rewarded = format == AdFormat::Rewarded;
    const char* loaded = rewarded ? "EmitRewardedVideoLoadedEvent" : "EmitInterstitialLoadedEvent";
    const char* failed = rewarded ? "EmitRewardedVideoFailedEvent" : "EmitInterstitialFailedEvent";
    if (u.loaded) {  // already filled: answer again, as the SDK does
        Schedule(loaded, UnitPayload(unit), s.settings.loadLatency);
        return;
    }
    u.loading = true;
    if (auto failure = LoadFailure())
        Schedule(failed, ErrorPayload(unit, *failure), s.settings.loadLatency, [unit] {
            S().units[unit].loading = false;
        });
    else
        Schedule(loaded, UnitPayload(unit), s.settings.loadLatency, [unit] {
            auto& st = S().units[unit];
            st.loading = false;
            st.loaded = true;
        });
}

void ShowFullscreen(AdFormat format, const std::string& unit) {
    auto& s = S();
    const bool rewarded = format == AdFormat::Rewarded;
    const char* failed = rewarded ? "EmitRewardedVideoFailedToPlayEvent" : "EmitInterstitialFailedEvent";
    UnitState& u = s.units[unit];
    if (s.showing) {
        Schedule(failed, ErrorPayload(unit, "another ad is on screen"), 0);
        return;
    }
    if (!u.loaded) {
        Schedule(failed, ErrorPayload(unit, "no ad loaded"), 0);
        return;
    }
    u.loaded = false;
    if (Chance() < s.settings.showFailRate) {
        Schedule(failed, ErrorPayload(unit, "playback error"), 0);
        return;
    }
    s.showing = Showing{format, unit, Now(), false};
    if (s.settings.overlays) TestAdsOverlay::ShowFullscreen(format == AdFormat::Rewarded);
    Schedule(rewarded ? "EmitRewardedVideoShownEvent" : "EmitInterstitialShownEvent", UnitPayload(unit), 0);
    SendImpression(format, unit);
}

void SendReward(const std::string& unit, double delay) {
    Schedule("EmitRewardedVideoReceivedRewardEvent", {{"adUnitId", unit}, {"label", "coins"}, {"amount", 1}}, delay);
}

void RefreshBannerOverlay() {
    if (!S().settings.overlays) return;
    bool visible = false;
    for (auto& [unit, b] : S().banners) visible = visible || (b.loaded && b.visible);
    TestAdsOverlay::ShowBanner(visible);
}

}  // namespace

const TestAdsSettings& TestAdsNetwork::settings() {
    ReadSettingsFiles();
    return S().settings;
}

bool TestAdsNetwork::ApplySettings(const nlohmann::json& json, std::string& error) {
    ReadSettingsFiles();
    auto seed = S().settings.seed;
    if (!S().settings.Apply(json, error)) return false;
    if (S().settings.seed != seed) S().rng.seed(S().settings.seed);
    if (engine::Trace::enabled()) engine::Trace::Write("testads", {{"event", "settings"}, {"settings", S().settings.ToJson()}});
    return true;
}

void TestAdsNetwork::ResetSettings(const TestAdsSettings& settings) {
    S().settingsRead = true;
    S().settings = settings;
    S().rng.seed(settings.seed);
}

void TestAdsNetwork::InitializeSdk(const nlohmann::json& configuration) {
    ReadSettingsFiles();
    auto& s = S();
    if (s.initialized || s.initializing) return;
    s.initializing = true;
    std::string unit = configuration.is_object() && configuration.contains("adUnitId") &&
                               configuration["adUnitId"].is_string()
                           ? configuration["adUnitId"].get<std::string>()
                           : std::string();
    Schedule("EmitSdkInitializedEvent", UnitPayload(unit), s.settings.loadLatency, [] {
        S().initialized = true;
        S().initializing = false;
    });
}

bool TestAdsNetwork::IsSdkInitialized() {
    return S().initialized;
}

void TestAdsNetwork::LoadPlugins(AdFormat format, const std::vector<std::string>& adUnitIds) {
    for (auto& unit : adUnitIds) {
        if (format == AdFormat::Banner) S().banners[unit];
        else S().units[unit];
    }
}

void TestAdsNetwork::SetPartnerConsent(bool granted) {
    S().consent = granted;
}
bool TestAdsNetwork::partnerConsent() {
    return S().consent;
}

void TestAdsNetwork::RequestInterstitialAd(const std::string& adUnitId) {
    RequestFullscreen(AdFormat::Interstitial, adUnitId);
}
bool TestAdsNetwork::IsInterstitialReady(const std::string& adUnitId) {
    auto it = S().units.find(adUnitId);
    return it != S().units.end() && it->second.loaded;
}
void TestAdsNetwork::ShowInterstitialAd(const std::string& adUnitId) {
    ShowFullscreen(AdFormat::Interstitial, adUnitId);
}

void TestAdsNetwork::RequestRewardedVideo(const std::string& adUnitId) {
    RequestFullscreen(AdFormat::Rewarded, adUnitId);
}
bool TestAdsNetwork::HasRewardedVideo(const std::string& adUnitId) {
    return IsInterstitialReady(adUnitId);
}
void TestAdsNetwork::ShowRewardedVideo(const std::string& adUnitId) {
    ShowFullscreen(AdFormat::Rewarded, adUnitId);
}

void TestAdsNetwork::RequestBanner(const std::string& adUnitId) {
    auto& s = S();
    ++s.requests;
    if (auto failure = LoadFailure()) {
        Schedule("EmitAdFailedEvent", ErrorPayload(adUnitId, *failure), s.settings.loadLatency);
        return;
    }
    // A loaded banner shows at once, as the SDK's banners do.
    Schedule("EmitAdLoadedEvent", {{"adUnitId", adUnitId}, {"height", 50}}, s.settings.loadLatency, [adUnitId] {
        Banner& b = S().banners[adUnitId];
        b.loaded = true;
        b.visible = true;
        b.impressionSent = false;
        RefreshBannerOverlay();
        SendImpression(AdFormat::Banner, adUnitId);
        b.impressionSent = true;
    });
}

void TestAdsNetwork::ShowBanner(const std::string& adUnitId, bool visible) {
    auto it = S().banners.find(adUnitId);
    if (it == S().banners.end() || !it->second.loaded) return;
    it->second.visible = visible;
    RefreshBannerOverlay();
}

void TestAdsNetwork::DestroyBanner(const std::string& adUnitId) {
    S().banners.erase(adUnitId);
    RefreshBannerOverlay();
}

bool TestAdsNetwork::IsBannerVisible() {
    for (auto& [unit, b] : S().banners)
        if (b.loaded && b.visible) return true;
    return false;
}

bool TestAdsNetwork::CanClose() {
    auto& s = S();
    if (!s.showing) return false;
    // A video can be closed at any time (forfeiting the reward); an interstitial only once
    // its close button is up.
    return s.showing->format == AdFormat::Rewarded || Now() - s.showing->started >= s.settings.interstitialCloseAfter;
}

bool TestAdsNetwork::Close() {
    auto& s = S();
    if (!CanClose()) return false;
    Showing shown = *s.showing;
    s.showing.reset();
    TestAdsOverlay::HideFullscreen();
    if (shown.format == AdFormat::Interstitial) {
        Schedule("EmitInterstitialDismissedEvent", UnitPayload(shown.unit), 0);
        return true;
    }
    Schedule("EmitRewardedVideoClosedEvent", UnitPayload(shown.unit), 0);
    if (!shown.countdownDone) return true;  // closed early: no reward
    if (s.settings.reward == RewardOutcome::Late) SendReward(shown.unit, s.settings.rewardDelay);
    else if (s.settings.reward == RewardOutcome::AfterClose) SendReward(shown.unit, 0);
    return true;
}

void TestAdsNetwork::Click() {
    auto& s = S();
    if (s.showing) {
        if (s.showing->format == AdFormat::Interstitial)
            Schedule("EmitInterstitialClickedEvent", UnitPayload(s.showing->unit), 0);
        return;
    }
    for (auto& [unit, b] : s.banners)
        if (b.loaded && b.visible) Schedule("EmitAdClickedEvent", UnitPayload(unit), 0);
}

bool TestAdsNetwork::IsShowing() {
    return S().showing.has_value();
}

double TestAdsNetwork::CountdownLeft() {
    auto& s = S();
    if (!s.showing || s.showing->format != AdFormat::Rewarded) return 0;
    return std::max(0.0, s.settings.rewardedDuration - (Now() - s.showing->started));
}

void TestAdsNetwork::Deliver(std::string method, nlohmann::json payload, double delay) {
    Schedule(std::move(method), std::move(payload), delay);
}

std::size_t TestAdsNetwork::PendingCallbacks() {
    return S().pending.size();
}

int TestAdsNetwork::RequestCount() {
    return S().requests;
}

void TestAdsNetwork::Tick() {
    auto& s = S();
    if (s.ticking) return;
    s.ticking = true;
    const double now = Now();
    // The rewarded countdown, the reward at its end and the headless user's close.
    if (s.showing) {
        const double elapsed = now - s.showing->started;
        if (s.showing->format == AdFormat::Rewarded && !s.showing->countdownDone &&
            elapsed >= s.settings.rewardedDuration) {
            s.showing->countdownDone = true;
            if (s.settings.reward == RewardOutcome::Earned) SendReward(s.showing->unit, 0);
            if (s.settings.reward == RewardOutcome::Twice) {
                SendReward(s.showing->unit, 0);
                SendReward(s.showing->unit, 0);
            }
        }
        if (s.settings.autoClose >= 0 && elapsed >= s.settings.autoClose) Close();
        if (s.showing && s.settings.overlays)
            TestAdsOverlay::UpdateFullscreen(s.showing->format == AdFormat::Rewarded
                                                 ? CountdownLeft()
                                                 : std::max(0.0, s.settings.interstitialCloseAfter - elapsed),
                                             CanClose());
    }
    // Due answers, oldest first; answers scheduled without delay while delivering go out in
    // the same pass, as a plug-in's queued messages would.
    for (;;) {
        auto next = std::min_element(s.pending.begin(), s.pending.end(), [](const Pending& a, const Pending& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == s.pending.end() || next->due > now) break;
        Pending p = std::move(*next);
        s.pending.erase(next);
        if (p.effect) p.effect();
        if (auto* manager = engine::GameObject::Find(TestAdsManager::kObjectName))
            manager->SendMessage(p.method, p.payload);
        else
            engine::Debug::LogWarning("TestAdsNetwork: no " + std::string(TestAdsManager::kObjectName) +
                                      " object for " + p.method);
    }
    s.ticking = false;
}

}  // namespace Quarrow::TestAds
