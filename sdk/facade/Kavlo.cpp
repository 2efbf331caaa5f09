/*
 * Runs the SDK facade: one lasting object that loads the local configuration, creates the
 * mechanisms and starts the outside SDKs as consent allows. Setup ends in CheckAndInitProviders,
 * which consent changes and the social SDK's completion call again; its guards let each pass start
 * what has become possible. Ads come last: attribution, an optional remote configuration wait and
 * an optional deep-link wait lead to InitAds, which picks the provider and gives it to the
 * mechanisms. The static methods work through instance and do nothing, or return an empty or false
 * value, when what they need is absent.
 */
#include "sdk/facade/Kavlo.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/storage/Settings.h"
#include "sdk/ads/BannerMechanism.h"
#include "sdk/ads/InterstitialMechanism.h"
#include "sdk/ads/RewardedMechanism.h"
#include "sdk/ads/huawei/HuaweiAdsService.h"
#include "sdk/ads/ironsource/IronSourceProvider.h"
#include "sdk/ads/mopub/MoPubProvider.h"
#include "sdk/core/Core.h"
#include "sdk/facade/AppsFlyerProvider.h"
#include "sdk/facade/FirebaseBinding.h"
#include "sdk/facade/FirebaseRemoteConfig.h"
#include "sdk/facade/Mechanisms.h"
#include "sdk/facade/PropertyList.h"
#include "sdk/outside/AttributionSdk.h"
#include "sdk/outside/CrashReporting.h"
#include "sdk/outside/FacebookSdk.h"
#include "sdk/outside/NativeAnalytics.h"
#include "sdk/outside/Outside.h"
#include "sdk/privacy/IConsentService.h"
#include "sdk/utility/FileUtility.h"

using Quarrow::HyperCasual::Kavlo;

ENGINE_COMPONENT(Kavlo, engine::Behaviour) {}

