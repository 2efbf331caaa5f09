#pragma once
// The development server's cross-promotion handlers (tests start them too): waterfalls built
// from a catalogue of promoted apps, their creatives, and the tracking addresses. Under a
// prefix (default "/crosspromo"):
//
//   GET waterfalls         {"waterfalls": {unit: [entries]}} with absolute addresses on this
//                          server (from the request's Host); or the answer set by SetWaterfalls
//   GET creatives/<file>   the catalogue folder's files (AssetsHandlers: status=, rate=,
//                          dropAfter=, ... misbehave on request)
//   GET impression         ?unit=&placement=&app=&creation=: recorded, answered 200 ("status=N"
//                          answers N instead, and is recorded as failed)
//   GET click              ?app=: recorded, answered 302 to the store's web page of the app
//   GET impressions, clicks   what was recorded, as JSON arrays
//
// The catalogue is "catalog.json" in the folder:
//   {"apps": [{"id": "com.example.app", "name": "Example", "picture": "example.png",
//              "video": "example.mp4", "units": ["Interstitial", "Rewarded", "Banner", "EmbeddedSquare"]}]}
// Pictures serve the banner, interstitial and rewarded units (with "host.html" as the host
// page); videos serve the embedded square.

#include <httplib.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/devserver/AssetsHandlers.h"

namespace devserver {

class CrossPromoHandlers {
public:
    static constexpr const char* StoreWebPage = "https://play.google.com/store/apps/details";

    explicit CrossPromoHandlers(std::string root);
    void Mount(httplib::Server& server, const std::string& prefix = "/crosspromo");
    void Stop() { creatives_.Stop(); }

    // Serves this answer (any JSON, or text when `raw` is set) instead of the catalogue's.
    void SetWaterfalls(nlohmann::json answer);
    void SetRawWaterfalls(std::string text);
    // The catalogue's waterfalls with addresses on `base` ("http://127.0.0.1:8765/crosspromo").
    nlohmann::json BuildWaterfalls(const std::string& base) const;

    std::vector<nlohmann::json> Impressions() const;
    std::vector<nlohmann::json> Clicks() const;
    const AssetsHandlers& creatives() const { return creatives_; }

private:
    std::string root_;
    AssetsHandlers creatives_;
    mutable std::mutex mutex_;
    std::optional<std::string> waterfalls_;
    std::vector<nlohmann::json> impressions_;
    std::vector<nlohmann::json> clicks_;
};

}  // namespace devserver
