// How long an impression takes from the show to the impression-data server when the server is
// up: 1,000 interstitials shown one after the other through the mediation provider and the
// test-ads network, the frame loop paced at 60 frames per second of wall time as in a game,
// the development server on loopback. Reports the distribution of show-to-arrival times
// (p50, p99, max, in milliseconds) and the share that arrived within one second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "sdk/ads/AdsServices.h"
#include "sdk/ads/mopub/AdImpressionTracker.h"
#include "sdk/ads/mopub/MoPubProvider.h"
#include "sdk/outside/testads/TestAdsManager.h"
#include "sdk/outside/testads/TestAdsNetwork.h"
#include "tools/devserver/DevServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Quarrow::HyperCasual;
using Quarrow::TestAds::TestAdsManager;
using Quarrow::TestAds::TestAdsNetwork;

// Joins two maps by impression id: `shown` holds when the show was reported, `arrived` when the
// server handled the matching request. Both times come from the same steady clock in one process,
// so they can be subtracted directly.
void BM_ImpressionShowToServer(benchmark::State& state) {
    const int shows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Port 0 conventionally asks the system for a free port, so the base URL is read only
        // after Start.
        devserver::DevServer server{devserver::Options{.port = 0}};
        // The server calls its handler on its own threads while the frame loop reads `arrived`, so
        // each access to that map takes this lock.
        std::mutex m;
        std::map<std::string, Clock::time_point> arrived;  // impression id -> arrival
        server.server().set_post_routing_handler([&](const httplib::Request& req, httplib::Response&) {
            if (req.path != "/send-data/v1") return;
            // With exceptions turned off, a malformed body parses to a discarded value, which is
            // not an object and is dropped by the next test.
            auto body = nlohmann::json::parse(req.body, nullptr, false);
            if (!body.is_object()) return;
            std::lock_guard lock(m);
            // emplace keeps the first arrival of an id, so a repeated request does not lengthen
            // its time.
            arrived.emplace(body.value("id", ""), Clock::now());
        });
        server.Start();
        engine::Runtime rt;
        AdsServices services;
        const std::string base = server.Url("");
        // Only the impression server's setting gets an answer, the development server's address;
        // other keys read as empty. The remaining callbacks do no work, which keeps their cost out
        // of the frames.
        services.getLocalParameter = [base](std::string_view key) {
            return key == AdImpressionTracker::kServerSetting ? base : std::string();
        };
        services.getParameter = services.getRemoteParameter = [](std::string_view) { return std::string(); };
        services.sendEvent = [](const std::string&, const nlohmann::json&) {};
        services.sendEventOnce = [](const std::string&) {};
        services.startAdRevenue = [] {};
        services.logAdRevenue = [](const nlohmann::json&) {};
        services.updateConversionValue = [](double) {};
        services.attributionDeviceId = [] { return std::string("bench"); };
        AdsServices::Bind(services);
        Quarrow::TestAds::TestAdsSettings settings;
        settings.loadLatency = 0;
        settings.interstitialCloseAfter = 0;
        settings.autoClose = 0;
        TestAdsNetwork::ResetSettings(settings);

        auto* provider = engine::GameObject::Create("MoPubProvider")->AddComponent<MoPubProvider>();
        provider->SetConsent(true);
        std::map<std::string, Clock::time_point> shown;  // impression id -> the show's callback
        // The measured span starts here, when the impression is reported, and not at the call to
        // show the ad.
        TestAdsManager::OnImpressionTrackedEvent.Add([&](std::string, std::string data) {
            shown.emplace(nlohmann::json::parse(data).value("id", ""), Clock::now());
        });
        provider->Initialize({"rv", "int", "ban"}, true);
        const auto frame = std::chrono::microseconds(16667);
        // Each target is one frame after the previous target, not after the present moment, so
        // delays do not add up. After a 20 ms frame the next has about 13.3 ms left before its
        // target.
        auto next = Clock::now();
        auto tick = [&] {
            rt.Frame();
            next += frame;
            std::this_thread::sleep_until(next);
        };
        // Counts reported impressions with distinct ids, not calls to show. At most one call is
        // made per frame, so 1,000 of them span at least about 16.7 s.
        while (static_cast<int>(shown.size()) < shows) {
            if (provider->IsInterstitialReady("bench") && !TestAdsNetwork::IsShowing()) provider->ShowAdWithLocation("bench");
            tick();
        }
        // Impressions still on their way get up to 30 s; after that the missing ones are counted
        // as lost instead of holding up the run.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            {
                // The inner block releases the lock before the tick. Held through the frame's
                // sleep, it would block the handler and make arrivals look late.
                std::lock_guard lock(m);
                if (arrived.size() >= shown.size() || Clock::now() > deadline) break;
            }
            tick();
        }
        std::vector<double> ms;
        std::size_t lost = 0;
        {
            std::lock_guard lock(m);
            for (auto& [id, at] : shown) {
                auto it = arrived.find(id);
                if (it == arrived.end()) {
                    ++lost;
                    continue;
                }
                ms.push_back(std::chrono::duration<double, std::milli>(it->second - at).count());
            }
        }
        std::sort(ms.begin(), ms.end());
        // Needs the sorted list. With 1,000 samples p50 reads index 500 and p99 index 990; lost
        // impressions have no sample and do not affect either.
        auto pct = [&](double p) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))]; };
        state.counters["shows"] = static_cast<double>(shown.size());
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["max_ms"] = ms.empty() ? 0.0 : ms.back();
        // Divides by the impressions shown, not by those that arrived, so a lost one counts as
        // late: 990 in time out of 1,000 shown gives 0.99.
        state.counters["within_1s"] = ms.empty() ? 0.0
                                                 : static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double v) { return v <= 1000; })) /
                                                       static_cast<double>(shown.size());
        state.counters["lost"] = static_cast<double>(lost);
        // The handler refers to `m` and `arrived`, which are declared after the server and so
        // destroyed before it. Stopping here ends the requests while both still exist.
        server.Stop();
    }
}
// The argument becomes state.range(0). One fixed iteration keeps the library from repeating the
// long run; its own time covers set-up and waiting as well, so the counters carry the result.
BENCHMARK(BM_ImpressionShowToServer)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
