/*
 * Simulates an ad network: requests and shows change a shared state and queue their answers, and
 * Tick sends the answers when they are due. A queued answer can pair a message with an effect, so
 * a unit becomes loaded at delivery and not at the request. Fullscreen units go from loading to
 * loaded to showing, one ad on screen at a time, and chance draws from a seeded generator decide
 * failures. The settings files are read by InitializeSdk, settings and ApplySettings, so one of
 * these has to run before the first request for the files to count.
 */
#include "sdk/outside/testads/TestAdsNetwork.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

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
    std::string method;  // empty: only the effect
    std::string payload;
    std::function<void()> effect;  // changes the network's state as the answer goes out
};

// Interstitial and rewarded units share this type and one map. Both flags false means no ad and no
// load under way; the two are not true together, because a request for a loaded unit does not
// start a new load.
struct UnitState {
    bool loading = false;
    bool loaded = false;
};

struct Banner {
    bool loaded = false;
    bool visible = false;
    bool impressionSent = false;
};

// The start is the realtime at which the ad went up; close button, countdown and automatic close
// are all measured from it. The countdownDone flag separates a finished video from a forfeited one
// when it closes.
struct Showing {
    AdFormat format = AdFormat::Interstitial;
    std::string unit;
    std::string placement;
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
    std::optional<PluginDialect> dialect;  // none: the mediation SDK's
    std::set<std::string> selfLoading;
};

State& S() {
    static State s;
    return s;
}
// Replaces the state as a whole, so a field added to State is reset without a line of its own.
engine::ClassState resetStatics{[] { S() = State(); }};

// The settings files, read once per run before the settings are first used: the shipped
// "TestAds/testads.json" of the content folder, then "testads.json" of the data directory (a
// headless run's faults). A file that cannot be used is reported and changes nothing.
void ReadSettingsFiles() {
    auto& s = S();
    if (s.settingsRead) return;
    // Set before reading, so a file that fails is not tried and reported again on the next call.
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
    // Seeded after both files, so the seed that counts is the one left by the last file applied.
    s.rng.seed(s.settings.seed);
}

double Now() {
    return engine::Time::realtimeSinceStartupAsDouble();
}
double Chance() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(S().rng);
}

// Tick runs from this object's Update, so without it no answer would go out. It is created on
// demand and kept across scene loads so that queued answers still go out after a scene change.
void EnsureManager() {
    if (engine::GameObject::Find(TestAdsManager::kObjectName)) return;
    auto* go = engine::GameObject::Create(TestAdsManager::kObjectName);
    go->AddComponent<TestAdsManager>();
    engine::SceneManager::DontDestroyOnLoad(go);
}

void ScheduleMessage(std::string method, const nlohmann::json& payload, double delay, std::function<void()> effect) {
    EnsureManager();
    auto& s = S();
    std::string text = method.empty() ? std::string() : payload.dump();
    s.pending.push_back({Now() + std::max(0.0, delay), ++s.order, std::move(method), std::move(text), std::move(effect)});
}

// A callback in the words of the current plug-in; its effect happens even when the plug-in is
// not told.
void Schedule(Callback callback, nlohmann::json payload, double delay, std::function<void()> effect = {}) {
    // The dialect picks the name and may rewrite the payload now, while Tick looks up the receiver
    // at delivery. The dialect's message function must be set, since calling an empty
    // std::function throws.
    std::string method = TestAdsNetwork::dialect().message(callback, payload);
    if (method.empty() && !effect) return;
    ScheduleMessage(std::move(method), payload, delay, std::move(effect));
}

void RequestFullscreen(AdFormat format, const std::string& unit);

// An SDK that loads by itself asks again after `delay`.
void ReloadLater(const std::string& unit, double delay) {
    if (!S().selfLoading.count(unit)) return;
    // An entry without a method: the request is made inside Tick when its time comes, after
    // answers queued earlier for the same moment.
    ScheduleMessage({}, nullptr, delay, [unit] { RequestFullscreen(AdFormat::Rewarded, unit); });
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
    // Two 32-bit draws give 16 hex digits. They come from the generator that also decides fills,
    // so an added or dropped impression shifts later outcomes for the same seed.
    std::snprintf(id, sizeof id, "%08x%08x", static_cast<unsigned>(s.rng()), static_cast<unsigned>(s.rng()));
    nlohmann::json data = {{"id", id},
                           {"adunit_id", unit},
                           {"adunit_name", std::string(FormatName(format)) + " (test)"},
                           {"adunit_format", FormatName(format)},
                           {"currency", "USD"},
                           {"publisher_revenue", s.settings.revenue},
                           {"network_name", s.settings.network},
                           {"precision", "exact"}};
    Schedule(Callback::Impression, {{"adUnitId", unit}, {"impressionData", data}}, 0);
}

