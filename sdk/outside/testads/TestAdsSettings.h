#pragma once
// What the simulated ad network does: how often loads fill, how long they take, how often a
// show fails, how a rewarded video reports its reward, what an impression earns and how long
// the overlays stay up. Headless runs read them from a JSON file; the debug screen and tests
// change them while the game runs (TestAdsNetwork::settings()).
//
//   {"fillRate": 1, "loadLatency": 0.5, "loadFailRate": 0, "showFailRate": 0,
//    "reward": "earned", "rewardDelay": 0.5, "revenue": 0.012, "network": "TestNetwork",
//    "interstitialCloseAfter": 3, "rewardedDuration": 5, "autoClose": -1, "seed": 1,
//    "reloadDelay": 2, "cappedPlacements": []}
//
// `reward` is one of "earned" (reported when the countdown ends), "notEarned" (never),
// "twice" (reported two times), "late" (reported `rewardDelay` seconds after the close) and
// "afterClose" (reported right after the close). `autoClose` >= 0 closes a shown ad by itself
// after that many seconds, as a user would, for runs without a pointer. `reloadDelay` is how
// long an SDK that loads its rewarded videos by itself waits after a failed load before the
// next; `cappedPlacements` are the placements whose SDK-side cap is reached (an SDK with
// placement rules shows nothing there).

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Quarrow::TestAds {

enum class RewardOutcome { Earned, NotEarned, Twice, Late, AfterClose };

std::string_view RewardOutcomeName(RewardOutcome outcome);

struct TestAdsSettings {
    double fillRate = 1.0;      // share of loads that fill (0..1)
    double loadLatency = 0.5;   // real seconds from a request to its answer
    double loadFailRate = 0.0;  // share of loads that fail with a network error instead of no fill
    double showFailRate = 0.0;  // share of shows that fail to play
    RewardOutcome reward = RewardOutcome::Earned;
    double rewardDelay = 0.5;   // for RewardOutcome::Late
    double revenue = 0.012;     // publisher revenue of one impression, USD
    std::string network = "TestNetwork";
    double interstitialCloseAfter = 3;  // the close button appears after this many seconds
    double rewardedDuration = 5;        // the video's countdown
    double autoClose = -1;              // < 0: wait for the user
    bool overlays = true;               // draw the ads (logic-only runs turn this off)
    std::uint32_t seed = 1;
    double reloadDelay = 2;             // an SDK's own reload after a failed load
    std::vector<std::string> cappedPlacements;

    bool IsCapped(std::string_view placement) const;

    // Reads the keys present in `json` over the current values. On a bad value nothing is
    // changed and `error` names the key.
    bool Apply(const nlohmann::json& json, std::string& error);
    // Reads the text of a settings file (see above). On failure nothing is changed and `error`
    // says why.
    bool ApplyText(std::string_view text, std::string& error);
    // Reads a settings file (see above). On failure nothing is changed and `error` says why.
    bool Load(const std::string& path, std::string& error);
    nlohmann::json ToJson() const;
};

}  // namespace Quarrow::TestAds
