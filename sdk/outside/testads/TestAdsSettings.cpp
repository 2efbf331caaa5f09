/*
 * Turns JSON into settings for the test network and back. Load reads a file, ApplyText parses the
 * text and Apply checks the values, each handing a failure up as false with an error text. Apply
 * edits a copy and stores it at the very end, so a document is taken whole or not at all. Absent
 * keys keep their current values and unknown keys are ignored, which lets a partial document
 * change just what it names.
 */
#include "sdk/outside/testads/TestAdsSettings.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace Quarrow::TestAds {

namespace {
// Serves both directions: Apply searches it by text and RewardOutcomeName by value. An outcome
// without a row here could not be read and would be written as "earned". The error text in Apply
// lists the same names by hand.
constexpr std::pair<RewardOutcome, std::string_view> kOutcomes[] = {
    {RewardOutcome::Earned, "earned"},        {RewardOutcome::NotEarned, "notEarned"},
    {RewardOutcome::Twice, "twice"},          {RewardOutcome::Late, "late"},
    {RewardOutcome::AfterClose, "afterClose"},
};

// True means there is nothing to object to, which includes an absent key; `out` then keeps its
// value. Both limits are allowed: for a range of 0 to 1, the value 1 passes and 1.5 fails.
bool ReadNumber(const nlohmann::json& json, const char* key, double min, double max, double& out,
                std::string& error) {
    auto it = json.find(key);
    if (it == json.end()) return true;
    if (!it->is_number() || it->get<double>() < min || it->get<double>() > max) {
        error = std::string("\"") + key + "\" must be a number from " + std::to_string(min) + " to " +
                std::to_string(max);
        return false;
    }
    out = it->get<double>();
    return true;
}
}  // namespace

std::string_view RewardOutcomeName(RewardOutcome outcome) {
    for (auto& [o, name] : kOutcomes)
        if (o == outcome) return name;
    return "earned";
}

bool TestAdsSettings::Apply(const nlohmann::json& json, std::string& error) {
    if (!json.is_object()) {
        error = "test-ads settings must be a JSON object";
        return false;
    }
    TestAdsSettings next = *this;
    constexpr double kLong = 3600;
    // The chain stops at the first bad key, and that is the one `error` names. Times may be up to
    // an hour; `autoClose` also goes down to -1, since a negative value means waiting for the
    // user.
    if (!ReadNumber(json, "fillRate", 0, 1, next.fillRate, error) ||
        !ReadNumber(json, "loadLatency", 0, kLong, next.loadLatency, error) ||
        !ReadNumber(json, "loadFailRate", 0, 1, next.loadFailRate, error) ||
        !ReadNumber(json, "showFailRate", 0, 1, next.showFailRate, error) ||
        !ReadNumber(json, "rewardDelay", 0, kLong, next.rewardDelay, error) ||
        !ReadNumber(json, "revenue", 0, 1000, next.revenue, error) ||
        !ReadNumber(json, "interstitialCloseAfter", 0, kLong, next.interstitialCloseAfter, error) ||
        !ReadNumber(json, "rewardedDuration", 0, kLong, next.rewardedDuration, error) ||
        !ReadNumber(json, "autoClose", -1, kLong, next.autoClose, error) ||
        !ReadNumber(json, "reloadDelay", 0, kLong, next.reloadDelay, error))
        return false;
    if (auto it = json.find("reward"); it != json.end()) {
        bool found = false;
        // The match is exact, so "Earned" is refused. A value that is not a string leaves `found`
        // false and gets the same error.
        if (it->is_string())
            for (auto& [o, name] : kOutcomes)
                if (it->get<std::string>() == name) next.reward = o, found = true;
        if (!found) {
            error = "\"reward\" must be one of earned, notEarned, twice, late, afterClose";
            return false;
        }
    }
    if (auto it = json.find("network"); it != json.end()) {
        if (!it->is_string() || it->get<std::string>().empty()) {
            error = "\"network\" must be a non-empty text";
            return false;
        }
        next.network = it->get<std::string>();
    }
    if (auto it = json.find("overlays"); it != json.end()) {
        if (!it->is_boolean()) {
            error = "\"overlays\" must be true or false";
            return false;
        }
        next.overlays = it->get<bool>();
    }
    if (auto it = json.find("cappedPlacements"); it != json.end()) {
        // An empty list passes too and clears the caps, because the new list replaces the old one
        // instead of adding to it.
        const bool texts = it->is_array() && std::all_of(it->begin(), it->end(), [](const nlohmann::json& p) {
                               return p.is_string();
                           });
        if (!texts) {
            error = "\"cappedPlacements\" must be a list of placement names";
            return false;
        }
        next.cappedPlacements = it->get<std::vector<std::string>>();
    }
    if (auto it = json.find("seed"); it != json.end()) {
        // The parser marks whole numbers from 0 up as unsigned, so -1 and 1.5 fail. The limit is
        // tested at 64 bits before narrowing; otherwise 4294967296 would become seed 0.
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xffffffffu) {
            error = "\"seed\" must be a whole number from 0 to 4294967295";
            return false;
        }
        next.seed = it->get<std::uint32_t>();
    }
    *this = next;
    return true;
}

bool TestAdsSettings::ApplyText(std::string_view text, std::string& error) {
    // Outside input: anything nested deeper than a settings file needs is dropped while parsing.
    nlohmann::json json = nlohmann::json::parse(
        text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) { return depth <= 4; }, false);
    // The final `false` given to parse turns exceptions off, so a syntax error comes back as a
    // discarded value. Empty text ends here as well.
    if (json.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    return Apply(json, error);
}

bool TestAdsSettings::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read test-ads settings " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!ApplyText(text.str(), error)) {
        // Puts the path before the inner reason, as in "test-ads settings a.json: not valid JSON".
        error = "test-ads settings " + path + ": " + error;
        return false;
    }
    return true;
}

// Writes the same keys that Apply reads, so a new setting needs an entry in both.
nlohmann::json TestAdsSettings::ToJson() const {
    return {{"fillRate", fillRate},
            {"loadLatency", loadLatency},
            {"loadFailRate", loadFailRate},
            {"showFailRate", showFailRate},
            {"reward", RewardOutcomeName(reward)},
            {"rewardDelay", rewardDelay},
            {"revenue", revenue},
            {"network", network},
            {"interstitialCloseAfter", interstitialCloseAfter},
            {"rewardedDuration", rewardedDuration},
            {"autoClose", autoClose},
            {"overlays", overlays},
            {"seed", seed},
            {"reloadDelay", reloadDelay},
            {"cappedPlacements", cappedPlacements}};
}

bool TestAdsSettings::IsCapped(std::string_view placement) const {
    return std::find(cappedPlacements.begin(), cappedPlacements.end(), placement) != cappedPlacements.end();
}

}  // namespace Quarrow::TestAds
