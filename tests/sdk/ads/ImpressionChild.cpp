// The process the impression kill test starts: in its data directory it records impressions
// numbered [first, first + count) through the impression tracker, then sends until the queue
// is empty.
//   impression_child DATA_DIR SERVER_BASE FIRST COUNT

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/storage/SettingsSystem.h"
#include "engine/core/Runtime.h"
#include "engine/net/DeliveryQueue.h"
#include "engine/net/HttpClient.h"
#include "sdk/ads/mopub/AdImpressionTracker.h"
#include "tests/sdk/ads/AdsTestSupport.h"

using Quarrow::HyperCasual::AdImpressionTracker;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: impression_child DATA_DIR SERVER_BASE FIRST COUNT\n");
        return 2;
    }
    engine::Runtime runtime;
    engine::SettingsSystem::Find()->SetDataDirectory(argv[1]);
    ads_test::FakeServices services;
    services.local[AdImpressionTracker::kServerSetting] = argv[2];
    services.Bind();
    auto* tracker = engine::GameObject::Create("AdImpressionTracker")->AddComponent<AdImpressionTracker>();
    tracker->SetConsent(true);
    tracker->Initialize();
    const int first = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    for (int i = first; i < first + count; ++i)
        tracker->TrackImpression({{"id", "imp-" + std::to_string(i)}, {"publisher_revenue", 0.01}}, "MoPub", 0.01);
    auto& queue = engine::net::DeliveryQueue::Shared();
    for (int frame = 0; frame < 100000 && queue.Count(AdImpressionTracker::kChannel) > 0; ++frame) {
        runtime.Frame(1.0);
        engine::net::HttpClient::WaitIdle(30);
    }
    return queue.Count(AdImpressionTracker::kChannel) == 0 ? 0 : 1;
}
