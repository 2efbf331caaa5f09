#pragma once
// The simulated ad network that stands in for the mediation SDK and its engine plug-in on
// this platform. It offers the plug-in's calls (start the SDK, request, query and show
// interstitials, rewarded videos and a bottom banner per ad unit id, partner consent) and
// answers each through engine messages to its scene object (TestAdsManager), on the main
// thread, after the configured latency. What it does is set by TestAdsSettings: fill rate,
// load latency and failures, show failures, how the reward is reported, revenue per
// impression. Shown ads are overlays of our UI marked as test ads (TestAdsOverlay).
//
// Faults the settings do not cover are injected with Deliver(): any callback, any payload,
// at any time, which is how tests send doubled, late, missing and out-of-order callbacks.
//
// The network keeps its own random generator (seeded from the settings) so that its fill
// decisions never move the game's shared one.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sdk/outside/testads/TestAdsSettings.h"

namespace Quarrow::TestAds {

enum class AdFormat { Banner, Interstitial, Rewarded };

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

    // --- the plug-in's calls ---
    static void InitializeSdk(const nlohmann::json& configuration);
    static bool IsSdkInitialized();
    static void LoadPlugins(AdFormat format, const std::vector<std::string>& adUnitIds);
    static void SetPartnerConsent(bool granted);
    static bool partnerConsent();

    static void RequestInterstitialAd(const std::string& adUnitId);
    static bool IsInterstitialReady(const std::string& adUnitId);
    static void ShowInterstitialAd(const std::string& adUnitId);

    static void RequestRewardedVideo(const std::string& adUnitId);
    static bool HasRewardedVideo(const std::string& adUnitId);
    static void ShowRewardedVideo(const std::string& adUnitId);

    static void RequestBanner(const std::string& adUnitId);
    static void ShowBanner(const std::string& adUnitId, bool visible);
    static void DestroyBanner(const std::string& adUnitId);
    static bool IsBannerVisible();

    // --- the user, on the overlays ---
    // Closes the full-screen ad if its close button is up (a rewarded video closed before
    // its countdown ends forfeits the reward). Returns whether it closed.
    static bool Close();
    static void Click();
    static bool IsShowing();
    static bool CanClose();
    // Seconds left on the rewarded countdown (0 when none runs).
    static double CountdownLeft();

    // --- faults and tests ---
    // Sends `method` ("Emit...Event") to the manager with `payload` after `delay` real seconds.
    static void Deliver(std::string method, nlohmann::json payload, double delay = 0);
    static std::size_t PendingCallbacks();
    // Number of requests made to the network so far (loads of any kind).
    static int RequestCount();

    // Delivers what is due and runs the overlays' timers (the manager calls it every frame).
    static void Tick();
};

}  // namespace Quarrow::TestAds
