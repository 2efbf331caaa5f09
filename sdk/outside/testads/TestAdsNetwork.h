#pragma once
// The simulated ad network that stands in for the mediation SDK and its engine plug-in on
// this platform. It offers the plug-in's calls (start the SDK, request, query and show
// interstitials, rewarded videos and a bottom banner per ad unit id, partner consent) and
// answers each through engine messages to its scene object (TestAdsManager), on the main
// thread, after the configured latency. What it does is set by TestAdsSettings: fill rate,
// load latency and failures, show failures, how the reward is reported, revenue per
// impression. Shown ads are overlays of our UI marked as test ads (TestAdsOverlay).
//
// The network plays whichever plug-in the provider in use talks to: the plug-in's stand-in
// says, with SpeakAs(), which scene object receives the answers and under which message names
// and payloads (the mediation SDK's TestAdsManager by default). Whatever the dialect, the
// network's clock runs on the TestAdsManager object.
//
// Faults the settings do not cover are injected with Deliver(): any callback, any payload,
// at any time, which is how tests send doubled, late, missing and out-of-order callbacks.
//
// The network keeps its own random generator (seeded from the settings) so that its fill
// decisions never move the game's shared one.

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sdk/outside/testads/TestAdsSettings.h"

namespace Quarrow::TestAds {

enum class AdFormat { Banner, Interstitial, Rewarded };

// What the network tells a plug-in. The payload always has "adUnitId"; failures add "error",
// shows and rewards "placement", a reward "label" and "amount", a loaded banner "height", an
// impression "impressionData".
enum class Callback {
    SdkInitialized,
    Impression,
    InterstitialLoaded,
    InterstitialLoadFailed,
    InterstitialShown,
    InterstitialShowSucceeded,
    InterstitialShowFailed,
    InterstitialClicked,
    InterstitialDismissed,
    RewardedLoaded,
    RewardedLoadFailed,
    RewardedShown,
    RewardedStarted,
    RewardedShowFailed,
    RewardedFinished,   // the countdown ran out
    RewardedReward,
    RewardedClosed,
    RewardedForfeited,  // closed before the countdown ran out
    BannerLoaded,
    BannerLoadFailed,
    BannerClicked,
};

// How one plug-in hears the network: the receiving scene object, and for each callback the
// engine message (empty: this plug-in is not told), with the payload rewritten as it needs.
struct PluginDialect {
    std::string name;
    std::string receiver;
    std::function<std::string(Callback, nlohmann::json& payload)> message;
};

class TestAdsNetwork {
public:
    // The shipped settings (content folder); "testads.json" in the data directory overrides them.
    static constexpr const char* kSettingsFile = "TestAds/testads.json";

    // The settings in force (first read from the settings files); changes apply to the next
    // request or show. ApplySettings reseeds the generator when the seed changes; ResetSettings
    // replaces everything, files included.
    static const TestAdsSettings& settings();
    static bool ApplySettings(const nlohmann::json& json, std::string& error);
    static void ResetSettings(const TestAdsSettings& settings);

    // The plug-in the network answers as, until the next call (or a fresh runtime).
    static void SpeakAs(PluginDialect dialect);
    static const PluginDialect& dialect();
    // A rewarded unit whose SDK loads by itself: again `reloadDelay` seconds after a failed
    // load, and right after each of its videos closed or failed to play.
    static void SetSelfLoading(const std::string& rewardedUnit);

    // --- the plug-in's calls ---
    static void InitializeSdk(const nlohmann::json& configuration);
    static bool IsSdkInitialized();
    static void LoadPlugins(AdFormat format, const std::vector<std::string>& adUnitIds);
    static void SetPartnerConsent(bool granted);
    static bool partnerConsent();

    static void RequestInterstitialAd(const std::string& adUnitId);
    static bool IsInterstitialReady(const std::string& adUnitId);
    static void ShowInterstitialAd(const std::string& adUnitId, const std::string& placement = {});
    static bool IsLoading(const std::string& adUnitId);

    static void RequestRewardedVideo(const std::string& adUnitId);
    static bool HasRewardedVideo(const std::string& adUnitId);
    static void ShowRewardedVideo(const std::string& adUnitId, const std::string& placement = {});

    static void RequestBanner(const std::string& adUnitId);
    static void ShowBanner(const std::string& adUnitId, bool visible);
    static void DestroyBanner(const std::string& adUnitId);
    static bool IsBannerVisible();
    static bool IsBannerLoaded(const std::string& adUnitId);

    // --- the user, on the overlays ---
    // Closes the full-screen ad if its close button is up (a rewarded video closed before
    // its countdown ends forfeits the reward). Returns whether it closed.
    static bool Close();
    static void Click();
    static bool IsShowing();
    static bool IsShowing(AdFormat format);
    static bool CanClose();
    // Seconds left on the rewarded countdown (0 when none runs).
    static double CountdownLeft();

    // --- faults and tests ---
    // Sends `method` to the current plug-in's receiver with `payload` after `delay` real seconds.
    static void Deliver(std::string method, nlohmann::json payload, double delay = 0);
    static std::size_t PendingCallbacks();
    // Number of requests made to the network so far (loads of any kind).
    static int RequestCount();

    // Delivers what is due and runs the overlays' timers (the manager calls it every frame).
    static void Tick();
};

}  // namespace Quarrow::TestAds
