#pragma once
// The SDK's single entry point inside the game: a component on a persistent scene object
// ("Kavlo") that it creates itself the first time anybody asks. At start it reads the local SDK
// configuration (the property list "Android/AndroidConfiguration" of the streaming assets),
// records the first session, creates the analytics tracker and, as the user's consent allows,
// attribution, remote configuration and the ads start-up. It re-exposes the ad outcomes as
// static events and offers static calls to show and query ads and to read configuration.
//
// Nothing leaves the process before the user answered analytics consent: attribution and
// remote configuration wait for the answer; the work done before it (the social SDK's start,
// the app-instance id, the one-time device event) only reaches local stand-ins. Each start-up
// step is written to the trace as a "kavlo" line {"step": name}.
//
// The ad mechanisms (interstitial, rewarded, banner) decide where each ad comes from; the ad
// provider, created once ads start, loads and shows them. Which provider is the one table of
// ChooseAdsProvider: the store build's own ads when the package identifier (local
// configuration "package_identifier") ends in ".huawei", else the mediation tag
// ("ads_mediation", remote value first): "MP" the first mediation, anything else (none
// included) the second. The game reaches them only through
// the static ad calls here, and hears of outcomes through the static events.
//
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "sdk/facade/AnalyticsTracker.h"
#include "sdk/privacy/ConsentType.h"
#include "sdk/utility/Task.h"

namespace Quarrow::HyperCasual {

class AppsFlyerProvider;
class BannerMechanism;
class IAdsProvider;
class InterstitialMechanism;
class RewardedMechanism;
class ConversionValueReporter;
class DeviceRegionMechanism;
class WhitelistMechanism;

// The ad providers the facade can create.
enum class AdsProviderKind { MoPub, IronSource, Huawei };

class Kavlo : public engine::Behaviour {
public:
    static constexpr const char* ConfigurationFile = "Android/AndroidConfiguration";
    static constexpr const char* PackageIdentifierKey = "package_identifier";

    // --- per-instance state ---
    bool isPaused = false;
    std::optional<std::map<std::string, std::string>> configuration;
    // A component on a child of the facade's object, or the store build's service (owned here).
    IAdsProvider* adsProvider = nullptr;
    AppsFlyerProvider* appsFlyer = nullptr;
    std::unique_ptr<AnalyticsTracker> analyticsTracker;
    WhitelistMechanism* whitelistMechanism = nullptr;
    DeviceRegionMechanism* deviceRegionMechanism = nullptr;
    bool isFirstSession = false;
    bool shouldWaitForAttPopup = false;
    bool adsInitialized = false;
    bool fConsent = false;
    InterstitialMechanism* interstitialMechanism = nullptr;
    RewardedMechanism* rewardedMechanism = nullptr;
    bool isFbCcpaSet = false;
    bool reviewPopupShowed = false;
    bool isFbInitStarted = false;

    // --- class-wide state ---
    static inline bool wasDestroyed = false;
    static inline Kavlo* instance = nullptr;
    static inline bool initializationComplete = false;

    static inline engine::Event<> VideoSuccessEvent, VideoFailEvent, VideoCancelEvent, VideoDisplayEvent,
        VideoClickEvent, InterstitialCloseEvent, InterstitialDisplayEvent, InterstitialClickEvent,
        InterstitialFailEvent, InitializationStartEvent, BannerDisplayEvent, BackFromBackgroundEvent, FbInitComplete;

    // --- static operations ---
    static Kavlo* Instance();
    static bool InitializationComplete() { return initializationComplete; }
    static void StartKavlo();
    static std::string GetLocalParameter(const std::string& key);
    static std::string GetRemoteParameter(const std::string& key);
    static std::string GetParameter(const std::string& key);
    static bool IsInterstitialReady(const std::string& placement);
    static void ShowInterstitial(const std::string& placement);
    static void StartCachingInterstitial();
    static bool IsRewardedReady(const std::string& placement);
    static bool IsRewardedShowed();
    static void ShowRewarded(const std::string& placement);
    static void TrackNoRewardedVideo(const std::string& placement);
    // Hands the install's lifetime ad revenue to the conversion-value reporter.
    static void UpdateConversionValue(double lifetimeRevenue);
    static void ShowBanner();
    static void HideBanner();
    static std::string GetAppId();
    static std::string GetDeviceRegion();
    // The app's package identifier (local configuration "package_identifier").
    static std::string GetPackageIdentifier();
    // The provider for a package identifier and a mediation tag.
    static AdsProviderKind ChooseAdsProvider(std::string_view packageIdentifier, std::string_view mediationTag);
    static const char* AdsProviderName(AdsProviderKind kind);  // "MoPub", "IronSource", "Huawei"
    // The name of the provider ads run on; empty before ads start (or after the facade is gone).
    static std::string ActiveAdsProvider();
    static void SetReviewMode(bool reviewMode);
    static Lumenor::Utility::Task<void> ShowConsent();
    static void RegisterNotification();
    static void SendEvent(const std::string& name);
    static void SendEvent(const std::string& name, const std::map<std::string, std::string>& parameters);
    static void SetProperty(const std::string& name, const std::string& value);
    static void CrashlyticsSetCustomKey(const std::string& key, const std::string& value);
    static void CrashlyticsSetCustomKey(const std::string& key, int value);
    static void CrashlyticsSetCustomKey(const std::string& key, float value);
    static void CrashlyticsSetCustomKey(const std::string& key, bool value);
    static void CrashlyticsLogMessage(const std::string& message);
    static void CrashlyticsSetUserId(const std::string& identifier);
    static void CrashlyticsLogException(const std::string& exception);
    static void SetCrashlyticsCollectionEnabled(bool enabled);
    static void ShowWifiSettings();

    // Reads the configuration text; absent (and one error logged) when it cannot be used.
    static std::optional<std::map<std::string, std::string>> LoadConfiguration();

    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    void Setup();
    void CheckAndInitProviders();
    void OnConsentStatusChanged(Lumenor::Privacy::ConsentType type, Lumenor::Privacy::ConsentStatus status);
    void OnFbInitComplete();
    bool AdvertisingIdentifierCheck() const;
    void InitRemoteConfig();
    void StartRemoteConfig();
    void WaitForFetchConfig();
    void InitAds();
    void WireAdEvents();
    engine::Routine WaitBeforeAdsStartup();
    engine::Routine DelayedRemoteConfig(double seconds);
    void SubscribeToConsent();
    void UnsubscribeFromConsent();
    static Lumenor::Privacy::ConsentStatus Status(Lumenor::Privacy::ConsentType type);

    std::shared_ptr<ConversionValueReporter> conversionValueReporter_;
    std::unique_ptr<IAdsProvider> ownedAdsProvider_;
    std::optional<AdsProviderKind> adsProviderKind_;
    bool consentSubscribed_ = false;
    engine::Subscription fetchSucceeded_, fetchFailed_, backFromBackground_, initializedSuccessful_;
    engine::Subscription registryInitialized_, registryDeinitializing_;

    static inline engine::ClassState resetStatics{[] {
        wasDestroyed = false;
        instance = nullptr;
        initializationComplete = false;
        for (auto* e : {&VideoSuccessEvent, &VideoFailEvent, &VideoCancelEvent, &VideoDisplayEvent, &VideoClickEvent,
                        &InterstitialCloseEvent, &InterstitialDisplayEvent, &InterstitialClickEvent,
                        &InterstitialFailEvent, &InitializationStartEvent, &BannerDisplayEvent,
                        &BackFromBackgroundEvent, &FbInitComplete})
            e->Clear();
    }};
};

}  // namespace Quarrow::HyperCasual
