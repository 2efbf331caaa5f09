#pragma once
// A runtime with its own data directory and a cross-promotion service initialized from a
// "CrossPromo" node of the test's choosing (without the rest of the SDK). The creative
// downloader is replaced by one the test completes by hand, unless a test asks for the real
// assets service. Helpers build waterfall entries and count log lines.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/storage/SettingsSystem.h"
#include "sdk/core/SdkConfiguration.h"
#include "sdk/crosspromo/AdUnitControllers.h"
#include "sdk/crosspromo/CrossPromoService.h"
#include "sdk/utility/ThreadUtility.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/logging/LogCapture.h"

namespace cptest {
namespace fs = std::filesystem;
using namespace Lumenor::CrossPromo;

inline fs::path UniqueDirectory(const std::string& tag) {
    static int counter = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("crashcar-cp-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Rejects the apps listed in `installed`.
class ListFilter : public IAdFilter {
public:
    std::vector<std::string> installed;
    void Initialize() override {}
    void Deinitialize() override {}
    bool CanShowAd(const AdFilterArgs& args) override {
        return std::find(installed.begin(), installed.end(), args.bundleId) == installed.end();
    }
};

// Downloads the test finishes: Complete(url) succeeds with a local path, Fail(url) fails.
struct ManualDownloads {
    struct Pending {
        std::string url;
        AssetsDownloadManager::Succeeded succeeded;
        AssetsDownloadManager::Failed failed;
    };
    std::vector<Pending> pending;
    std::vector<std::string> started;  // every address in start order

    void Install(AssetsDownloadManager& manager) {
        manager.SetDownloader([this](const std::string& url, AssetsDownloadManager::Succeeded ok,
                                     AssetsDownloadManager::Failed failed) {
            started.push_back(url);
            pending.push_back({url, std::move(ok), std::move(failed)});
        });
    }
    // By value: callers pass addresses of pending entries, which finishing removes.
    bool Complete(std::string url) { return Finish(std::move(url), true); }
    // Succeeds with this local path.
    bool CompleteWith(std::string url, const std::string& path) {
        auto it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) { return p.url == url; });
        if (it == pending.end()) return false;
        Pending p = std::move(*it);
        pending.erase(it);
        p.succeeded(url, path);
        return true;
    }
    bool Fail(std::string url) { return Finish(std::move(url), false); }
    void CompleteAll() {
        while (!pending.empty()) Complete(pending.front().url);
    }

private:
    bool Finish(std::string url, bool success) {
        auto it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) { return p.url == url; });
        if (it == pending.end()) return false;
        Pending p = std::move(*it);
        pending.erase(it);
        if (success)
            p.succeeded(url, "/local/" + url.substr(url.rfind('/') + 1));
        else
            p.failed(url);
        return true;
    }
};

// An entry of app `id` whose creatives are "<id>.video" and "<id>.host" under http://cdn/.
inline WaterfallEntry Entry(const std::string& id, const std::string& placement = "default", bool host = true) {
    WaterfallEntry e;
    e.internalId = id;
    e.targetPlacement = placement;
    e.displayName = "App " + id;
    if (host) e.hostAssetUrl = "http://cdn/" + id + ".host";
    e.contentAssetsUrl["video"] = "http://cdn/" + id + ".video";
    e.impressionUrl = "http://track/impression/" + id;
    e.clickUrl = "http://track/click/" + id;
    e.creationId = "creation-" + id;
    e.mediaType = "image";
    return e;
}

inline std::size_t Count(const std::vector<logtest::EngineLogCapture::Entry>& lines, const std::string& text) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
        return l.text.find(text) != std::string::npos;
    }));
}

class CrossPromoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetEcho(false);
        Lumenor::Utility::ThreadUtility::SetMainThreadId();
        root = UniqueDirectory("test");
        runtime = std::make_unique<engine::Runtime>();
        engine::SettingsSystem::Find()->SetDataDirectory((root / "data").string());
    }
    void TearDown() override {
        if (service) service->Deinitialize();
        service.reset();
        runtime.reset();
        Lumenor::Configuration::SdkConfiguration::SetCurrent(nullptr);
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Initializes a service from this node (JSON text), with manual downloads and `filter`.
    void StartService(const std::string& node = R"({"waterfallsSource": "Lumenor.CrossPromo.DummyWaterfallsSource"})",
                      bool manualDownloads = true) {
        auto config = Lumenor::Configuration::SdkConfiguration::FromText(
            R"({"diagnostics": {"throwExceptions": "false"}, "CrossPromo": )" + node + "}", "test.json");
        Lumenor::Configuration::SdkConfiguration::SetCurrent(config);
        service = std::make_shared<CrossPromoService>();
        filter = std::make_shared<ListFilter>();
        service->SetAdFilter(filter);
        if (manualDownloads) downloads.Install(service->GetAssetsDownloadManager());
        service->Initialize();
    }

    IAdUnitController& Controller(AdUnit unit) { return service->GetAdUnitController(unit); }
    AdQueue* Queue(AdUnit unit, const std::string& placement = "default") {
        return dynamic_cast<AdUnitControllerBase&>(Controller(unit)).QueueOf(placement);
    }

    // Runs frames until `done` holds; worker threads (HTTP, video) work meanwhile.
    template <class P>
    bool PumpUntil(P done, double seconds = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            runtime->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    fs::path root;
    std::unique_ptr<engine::Runtime> runtime;
    std::shared_ptr<CrossPromoService> service;
    std::shared_ptr<ListFilter> filter;
    ManualDownloads downloads;
};

}  // namespace cptest