namespace Quarrow::HyperCasual {
namespace {

using Lumenor::Privacy::ConsentStatus;
using Lumenor::Privacy::ConsentType;
using Lumenor::Privacy::IConsentService;

std::string Upper(std::string text) {
    // The unsigned char parameter matters: toupper is undefined for negative values, which plain
    // char can give for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Takes the fields by value so that the step name can be added before they are moved into the
// trace.
void Step(std::string_view step, nlohmann::json fields = nlohmann::json::object()) {
    fields["step"] = step;
    engine::Trace::Write("kavlo", std::move(fields));
}

std::shared_ptr<IConsentService> ConsentService() { return Lumenor::Core::GetService<IConsentService>(); }

std::optional<float> ParseFloat(const std::string& text) {
    try {
        std::size_t used = 0;
        const float value = std::stof(text, &used);
        // The whole text must be a number: "2.5" gives 2.5 and "6s" gives nothing. Empty and
        // out-of-range texts make stof throw and give nothing as well.
        if (used != text.size()) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Hangs the new object under the facade, so the component's object belongs to the facade's
// hierarchy; callers keep a plain pointer, not ownership.
template <class T>
T* CreateChild(Kavlo& facade, const char* name) {
    auto* object = engine::GameObject::Create(name, facade.transform());
    return object->AddComponent<T>();
}

std::shared_ptr<Outside::ICrashReportingService> CrashReporter() {
    return Lumenor::Core::GetService<Outside::ICrashReportingService>();
}

}  // namespace

// --- start-up ---

Kavlo* Kavlo::Instance() {
    // Once the facade has been destroyed it is not created anew, so callers must be ready for
    // null.
    if (wasDestroyed) return nullptr;
    if (!instance) StartKavlo();
    return instance;
}

void Kavlo::StartKavlo() {
    if (wasDestroyed || instance || !engine::Runtime::Exists()) return;
    // The facade finds the consent, crash-reporting and messaging services in the registry.
    if (!Lumenor::Core::IsInitialized() && !Lumenor::Core::IsInitializing()) Lumenor::Core::Initialize();
    auto* object = engine::GameObject::Create("Kavlo");
    engine::SceneManager::DontDestroyOnLoad(object);
    // instance must be set before Setup runs, because GetLocalParameter reads the configuration
    // through it, even for calls made by Setup itself.
    instance = object->AddComponent<Kavlo>();
    instance->Setup();
}

std::optional<std::map<std::string, std::string>> Kavlo::LoadConfiguration() {
    using Lumenor::Utility::FileUtility;
    using Lumenor::Utility::TargetDirectory;
    auto text = FileUtility::ReadTextFile(ConfigurationFile, TargetDirectory::StreamingAssets);
    // A missing file gives no configuration at all, and every local parameter then reads as empty.
    if (!text) {
        engine::Debug::LogError(std::string("SDK configuration \"") + ConfigurationFile +
                                "\" is missing; the SDK runs on its defaults");
        return std::nullopt;
    }
    std::string error;
    // Error and result are separate: the reader may report an error and still return values. Those
    // values are used, and the message leaves out the remark about defaults.
    auto values = PropertyList::ReadDictionary(*text, &error);
    if (!error.empty()) {
        engine::Debug::LogError(std::string("SDK configuration \"") + ConfigurationFile + "\": " + error +
                                (values ? "" : "; the SDK runs on its defaults"));
    }
    return values;
}

void Kavlo::Setup() {
    // Comes first, since the steps below read parameters, and the first analytics call fixes the
    // answer of IsHmsOnly from them.
    configuration = LoadConfiguration();
    Step("configuration", {{"keys", configuration ? configuration->size() : 0}, {"present", configuration.has_value()}});

    // Upper-cased before the comparison, so "true" and "True" count here, unlike the flags further
    // down that must be written "TRUE".
    conversionValueReporter_ = std::make_shared<ConversionValueReporter>(Upper(GetLocalParameter("HC_MidCore")) == "TRUE");
    Step("conversionValueReporter", {{"midCore", conversionValueReporter_->midCore()}});

    interstitialMechanism = CreateChild<InterstitialMechanism>(*this, "InterstitialMechanism");
    interstitialMechanism->Initialize();
    rewardedMechanism = CreateChild<RewardedMechanism>(*this, "RewardedMechanism");
    rewardedMechanism->Initialize();
    Step("adMechanisms");

    CreateChild<FirebaseManager>(*this, "FirebaseManager");
    // The address is configured before the first analytics request. FirebaseManager is created
    // earlier still, so it exists when the id is asked for.
    Outside::NativeAnalytics::Configure(GetLocalParameter("analytics_url"));
    FirebaseBinding::RequestAppInstanceId();
    Step("firebaseManager");

    // A missing setting counts as 1, so a fresh install is a first session. The 0 is stored at
    // once, and the next run reads it even if this one ends early.
    if (engine::Settings::GetInt("KAVLO_FIRST_SESSION", 1) == 1) {
        isFirstSession = true;
        engine::Settings::SetInt("KAVLO_FIRST_SESSION", 0);
    }
    Step("firstSession", {{"first", isFirstSession}});

    SubscribeToConsent();
    Step("consentSubscribed", {{"service", consentSubscribed_}});

    whitelistMechanism = CreateChild<WhitelistMechanism>(*this, "WhitelistMechanism");
    deviceRegionMechanism = CreateChild<DeviceRegionMechanism>(*this, "DeviceRegionMechanism");
    analyticsTracker = std::make_unique<AnalyticsTracker>();
    Step("analyticsTracker");

    // Runs after the tracker and mechanisms exist, because a pass may already use them when
    // consent was answered in an earlier session.
    CheckAndInitProviders();

    // Covers a registry that starts again later: the consent service is subscribed to when it
    // comes up and released before it goes. The lambdas use instance, which is null after the
    // facade's destruction.
    registryInitialized_ = Lumenor::Core::InitializationSucceeded().Add([] {
        if (instance) instance->SubscribeToConsent();
    }, this);
    registryDeinitializing_ = Lumenor::Core::WillDeinitialize().Add([] {
        if (instance) instance->UnsubscribeFromConsent();
    }, this);
}

void Kavlo::SubscribeToConsent() {
    auto consent = ConsentService();
    // Without the service nothing is recorded as subscribed; the registry's start-up event brings
    // another try.
    if (!consent) return;
    // Subscribed once: a second registry start-up must not double every consent reaction.
    consent->ConsentStatusChanged().Remove(this, &Kavlo::OnConsentStatusChanged);
    consent->ConsentStatusChanged().Add(this, &Kavlo::OnConsentStatusChanged);
    consentSubscribed_ = true;
}

void Kavlo::UnsubscribeFromConsent() {
    if (auto consent = ConsentService()) consent->ConsentStatusChanged().Remove(this, &Kavlo::OnConsentStatusChanged);
    consentSubscribed_ = false;
}

ConsentStatus Kavlo::Status(ConsentType type) {
    auto consent = ConsentService();
    // A missing service reads as Unknown, so the steps that need an answer stay closed.
    return consent ? consent->GetConsentStatus(type) : ConsentStatus::Unknown;
}

bool Kavlo::AdvertisingIdentifierCheck() const {
    // Without the wait the identifier's status does not matter. With it, a refusal opens the gate
    // just as a grant does; what counts is that the user has answered.
    if (!shouldWaitForAttPopup) return true;
    const auto status = Status(ConsentType::AdvertisingIdentifier);
    return status == ConsentStatus::Granted || status == ConsentStatus::Denied;
}

// The arguments are ignored because a pass reads the statuses it needs afresh.
void Kavlo::OnConsentStatusChanged(ConsentType, ConsentStatus) { CheckAndInitProviders(); }

// Made to be called again and again. With analytics Unknown, a first pass creates the banner
// mechanism and starts the social SDK but leaves attribution, remote configuration and ads alone.
// When the answer turns Denied, the next pass starts attribution and remote configuration with
// consent false, and ads can follow in that same pass. The order counts: step 4 needs the provider
// made in step 1.
void Kavlo::CheckAndInitProviders() {
    const ConsentStatus analytics = Status(ConsentType::Analytics);
    const bool answered = analytics == ConsentStatus::Granted || analytics == ConsentStatus::Denied;

    // 1. Attribution, once analytics consent is answered either way.
    if (answered && !appsFlyer && AdvertisingIdentifierCheck()) {
        appsFlyer = CreateChild<AppsFlyerProvider>(*this, "AppsFlyerProvider");
        // Filled in before Initialize, so the provider holds the answer when its SDK starts.
        appsFlyer->hasGdprConsent = analytics == ConsentStatus::Granted;
        Step("attribution", {{"hasGdprConsent", appsFlyer->hasGdprConsent}});
        appsFlyer->Initialize(GetLocalParameter("AppsFlyer_appId"), GetLocalParameter("AppsFlyer_devKey"));
    }

    // 2. The banner mechanism.
    if (!engine::GameObject::Find("BannerMechanism")) {
        auto* banner = CreateChild<BannerMechanism>(*this, "BannerMechanism");
        banner->BannerShown.Add([] { BannerDisplayEvent.Invoke(); }, this);
        Step("bannerMechanism");
    }

    // 3. Remote configuration, after a definite analytics answer.
    if (!fConsent && answered) {
        const bool granted = analytics == ConsentStatus::Granted;
        // Consent is passed to analytics and crash reporting before remote configuration starts.
        FirebaseBinding::SetConsent(granted);
        SetCrashlyticsCollectionEnabled(granted);
        Step("remoteConfiguration", {{"analyticsConsent", granted}});
        InitRemoteConfig();
        fConsent = true;
    }

    // 4. Ads start-up, once attribution exists.
    if (!adsInitialized && appsFlyer && AdvertisingIdentifierCheck()) {
        // Compared exactly, so "true" would not make ads wait. A fetch that has already ended,
        // even in failure, lets them go on at once.
        if (GetLocalParameter("initialize_after_remote_config") == "TRUE" && !FirebaseRemoteConfig::firebaseConfigFetched) {
            // Later passes come by here while the fetch is still running; the kept handle stops
            // them from subscribing again.
            if (!fetchSucceeded_) {
                fetchSucceeded_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Add(
                    [this] { WaitForFetchConfig(); }, this);
                fetchFailed_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedFailEvent.Add(
                    [this] { WaitForFetchConfig(); }, this);
                Step("adsWaitForRemoteConfig");
            }
        } else {
            // Set before the routine starts, so a pass during its waits does not start another. It
            // means that start-up is under way; initializationComplete marks the choice of
            // provider.
            adsInitialized = true;
            StartCoroutine(WaitBeforeAdsStartup());
        }
    }

    // 5. The social SDK.
    if (!isFbInitStarted && !Outside::FacebookSdk::IsInitialized()) {
        // Marked before Init is called, so passes that come before the callback do not call it
        // again.
        isFbInitStarted = true;
        Step("facebookInit");
        Outside::FacebookSdk::Init(GetLocalParameter("Facebook_appId"), "en_US", [] {
            // Goes through instance rather than a captured this, because the facade may be gone
            // when the SDK answers.
            if (instance) instance->OnFbInitComplete();
        });
    }

    // 6. Its data-processing and tracking flags.
    if (Outside::FacebookSdk::IsInitialized()) {
        if (!isFbCcpaSet && Status(ConsentType::PrivacyPolicy) == ConsentStatus::Granted) {
            Outside::FacebookSdk::SetDataProcessingOptions({});
            isFbCcpaSet = true;
        }
        const auto idfa = Status(ConsentType::AdvertisingIdentifier);
        // While the status is neither Granted nor Denied no flag is sent. Unlike the options
        // above, this is repeated on later passes, so a changed answer reaches the SDK.
        if (idfa == ConsentStatus::Granted) Outside::FacebookSdk::SetAdvertiserTrackingEnabled(true);
        if (idfa == ConsentStatus::Denied) Outside::FacebookSdk::SetAdvertiserTrackingEnabled(false);
    }

    // 7. The one-time device event.
    if (analyticsTracker) analyticsTracker->TrackNoTablet();
}

void Kavlo::OnFbInitComplete() {
    FbInitComplete.Invoke();
    // Another pass is needed here, since the flags of step 6 wait for the SDK to be initialized
    // and no consent change need follow.
    CheckAndInitProviders();
}

void Kavlo::InitRemoteConfig() {
    const auto delay = ParseFloat(GetLocalParameter("delay_for_remote_config"));
    // A missing, unreadable, zero or negative delay starts at once; "2.5" waits two and a half
    // seconds of real time.
    if (delay && *delay > 0) {
        StartCoroutine(DelayedRemoteConfig(*delay));
    } else {
        StartRemoteConfig();
    }
}

engine::Routine Kavlo::DelayedRemoteConfig(double seconds) {
    co_await engine::WaitForSecondsRealtime(seconds);
    StartRemoteConfig();
}

void Kavlo::StartRemoteConfig() {
    // Keeps a second call from creating another component and doubling the subscriptions below.
    if (FirebaseRemoteConfig::FirebaseConfigInitialized) return;
    // Created before Initialize, which reaches the component through its static instance.
    CreateChild<FirebaseRemoteConfig>(*this, "FirebaseRemoteConfig");
    // Returning from the background asks for the values again, so fetch events can come many times
    // in a run.
    backFromBackground_ = BackFromBackgroundEvent.Add([] { FirebaseRemoteConfig::FetchFirebaseRemoteConfig(); }, this);
    FirebaseRemoteConfig::Initialize();
    initializedSuccessful_ = FirebaseRemoteConfig::FirebaseRemoteConfigInitializedSuccessfulEvent.Add(
        [] { FirebaseRemoteConfig::FetchFirebaseRemoteConfig(); }, this);
    Step("remoteConfigurationStarted");
}

void Kavlo::WaitForFetchConfig() {
    // Whichever outcome comes first drops both subscriptions; otherwise the other outcome, or a
    // refetch after a return from the background, would call this again.
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Remove(fetchSucceeded_);
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedFailEvent.Remove(fetchFailed_);
    fetchSucceeded_ = fetchFailed_ = {};
    if (adsInitialized) return;
    adsInitialized = true;
    StartCoroutine(WaitBeforeAdsStartup());
}

// Waits out the frame, then the deep-link time, then the conversion data. The provider gives up 10
// s after its own start, which bounds the last wait: if both start together and no answer comes, a
// 6 s deep-link wait leads to ads at about 10 s, and a 12 s wait leads to ads at about 12 s,
// because the data then already counts as received.
engine::Routine Kavlo::WaitBeforeAdsStartup() {
    adsInitialized = true;
    Step("adsWait");
    co_await engine::WaitForEndOfFrame();
    if (isFirstSession && GetLocalParameter("wait_for_deeplink") == "TRUE") {
        // A missing or unreadable time means 6 seconds. The wait applies to a first session with
        // the flag set to exactly "TRUE".
        const double wait = ParseFloat(GetLocalParameter("deepling_wait_time")).value_or(6.f);
        Step("deepLinkWait", {{"seconds", wait}});
        co_await engine::WaitForSecondsRealtime(wait);
    }
    if (!appsFlyer) co_return;
    // The event may have been raised during the waits above, and a subscription made now would
    // miss it, so the flag is asked first.
    if (appsFlyer->HasConversionData()) {
        InitAds();
    } else {
        appsFlyer->ReceivedConversionData.Add(this, &Kavlo::InitAds);
    }
}

void Kavlo::InitAds() {
    // Unsubscribes itself first, because a late conversion answer raises the event again. The flag
    // below also stops a second run.
    if (appsFlyer) appsFlyer->ReceivedConversionData.Remove(this, &Kavlo::InitAds);
    if (!ConsentService() || initializationComplete) return;
    initializationComplete = true;
    InitializationStartEvent.Invoke();
    const bool manualCaching = GetLocalParameter("manual_interstitial_caching") == "TRUE";
    // Read here rather than in Setup, so a remote value fetched in the meantime can override the
    // local one.
    const std::string tag = GetParameter("ads_mediation");
    const AdsProviderKind kind = ChooseAdsProvider(GetPackageIdentifier(), tag);
    Step("adsStartup", {{"mediation", tag.empty() ? "IS" : tag}, {"provider", AdsProviderName(kind)},
                        {"manualCaching", manualCaching}});
    std::vector<std::string> ids;
    switch (kind) {
        case AdsProviderKind::Huawei:
            // This provider is held by the facade's own pointer, while the other two are
            // components on child objects. adsProvider is a plain view of whichever was chosen.
            ownedAdsProvider_ = std::make_unique<HuaweiAdsService>();
            adsProvider = ownedAdsProvider_.get();
            break;
        case AdsProviderKind::MoPub:
            adsProvider = CreateChild<MoPubProvider>(*this, "MoPubProvider");
            // The order is rewarded, interstitial, banner; keep it in step with what the
            // provider's Initialize reads.
            ids = {GetLocalParameter("MoPub_rewarded"), GetLocalParameter("MoPub_interstitial"),
                   GetLocalParameter("MoPub_banner")};
            break;
        case AdsProviderKind::IronSource:
            adsProvider = CreateChild<IronSourceProvider>(*this, "IronSourceProvider");
            ids = {GetLocalParameter("IronSource_id")};
            break;
    }
    adsProviderKind_ = kind;
    // Consent goes in before Initialize, and anything but Granted counts as no consent.
    adsProvider->SetConsent(Status(ConsentType::PrivacyPolicy) == ConsentStatus::Granted);
    // Needs adsProvider to be set, and comes before Initialize so that events raised during it
    // find their listeners.
    WireAdEvents();
    Outside::AttributionSdk::SetAdditionalData({{"mediation", tag.empty() ? "IS" : tag}});
    // The second argument is the reverse of the parameter: without manual caching the provider is
    // told true.
    adsProvider->Initialize(ids, !manualCaching);
    // The mechanisms get the provider last, once it has been given its consent and initialized.
    if (auto* banner = BannerMechanism::Instance()) banner->SetAdsProvider(adsProvider);
    if (interstitialMechanism) interstitialMechanism->SetAdsProvider(adsProvider);
    if (rewardedMechanism) rewardedMechanism->SetAdsProvider(adsProvider);
}

// Joins the mechanisms' events to the facade's static events and to the tracker. It must run once:
// a second call would forward events twice and count a display twice, moving the milestones.
// InitAds sees to that with initializationComplete.
void Kavlo::WireAdEvents() {
    if (auto* m = interstitialMechanism) {
        m->InterstitialCloseEvent.Add([] { InterstitialCloseEvent.Invoke(); }, this);
        m->InterstitialDisplayEvent.Add(
            [this](std::string placement) {
                // The tracker runs before the public event, so the display is already counted when
                // the game's listeners are called.
                if (analyticsTracker) analyticsTracker->TrackDisplay(AdType::interstitial, placement);
                InterstitialDisplayEvent.Invoke();
            },
            this);
        m->InterstitialClickEvent.Add([] { InterstitialClickEvent.Invoke(); }, this);
        m->InterstitialFailEvent.Add([] { InterstitialFailEvent.Invoke(); }, this);
    }
    if (auto* m = rewardedMechanism) {
        m->VideoCachedSuccessfulEvent.Add(
            [this] {
                if (analyticsTracker) analyticsTracker->TrackFill(AdType::rewarded);
            },
            this);
        m->VideoCanceledEvent.Add(
            [this] {
                VideoCancelEvent.Invoke();
                if (analyticsTracker) analyticsTracker->TrackFill(AdType::rewarded);
            },
            this);
        m->VideoClickEvent.Add([] { VideoClickEvent.Invoke(); }, this);
        m->VideoSuccessEvent.Add([] { VideoSuccessEvent.Invoke(); }, this);
        m->VideoFailEvent.Add(
            [this](std::string placement) {
                if (analyticsTracker) analyticsTracker->TrackAdFail(AdType::rewarded, placement);
                VideoFailEvent.Invoke();
            },
            this);
        m->VideoDisplayEvent.Add(
            [this](std::string placement) {
                if (analyticsTracker) analyticsTracker->TrackDisplay(AdType::rewarded, placement);
                VideoDisplayEvent.Invoke();
            },
            this);
    }
    adsProvider->BannerShowEvent.Add([] { BannerDisplayEvent.Invoke(); }, this);
}

// --- configuration ---

std::string Kavlo::GetLocalParameter(const std::string& key) {
    // Also covers calls made before start-up and after destruction. A missing key and an empty
    // value look the same to the caller.
    if (wasDestroyed || !instance || !instance->configuration) return {};
    auto it = instance->configuration->find(key);
    return it == instance->configuration->end() ? std::string() : it->second;
}

std::string Kavlo::GetRemoteParameter(const std::string& key) { return FirebaseRemoteConfig::GetValueForKey(key); }

std::string Kavlo::GetParameter(const std::string& key) {
    std::string remote = GetRemoteParameter(key);
    // An empty remote value falls back to the local one, so the remote side cannot blank a
    // parameter. With "MP" stored locally and nothing fetched, ads_mediation is "MP".
    return remote.empty() ? GetLocalParameter(key) : remote;
}

std::string Kavlo::GetAppId() { return GetLocalParameter("appId"); }

std::string Kavlo::GetPackageIdentifier() { return GetLocalParameter(PackageIdentifierKey); }

AdsProviderKind Kavlo::ChooseAdsProvider(std::string_view packageIdentifier, std::string_view mediationTag) {
    // The package suffix outranks the tag: a package ending in ".huawei" gets Huawei even with
    // "MP". Otherwise exactly "MP" means MoPub, and any other tag, "mp" and empty included, means
    // IronSource.
    if (packageIdentifier.ends_with(".huawei")) return AdsProviderKind::Huawei;
    return mediationTag == "MP" ? AdsProviderKind::MoPub : AdsProviderKind::IronSource;
}

const char* Kavlo::AdsProviderName(AdsProviderKind kind) {
    switch (kind) {
        case AdsProviderKind::MoPub: return MoPubProvider::AdMediationName;
        case AdsProviderKind::IronSource: return IronSourceProvider::AdMediationName;
        case AdsProviderKind::Huawei: return "Huawei";
    }
    return "";
}

std::string Kavlo::ActiveAdsProvider() {
    // Empty until InitAds has made its choice.
    if (wasDestroyed || !instance || !instance->adsProviderKind_) return {};
    return AdsProviderName(*instance->adsProviderKind_);
}

std::string Kavlo::GetDeviceRegion() {
    if (wasDestroyed || !instance || !instance->deviceRegionMechanism) return {};
    return instance->deviceRegionMechanism->GetDeviceRegion();
}

// --- ads ---

namespace {
// Before a full-screen ad the banner steps aside, keeping the wish to show it.
void BannerStepsAside() {
    auto* banner = BannerMechanism::Instance();
    if (!banner) return;
    // Set whether or not a banner is showing, and for rewarded videos as well as interstitials.
    banner->interstitialOnScreen = true;
    // Passes false, where the public HideBanner passes true: this hiding is not the game's own
    // wish.
    if (banner->bannerOnScreen) banner->HideBanner(false);
}
}  // namespace

bool Kavlo::IsInterstitialReady(const std::string& placement) {
    if (wasDestroyed || !instance || !instance->interstitialMechanism) return false;
    return instance->interstitialMechanism->IsInterstitialReady(placement);
}

void Kavlo::ShowInterstitial(const std::string& placement) {
    if (wasDestroyed || !instance || !instance->interstitialMechanism) return;
    // The banner gives way just for an ad that is ready. The request itself goes on in either
    // case, so the mechanism also hears of one it cannot meet.
    if (instance->interstitialMechanism->IsInterstitialReady(placement)) BannerStepsAside();
    instance->interstitialMechanism->ShowInterstitial(placement);
}

void Kavlo::StartCachingInterstitial() {
    // Has no effect before InitAds has set a provider; a game that caches by hand must call it
    // after that.
    if (wasDestroyed || !instance || !instance->adsProvider) return;
    instance->adsProvider->StartCachingInterstitial();
}

bool Kavlo::IsRewardedReady(const std::string& placement) {
    if (wasDestroyed || !instance || !instance->rewardedMechanism) return false;
    return instance->rewardedMechanism->IsRewardedReady(placement);
}

bool Kavlo::IsRewardedShowed() {
    if (wasDestroyed || !instance || !instance->rewardedMechanism) return false;
    return instance->rewardedMechanism->IsRewardedShowed();
}

void Kavlo::ShowRewarded(const std::string& placement) {
    if (wasDestroyed || !instance || !instance->rewardedMechanism) return;
    // The same rule as for interstitials: no ready video, no change to the banner.
    if (instance->rewardedMechanism->IsRewardedReady(placement)) BannerStepsAside();
    instance->rewardedMechanism->ShowRewarded(placement);
}

void Kavlo::ShowBanner() {
    if (wasDestroyed) return;
    if (auto* banner = BannerMechanism::Instance()) banner->ShowBanner();
}

void Kavlo::HideBanner() {
    if (wasDestroyed) return;
    if (auto* banner = BannerMechanism::Instance()) banner->HideBanner(true);
}

void Kavlo::UpdateConversionValue(double lifetimeRevenue) {
    if (wasDestroyed || !instance || !instance->conversionValueReporter_) return;
    instance->conversionValueReporter_->OnLifetimeRevenue(lifetimeRevenue);
}

void Kavlo::TrackNoRewardedVideo(const std::string& placement) {
    if (wasDestroyed || !instance || !instance->analyticsTracker) return;
    // Logged as "ad_fail" for the case where the game wanted a video and had none to show.
    instance->analyticsTracker->TrackAdFail(AdType::rewarded, placement);
}

// --- consent ---

Lumenor::Utility::Task<void> Kavlo::ShowConsent() {
    auto consent = ConsentService();
    // Without a consent service the task completes at once and nothing is asked.
    if (!consent) co_return;
    co_await consent->AskForConsentAsync(ConsentType::PrivacyPolicy | ConsentType::Analytics);
}

void Kavlo::SetReviewMode(bool reviewMode) {
    if (!reviewMode || wasDestroyed || !instance || instance->reviewPopupShowed) return;
    // The popup is on unless the parameter says otherwise: "false" in any mix of case turns it
    // off, while a missing value leaves it on.
    if (Upper(GetParameter("KAVLO_SHOW_IDFA_POPUP")) == "FALSE") return;
    // Marked before asking, so repeated calls do not ask again.
    instance->reviewPopupShowed = true;
    try {
        auto consent = ConsentService();
        if (consent && consent->GetConsentStatus(ConsentType::AdvertisingIdentifier) != ConsentStatus::Denied) {
            // The request goes on after this method returns, so its failure shows in the task; the
            // catch below covers what is thrown while the request is being made.
            consent->AskForConsentAsync(ConsentType::AdvertisingIdentifier).ContinueWith([](const auto& task) {
                if (task.IsFaulted()) engine::Debug::LogError("Error while showing popup");
            });
        }
    } catch (const std::exception&) {
        engine::Debug::LogError("Error while showing popup");
    }
}

// --- analytics and crash reporting ---

void Kavlo::RegisterNotification() { FirebaseBinding::ManualRegisterNotification(); }
// Goes through the binding, so these events are dropped on a device without Google services.
void Kavlo::SendEvent(const std::string& name) { FirebaseBinding::LogEvent(name); }
void Kavlo::SendEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    FirebaseBinding::LogEvent(name, parameters);
}
void Kavlo::SetProperty(const std::string& name, const std::string& value) { FirebaseBinding::SetProperty(name, value); }

void Kavlo::CrashlyticsSetCustomKey(const std::string& key, const std::string& value) {
    // Without a crash-reporting service the call does nothing; the other calls below follow the
    // same pattern.
    if (auto c = CrashReporter()) c->SetCustomKey(key, value);
}
void Kavlo::CrashlyticsSetCustomKey(const std::string& key, int value) { CrashlyticsSetCustomKey(key, std::to_string(value)); }
void Kavlo::CrashlyticsSetCustomKey(const std::string& key, float value) {
    // The JSON writer gives a text that does not depend on the locale: 0.5f becomes "0.5", 2.0f
    // becomes "2.0", and NaN or infinity becomes "null".
    CrashlyticsSetCustomKey(key, nlohmann::json(value).dump());
}
void Kavlo::CrashlyticsSetCustomKey(const std::string& key, bool value) {
    // The explicit std::string is needed: a bare literal would convert to bool sooner than to
    // std::string, and this overload would call itself without end.
    CrashlyticsSetCustomKey(key, std::string(value ? "true" : "false"));
}
void Kavlo::CrashlyticsLogMessage(const std::string& message) {
    if (auto c = CrashReporter()) c->LogMessage(message);
}
void Kavlo::CrashlyticsSetUserId(const std::string& identifier) {
    if (auto c = CrashReporter()) c->SetUserId(identifier);
}
void Kavlo::CrashlyticsLogException(const std::string& exception) {
    if (auto c = CrashReporter()) c->LogException(exception);
}
void Kavlo::SetCrashlyticsCollectionEnabled(bool enabled) {
    if (auto c = CrashReporter()) c->SetCollectionEnabled(enabled);
}

void Kavlo::ShowWifiSettings() { Outside::Record("platform", "startActivity", {{"action", "android.settings.WIFI_SETTINGS"}}); }

// --- lifecycle ---

void Kavlo::OnApplicationPause(bool paused) {
    // Raised on the change from paused to running, so a first "not paused" message at launch does
    // not count as a return. The flag changes after the listeners have run.
    if (isPaused && !paused) BackFromBackgroundEvent.Invoke();
    isPaused = paused;
}

void Kavlo::OnDestroy() {
    // An object that is not the registered facade must leave the shared state alone.
    if (instance != this) return;
    // Listeners are released before instance is cleared, and wasDestroyed keeps a late Instance()
    // call from building a new facade.
    UnsubscribeFromConsent();
    Lumenor::Core::InitializationSucceeded().Remove(registryInitialized_);
    Lumenor::Core::WillDeinitialize().Remove(registryDeinitializing_);
    wasDestroyed = true;
    instance = nullptr;
}

}  // namespace Quarrow::HyperCasual
