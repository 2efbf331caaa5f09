#pragma once
// A runtime with its own data and content directories, the SDK's registry with its consent
// service (answers stored before a run, or given by tapping the consent dialogs), and helpers
// to read the facade's trace.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/storage/SettingsSystem.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/Settings.h"
#include "sdk/core/Core.h"
#include "sdk/facade/Kavlo.h"
#include "engine/data/Content.h"
#include "engine/input/InputScript.h"
#include "sdk/privacy/ConsentDialog.h"
#include "sdk/privacy/ConsentType.h"
#include "sdk/privacy/IConsentService.h"

namespace facadetest {

using Lumenor::Privacy::ConsentStatus;
using Lumenor::Privacy::ConsentType;

inline const char* PlistHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";

class FacadeTest : public ::testing::Test {
protected:
    static std::filesystem::path MakeDir(const char* name) {
        std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }
    void SetUp() override {
        // The test's own content folder: its SDK files (configuration, local configuration)
        // beside the repository's templates, textures and animations for the dialogs. Nothing
        // is drawn.
        ::setenv("CRASHCAR_RENDER", "none", 1);
        ::unsetenv(Lumenor::Privacy::ConsentDialog::AnswerVariable);
        dataDir = MakeDir("crashcar-facade-data");
        contentDir = MakeDir("crashcar-facade-content");
        const std::filesystem::path shippedContent = std::filesystem::path(CRASHCAR_SOURCE_DIR) / "content";
        for (const char* entry : {"templates", "textures", "anim", "layers.json", "TestAds"})
            std::filesystem::create_symlink(shippedContent / entry, contentDir / entry);
        std::filesystem::create_directories(contentDir / "Core");
        std::ifstream shipped(std::filesystem::path(CRASHCAR_SOURCE_DIR) / "content/Core/config.json");
        sdkConfig = nlohmann::json::parse(shipped);
        WriteConfiguration({{"appId", "com.test.app"}, {"AppsFlyer_appId", "af-app"}, {"AppsFlyer_devKey", "af-key"}});
    }
    void TearDown() override {
        Stop();
        std::filesystem::remove_all(dataDir);
        std::filesystem::remove_all(contentDir);
        engine::Content::SetDirectory("");
    }
    // The local configuration as <string> entries.
    void WriteConfiguration(const std::map<std::string, std::string>& values) {
        std::string text = PlistHeader;
        for (const auto& [k, v] : values) text += "<key>" + k + "</key><string>" + v + "</string>\n";
        WriteConfigurationText(text + "</dict>\n</plist>\n");
    }
    void WriteConfigurationText(const std::string& text) {
        std::filesystem::create_directories(contentDir / "Android");
        std::ofstream(contentDir / "Android" / "AndroidConfiguration") << text;
    }
    // A consent answer stored by an earlier run.
    void Store(ConsentType type, ConsentStatus status) { stored[Lumenor::Privacy::ToString(type)] = status; }
    // A new run of the program over the same directories.
    void Start(bool startFacade = true) {
        Stop();
        std::ofstream(contentDir / "Core" / "config.json") << sdkConfig.dump(2);
        engine::Debug::SetEcho(false);
        engine::Content::SetDirectory(contentDir.string());
        runtime.emplace();
        engine::SettingsSystem::Find()->SetDataDirectory(dataDir.string());
        engine::Trace::StartCapture();
        logSub = engine::Debug::logMessageReceived().Add([this](engine::LogType type, const std::string& text) {
            if (type == engine::LogType::Error) errors.push_back(text);
        });
        // No advertising identifier on this device, already known.
        engine::Settings::SetInt("consent_status_AdvertisingIdentifier", 2);
        for (const auto& [name, status] : stored) engine::Settings::SetInt("consent_status_" + name, static_cast<int>(status));
        stored.clear();
        Lumenor::Core::Initialize();
        if (startFacade) Quarrow::HyperCasual::Kavlo::StartKavlo();
    }
    void Stop() {
        if (!runtime) return;
        engine::Debug::logMessageReceived().Remove(logSub);
        Lumenor::Core::Deinitialize();
        engine::Trace::StopCapture();
        runtime.reset();
    }
    std::shared_ptr<Lumenor::Privacy::IConsentService> Consent() {
        return Lumenor::Core::GetService<Lumenor::Privacy::IConsentService>();
    }
    // The user answers the start-up dialogs, from now on: accepts the privacy policy, then
    // accepts or declines analytics.
    void AnswerDialogs(bool analytics) {
        const double now = engine::Time::realtimeSinceStartupAsDouble();
        auto tap = [](double at, const char* target) {
            return nlohmann::json{{"at", at}, {"do", "tap"}, {"target", target}}.dump() + "\n";
        };
        auto script = std::make_unique<engine::InputScript>();
        std::string error;
        ASSERT_TRUE(script->Parse(tap(now + 0.05, "ConsentAcceptButton") +
                                      tap(now + 1.0, analytics ? "ConsentAcceptButton" : "ConsentDeclineButton"),
                                  "answers", &error))
            << error;
        runtime->AddSystem(std::move(script));
    }
    // Frames of 1/10 s of real time, waiting for the HTTP answers of each.
    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.1) {
            engine::net::HttpClient::WaitIdle(20);
            runtime->Frame(0.1);
        }
        engine::net::HttpClient::WaitIdle(20);
        runtime->Frame(0.1);
    }
    std::vector<nlohmann::json> Lines(const std::string& type) const {
        std::vector<nlohmann::json> out;
        for (const auto& l : engine::Trace::captured())
            if (l["type"] == type) out.push_back(l);
        return out;
    }
    std::vector<std::string> Steps() const {
        std::vector<std::string> out;
        for (const auto& l : Lines("kavlo")) out.push_back(l["step"]);
        return out;
    }
    // The first "kavlo" line of a step (null when there is none).
    nlohmann::json StepLine(const std::string& step) const {
        for (const auto& l : Lines("kavlo"))
            if (l["step"] == step) return l;
        return nullptr;
    }
    // "step", "sdk.call" and "consent" and "http" lines in trace order.
    std::vector<std::string> Timeline() const {
        std::vector<std::string> out;
        for (const auto& l : engine::Trace::captured()) {
            if (l["type"] == "kavlo") out.push_back(l["step"]);
            else if (l["type"] == "outside") out.push_back(l["sdk"].get<std::string>() + "." + l["call"].get<std::string>());
            else if (l["type"] == "consent") out.push_back("consent." + l["consentType"].get<std::string>());
            else if (l["type"] == "http") out.push_back(l["type"]);
        }
        return out;
    }
    std::vector<nlohmann::json> Calls(const std::string& sdk, const std::string& call) const {
        std::vector<nlohmann::json> out;
        for (const auto& l : Lines("outside"))
            if (l["sdk"] == sdk && l["call"] == call) out.push_back(l);
        return out;
    }

    std::filesystem::path dataDir, contentDir;
    nlohmann::json sdkConfig;  // written as the run's "Core/config.json"
    std::map<std::string, ConsentStatus> stored;
    std::optional<engine::Runtime> runtime;
    std::vector<std::string> errors;
    engine::Subscription logSub;
};

// Position of `item` in `list`, or -1.
inline int IndexOf(const std::vector<std::string>& list, const std::string& item) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == item) return static_cast<int>(i);
    return -1;
}

}  // namespace facadetest