// The outcome of one load: loaded, or the failure text.
std::optional<std::string> LoadFailure() {
    auto& s = S();
    // Two draws in turn, the second made when the first passes. With loadFailRate 0.1 and fillRate
    // 0.8, 10% end in network error, 20% of the other 90% in no fill (18%), and 72% load.
    if (Chance() < s.settings.loadFailRate) return std::string("network error");
    if (Chance() >= s.settings.fillRate) return std::string("no fill");
    return std::nullopt;
}

void RequestFullscreen(AdFormat format, const std::string& unit) {
    auto& s = S();
    // Counted before the early returns, so requests that are ignored or answered from a loaded ad
    // count too.
    ++s.requests;
    UnitState& u = s.units[unit];
    if (u.loading) return;
    const bool rewarded = format == AdFormat::Rewarded;
    const Callback loaded = rewarded ? Callback::RewardedLoaded : Callback::InterstitialLoaded;
    const Callback failed = rewarded ? Callback::RewardedLoadFailed : Callback::InterstitialLoadFailed;
    if (u.loaded) {  // already filled: answer again, as the SDK does
        Schedule(loaded, UnitPayload(unit), s.settings.loadLatency);
        return;
    }
    // Both effects below clear it; a path that did not would leave the unit ignoring later
    // requests.
    u.loading = true;
    if (auto failure = LoadFailure())
        Schedule(failed, ErrorPayload(unit, *failure), s.settings.loadLatency, [unit] {
            S().units[unit].loading = false;
            ReloadLater(unit, S().settings.reloadDelay);
        });
    else
        Schedule(loaded, UnitPayload(unit), s.settings.loadLatency, [unit] {
            auto& st = S().units[unit];
            st.loading = false;
            st.loaded = true;
        });
}

void ShowFullscreen(AdFormat format, const std::string& unit, const std::string& placement) {
    auto& s = S();
    const bool rewarded = format == AdFormat::Rewarded;
    const Callback failed = rewarded ? Callback::RewardedShowFailed : Callback::InterstitialShowFailed;
    // Even an immediate refusal is queued, so the caller's handlers run from Tick and not inside
    // the show call.
    auto failure = [&](const char* error) {
        auto payload = ErrorPayload(unit, error);
        payload["placement"] = placement;
        Schedule(failed, payload, 0);
    };
    UnitState& u = s.units[unit];
    // Checked before the loaded flag is touched, so an ad refused here can still be shown later.
    if (s.showing) {
        failure("another ad is on screen");
        return;
    }
    if (!u.loaded) {
        failure("no ad loaded");
        return;
    }
    // The ad is spent from here on, even when playback then fails, and a new request is needed
    // before the next show.
    u.loaded = false;
    if (Chance() < s.settings.showFailRate) {
        failure("playback error");
        ReloadLater(unit, 0);
        return;
    }
    s.showing = Showing{format, unit, placement, Now(), false};
    if (s.settings.overlays) TestAdsOverlay::ShowFullscreen(format == AdFormat::Rewarded);
    const nlohmann::json shown = {{"adUnitId", unit}, {"placement", placement}};
    Schedule(rewarded ? Callback::RewardedShown : Callback::InterstitialShown, shown, 0);
    Schedule(rewarded ? Callback::RewardedStarted : Callback::InterstitialShowSucceeded, shown, 0);
    SendImpression(format, unit);
}

void SendReward(const Showing& shown, double delay) {
    Schedule(Callback::RewardedReward,
             {{"adUnitId", shown.unit}, {"placement", shown.placement}, {"label", "coins"}, {"amount", 1}}, delay);
}

void RefreshBannerOverlay() {
    if (!S().settings.overlays) return;
    bool visible = false;
    for (auto& [unit, b] : S().banners) visible = visible || (b.loaded && b.visible);
    TestAdsOverlay::ShowBanner(visible);
}

}  // namespace

void TestAdsNetwork::SpeakAs(PluginDialect dialect) {
    S().dialect = std::move(dialect);
}

