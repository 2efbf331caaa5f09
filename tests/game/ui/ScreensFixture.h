#pragma once
// A crash-arena scene reduced to what the result screens talk to: the game-side SDK
// controllers over the real facade with an ad provider whose fill the test sets (consent is
// not answered, so the facade creates no provider of its own and the test raises the facade's
// outcome events as the provider would) or, when asked, the simulated ad network (consent
// granted), a level manager with three maps, the
// post-crash camera holding the attempt's money, and screens built the way scene data builds
// them: inactive, designer fields set, then activated.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/Settings.h"
#include "engine/storage/SettingsSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/cameras/PostCrashCamera.h"
#include "game/core/Currencies.h"
#include "game/core/GameEvents.h"
#include "game/core/LevelManager.h"
#include "sdk/ads/InterstitialMechanism.h"
#include "sdk/ads/RewardedMechanism.h"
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

namespace screens_test {

class ScreensFixture : public ::testing::Test {
protected:
    std::filesystem::path dataDir;
    std::optional<engine::Runtime> rt;
    ads_test::FakeProvider provider;
    engine::GameObject* canvas = nullptr;
    LevelManager* levelManager = nullptr;
    std::vector<Level*> levels;
    PostCrashCamera* postCrash = nullptr;

    void SetUp() override {
        ::setenv("CRASHCAR_RENDER", "none", 1);
        ::setenv(Lumenor::Privacy::ConsentDialog::AnswerVariable, "granted", 1);
        std::string pattern = (std::filesystem::temp_directory_path() / "crashcar-screens-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dataDir = pattern;
        StartRun();
    }
    void TearDown() override {
        StopRun();
        std::filesystem::remove_all(dataDir);
    }

    // A fresh run of the game over the same stored settings; `network` (with consent granted)
    // sets up the simulated ad network instead of the fixture's provider.
    void StartRun(const nlohmann::json& network = nullptr) {
        StopRun();
        // Unanswered, the facade starts no provider of its own and `provider` stays the one the
        // mechanisms ask; granted, it starts the simulated ad network.
        sdktest::AnsweringConsentService::answer = network.is_null()
                                                       ? Lumenor::Privacy::ConsentStatus::Unknown
                                                       : Lumenor::Privacy::ConsentStatus::Granted;
        rt.emplace();
        engine::SettingsSystem::Find()->SetDataDirectory(dataDir.string());
        engine::Trace::StartCapture();
        if (!network.is_null()) {
            std::string error;
            ASSERT_TRUE(Quarrow::TestAds::TestAdsNetwork::ApplySettings(network, error)) << error;
        }
        using namespace Code::KavloControllers;
        auto* sdk = engine::GameObject::Create("KavloControllers");
        sdk->AddComponent<SharedController>();
        sdk->AddComponent<RemoteParameters>();
        sdk->AddComponent<InterstitialController>();
        sdk->AddComponent<RewardedController>();
        using Quarrow::HyperCasual::Kavlo;
        if (network.is_null()) {
            Kavlo::instance->interstitialMechanism->SetAdsProvider(&provider);
            Kavlo::instance->rewardedMechanism->SetAdsProvider(&provider);
        }
        postCrash = engine::GameObject::Create("PostCrashCamera")->AddComponent<PostCrashCamera>();
        BuildLevels();
        canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        levels.clear();
        for (auto& l : levelManager->levels) levels.push_back(l.get());
    }
    void StopRun() {
        if (!rt) return;
        Quarrow::TestAds::TestAdsNetwork::ResetSettings({});
        Lumenor::Core::Deinitialize();
        engine::Trace::StopCapture();
        rt.reset();
    }

    // Three maps: "Downtown" (designer-unlocked), "Harbour" (target 1000, brings one car),
    // "Desert" (target 5000).
    void BuildLevels() {
        engine::GameObject* root = engine::GameObject::Create("Levels");
        root->SetActive(false);
        levelManager = root->AddComponent<LevelManager>();
        const char* names[] = {"Downtown", "Harbour", "Desert"};
        const float targets[] = {0, 1000, 5000};
        for (int i = 0; i < 3; ++i) {
            auto* go = engine::GameObject::Create(names[i], root->transform());
            auto* level = go->AddComponent<Level>();
            level->number = i;
            level->isUnlocked = i == 0;
            level->damageToCause = targets[i];
            level->world = engine::GameObject::Create(std::string(names[i]) + "World", go->transform());
        }
        root->SetActive(true);
    }

    // A button with a label, under `parent`.
    engine::Button* MakeButton(const std::string& name, engine::Transform* parent,
                               const std::string& label = "") {
        engine::GameObject* go = engine::GameObject::Create(name, parent);
        go->AddComponent<engine::RectTransform>();
        auto* button = go->AddComponent<engine::Button>();
        engine::GameObject* text = engine::GameObject::Create("Label", go->transform());
        text->AddComponent<engine::RectTransform>();
        text->AddComponent<engine::Text>()->SetText(label);
        return button;
    }
    engine::Text* MakeText(const std::string& name, engine::Transform* parent) {
        engine::GameObject* go = engine::GameObject::Create(name, parent);
        go->AddComponent<engine::RectTransform>();
        return go->AddComponent<engine::Text>();
    }
    // An inactive screen object with a panel; `Screen` is added, the caller fills its fields
    // and activates the object.
    template <class Screen>
    Screen* MakeScreen(const std::string& name) {
        engine::GameObject* go = engine::GameObject::Create(name, canvas->transform());
        go->AddComponent<engine::RectTransform>();
        go->SetActive(false);
        auto* screen = go->AddComponent<Screen>();
        engine::GameObject* panel = engine::GameObject::Create("Panel", go->transform());
        panel->AddComponent<engine::RectTransform>();
        screen->panel = panel;
        return screen;
    }
    engine::Transform* PanelOf(UIBaseScreen* screen) { return screen->panel->transform(); }

    // Real time passes in steps of 0.1 s (the HTTP client's answers are waited for).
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

    // Trace lines of one type.
    static std::vector<nlohmann::json> Lines(const std::string& type) {
        std::vector<nlohmann::json> out;
        for (const auto& l : engine::Trace::captured())
            if (l["type"] == type) out.push_back(l);
        return out;
    }
    // The "currency" lines for money: one per change of the balance.
    static int MoneyChanges() {
        int n = 0;
        for (const auto& l : Lines("currency"))
            if (l["id"] == "money") ++n;
        return n;
    }
    static int Resets() {
        int n = 0;
        for (const auto& l : Lines("hub"))
            if (l["event"] == "onReset") ++n;
        return n;
    }
    // Remote values as a successful fetch delivers them.
    void Fetch(const nlohmann::json& values) {
        using Quarrow::HyperCasual::FirebaseRemoteConfig;
        if (!FirebaseRemoteConfig::instance)
            engine::GameObject::Create("FirebaseRemoteConfig")->AddComponent<FirebaseRemoteConfig>();
        FirebaseRemoteConfig::instance->ConfigJsonReceiver(values.dump());
    }
};

}  // namespace screens_test
