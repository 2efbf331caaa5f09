#pragma once
// A run of the game with the SDK's placement controllers as the game's scene places them, over
// the real facade: the consent service that answers as the test says (the user has not answered
// by default, so the facade never starts an ad provider of its own and `provider`, whose
// readiness the test sets, stands in for it), remote values delivered as a successful fetch,
// and the "placement" lines of the trace. A test program that includes this registers the
// consent service (tests/sdk/privacy/AnsweringConsentService.h) once for all its tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/Settings.h"
#include "engine/storage/SettingsSystem.h"
#include "sdk/ads/InterstitialMechanism.h"
#include "sdk/ads/RewardedMechanism.h"
#include "sdk/controllers/BannerController.h"
#include "sdk/controllers/InterstitialController.h"
#include "sdk/controllers/RemoteParameters.h"
#include "sdk/controllers/RewardedController.h"
#include "sdk/controllers/SharedController.h"
#include "sdk/core/Core.h"
#include "sdk/facade/FirebaseRemoteConfig.h"
#include "sdk/facade/Kavlo.h"
#include "sdk/outside/testads/TestAdsNetwork.h"
#include "sdk/privacy/ConsentDialog.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/ads/AdsTestSupport.h"
#include "tests/sdk/privacy/AnsweringConsentService.h"

namespace {

using namespace Code::KavloControllers;
using Lumenor::Privacy::ConsentStatus;
using Lumenor::Privacy::ConsentType;
using Quarrow::HyperCasual::FirebaseRemoteConfig;
using Quarrow::HyperCasual::Kavlo;
using Quarrow::TestAds::TestAdsNetwork;

// A provider that also notes the placements it was asked about.
class Provider : public ads_test::FakeProvider {
public:
    std::vector<std::string> asked;
    bool IsInterstitialReady(const std::string& p) override {
        asked.push_back(p);
        return interstitialReady;
    }
    bool IsVideoAvailable(const std::string& p) override {
        asked.push_back(p);
        return videoReady;
    }
};

class ControllersFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("CRASHCAR_RENDER", "none", 1);
        // The registry's own consent service still shows its privacy popup, which holds game
        // time until it is answered.
        ::setenv(Lumenor::Privacy::ConsentDialog::AnswerVariable, "granted", 1);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "crashcar-controllers-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dataDir = pattern;
    }
    void TearDown() override {
        Stop();
        std::filesystem::remove_all(dataDir);
    }

    // A run of the game: the controllers as the game's scene places them. Without a consent
    // answer, `provider` stands in for the ad provider the facade would create.
    void Start(ConsentStatus consent = ConsentStatus::Unknown, nlohmann::json network = nullptr) {
        Stop();
        sdktest::AnsweringConsentService::answer = consent;
        provider.calls.clear();
        provider.asked.clear();
        rt.emplace();
        engine::SettingsSystem::Find()->SetDataDirectory(dataDir.string());
        engine::Trace::StartCapture();
        if (!network.is_null()) {
            std::string error;
            ASSERT_TRUE(TestAdsNetwork::ApplySettings(network, error)) << error;
        }
        auto* sdk = engine::GameObject::Create("KavloControllers");
        sdk->AddComponent<SharedController>();
        sdk->AddComponent<RemoteParameters>();
        background = engine::GameObject::Create("AdBannerBg");
        auto* banner = sdk->AddComponent<BannerController>();
        banner->adBannerBg = background;
        sdk->AddComponent<InterstitialController>();
        sdk->AddComponent<RewardedController>();
        ASSERT_NE(Kavlo::instance, nullptr);
        if (consent == ConsentStatus::Unknown) {
            Kavlo::instance->interstitialMechanism->SetAdsProvider(&provider);
            Kavlo::instance->rewardedMechanism->SetAdsProvider(&provider);
        }
    }
    void Stop() {
        if (!rt) return;
        Lumenor::Core::Deinitialize();
        engine::Trace::StopCapture();
        rt.reset();
    }
    // A successful fetch delivering `values` (the facade starts remote configuration only
    // after consent; without it the test plays the bridge's part).
    void Fetch(const nlohmann::json& values) {
        if (!FirebaseRemoteConfig::instance)
            engine::GameObject::Create("FirebaseRemoteConfig")->AddComponent<FirebaseRemoteConfig>();
        FirebaseRemoteConfig::instance->ConfigJsonReceiver(values.dump());
    }
    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.1) {
            rt->Frame(0.1);
            engine::net::HttpClient::WaitIdle(5);
        }
    }
    template <class F>
    bool RunUntil(F done, double seconds = 30) {
        for (double t = 0; t < seconds && !done(); t += 0.1) Run(0.1);
        return done();
    }
    // Started, past the first plays, with an interstitial loaded: the next request is shown once
    // InterstitialDue() has put the interval and count behind it.
    void StartWithAnInterstitialLoaded() {
        Start();
        Run(0.2);
        engine::Settings::SetInt("Levels_Played", 3);
        provider.interstitialReady = true;
    }
    static void InterstitialDue() {
        SharedController::timeFromLastInterstitial = 50;
        InterstitialController::interstitialCount = 0;
    }
    std::vector<nlohmann::json> Decisions(const std::string& controller) const {
        std::vector<nlohmann::json> out;
        for (const auto& l : engine::Trace::captured())
            if (l["type"] == "placement" && l["controller"] == controller) out.push_back(l);
        return out;
    }
    int NoFillReports(const std::string& location) const {
        int n = 0;
        for (const auto& l : engine::Trace::captured())
            if (l["type"] == "outside" && l["sdk"] == "analytics" && l["call"] == "logEvent" &&
                l["name"] == "ad_fail" && l["parameters"]["ad_location"] == location)
                ++n;
        return n;
    }

    std::filesystem::path dataDir;
    std::optional<engine::Runtime> rt;
    Provider provider;
    engine::Ref<engine::GameObject> background;
};

}  // namespace