const PluginDialect& TestAdsNetwork::dialect() {
    static const PluginDialect mediation = TestAdsManager::Dialect();
    return S().dialect ? *S().dialect : mediation;
}

void TestAdsNetwork::SetSelfLoading(const std::string& rewardedUnit) {
    S().selfLoading.insert(rewardedUnit);
}

const TestAdsSettings& TestAdsNetwork::settings() {
    ReadSettingsFiles();
    return S().settings;
}

bool TestAdsNetwork::ApplySettings(const nlohmann::json& json, std::string& error) {
    // The files come first; read later, they would overwrite the values applied here.
    ReadSettingsFiles();
    auto seed = S().settings.seed;
    if (!S().settings.Apply(json, error)) return false;
    // Reseeding on an unchanged seed would restart the sequence and repeat outcomes already drawn.
    if (S().settings.seed != seed) S().rng.seed(S().settings.seed);
    if (engine::Trace::enabled()) engine::Trace::Write("testads", {{"event", "settings"}, {"settings", S().settings.ToJson()}});
    return true;
}

void TestAdsNetwork::ResetSettings(const TestAdsSettings& settings) {
    // Marks the files as read so that a later call does not lay them over these settings.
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
    Schedule(Callback::SdkInitialized, UnitPayload(unit), s.settings.loadLatency, [] {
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
void TestAdsNetwork::ShowInterstitialAd(const std::string& adUnitId, const std::string& placement) {
    ShowFullscreen(AdFormat::Interstitial, adUnitId, placement);
}
bool TestAdsNetwork::IsLoading(const std::string& adUnitId) {
    auto it = S().units.find(adUnitId);
    return it != S().units.end() && it->second.loading;
}

void TestAdsNetwork::RequestRewardedVideo(const std::string& adUnitId) {
    RequestFullscreen(AdFormat::Rewarded, adUnitId);
}
bool TestAdsNetwork::HasRewardedVideo(const std::string& adUnitId) {
    // Units are stored by id without their format, so one lookup serves both; an id used for both
    // formats would share one ad.
    return IsInterstitialReady(adUnitId);
}
void TestAdsNetwork::ShowRewardedVideo(const std::string& adUnitId, const std::string& placement) {
    ShowFullscreen(AdFormat::Rewarded, adUnitId, placement);
}

void TestAdsNetwork::RequestBanner(const std::string& adUnitId) {
    auto& s = S();
    ++s.requests;
    // The outcome is drawn now and reported after the latency. A failed request leaves a banner
    // that is already loaded as it was.
    if (auto failure = LoadFailure()) {
        Schedule(Callback::BannerLoadFailed, ErrorPayload(adUnitId, *failure), s.settings.loadLatency);
        return;
    }
    // A loaded banner shows at once, as the SDK's banners do.
    Schedule(Callback::BannerLoaded, {{"adUnitId", adUnitId}, {"height", 50}}, s.settings.loadLatency, [adUnitId] {
        Banner& b = S().banners[adUnitId];
        b.loaded = true;
        b.visible = true;
        b.impressionSent = false;
        RefreshBannerOverlay();
        // Queued while the effect runs, before the loaded message is sent, so listeners hear of
        // the load first and the impression after it.
        SendImpression(AdFormat::Banner, adUnitId);
        b.impressionSent = true;
    });
}

void TestAdsNetwork::ShowBanner(const std::string& adUnitId, bool visible) {
    auto it = S().banners.find(adUnitId);
    // Ignored until a load has been delivered, and the load itself makes the banner visible, so
    // hiding a banner in advance has no effect.
    if (it == S().banners.end() || !it->second.loaded) return;
    it->second.visible = visible;
    RefreshBannerOverlay();
}

void TestAdsNetwork::DestroyBanner(const std::string& adUnitId) {
    S().banners.erase(adUnitId);
    RefreshBannerOverlay();
}

bool TestAdsNetwork::IsBannerLoaded(const std::string& adUnitId) {
    auto it = S().banners.find(adUnitId);
    return it != S().banners.end() && it->second.loaded;
}

bool TestAdsNetwork::IsBannerVisible() {
    for (auto& [unit, b] : S().banners)
        if (b.loaded && b.visible) return true;
    return false;
}

// With interstitialCloseAfter at 3 and a start at 10.0, an interstitial cannot close at 12.5 and
// can from 13.0.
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
    const nlohmann::json payload = {{"adUnitId", shown.unit}, {"placement", shown.placement}};
    if (shown.format == AdFormat::Interstitial) {
        Schedule(Callback::InterstitialDismissed, payload, 0);
        return true;
    }
    if (!shown.countdownDone) Schedule(Callback::RewardedForfeited, payload, 0);  // closed early: no reward
    Schedule(Callback::RewardedClosed, payload, 0);
    ReloadLater(shown.unit, 0);
    if (!shown.countdownDone) return true;
    // These two outcomes report the reward after the closed callback; Earned and Twice were
    // already handled in Tick when the countdown ended.
    if (s.settings.reward == RewardOutcome::Late) SendReward(shown, s.settings.rewardDelay);
    else if (s.settings.reward == RewardOutcome::AfterClose) SendReward(shown, 0);
    return true;
}

void TestAdsNetwork::Click() {
    auto& s = S();
    if (s.showing) {
        if (s.showing->format == AdFormat::Interstitial)
            Schedule(Callback::InterstitialClicked, UnitPayload(s.showing->unit), 0);
        // A full-screen ad takes the click: a rewarded video does not report it, and banners
        // beneath get nothing.
        return;
    }
    for (auto& [unit, b] : s.banners)
        if (b.loaded && b.visible) Schedule(Callback::BannerClicked, UnitPayload(unit), 0);
}

bool TestAdsNetwork::IsShowing() {
    return S().showing.has_value();
}

bool TestAdsNetwork::IsShowing(AdFormat format) {
    return S().showing && S().showing->format == format;
}

double TestAdsNetwork::CountdownLeft() {
    auto& s = S();
    if (!s.showing || s.showing->format != AdFormat::Rewarded) return 0;
    // With a duration of 15 and a start at 100, time 104 leaves 11 and time 120 gives 0 rather
    // than -5.
    return std::max(0.0, s.settings.rewardedDuration - (Now() - s.showing->started));
}

void TestAdsNetwork::Deliver(std::string method, nlohmann::json payload, double delay) {
    // Bypasses the dialect and carries no effect, so a hand-sent loaded message does not make the
    // unit ready.
    ScheduleMessage(std::move(method), payload, delay, {});
}

std::size_t TestAdsNetwork::PendingCallbacks() {
    return S().pending.size();
}

int TestAdsNetwork::RequestCount() {
    return S().requests;
}

void TestAdsNetwork::Tick() {
    auto& s = S();
    // A handler called from this pass may end up here again; the flag keeps it from starting a
    // nested delivery.
    if (s.ticking) return;
    s.ticking = true;
    const double now = Now();
    // The rewarded countdown, the reward at its end and the headless user's close.
    if (s.showing) {
        const double elapsed = now - s.showing->started;
        if (s.showing->format == AdFormat::Rewarded && !s.showing->countdownDone &&
            elapsed >= s.settings.rewardedDuration) {
            // Latched so that the finish and its reward go out once, not again on later frames.
            s.showing->countdownDone = true;
            Schedule(Callback::RewardedFinished, {{"adUnitId", s.showing->unit}, {"placement", s.showing->placement}}, 0);
            if (s.settings.reward == RewardOutcome::Earned) SendReward(*s.showing, 0);
            if (s.settings.reward == RewardOutcome::Twice) {
                SendReward(*s.showing, 0);
                SendReward(*s.showing, 0);
            }
        }
        // Comes after the countdown, so that a video whose countdown and automatic close fall in
        // the same frame closes as finished. A negative autoClose turns this off; an interstitial
        // without its close button is tried again next frame.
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
        // Moved out and erased before it runs, because an effect or handler that queues an answer
        // can reallocate the vector and invalidate the iterator.
        Pending p = std::move(*next);
        s.pending.erase(next);
        // The state changes before the message goes out, so a handler that asks whether the ad is
        // ready gets the new answer.
        if (p.effect) p.effect();
        if (p.method.empty()) continue;
        const std::string& receiver = dialect().receiver;
        // Without a receiver the message is dropped with a warning and not retried; its effect has
        // already taken place.
        if (auto* object = engine::GameObject::Find(receiver))
            object->SendMessage(p.method, p.payload);
        else
            engine::Debug::LogWarning("TestAdsNetwork: no " + receiver + " object for " + p.method);
    }
    s.ticking = false;
}

}  // namespace Quarrow::TestAds
