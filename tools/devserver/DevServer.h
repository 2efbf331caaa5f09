#pragma once
// The development server: the outside services the game and SDK talk to, on one loopback HTTP
// server of ours. The program (main.cpp) serves them to a running game; tests start the same
// handlers in-process on a free port. Modules add their endpoints to `server()` before Start.
//
// Endpoints of the SDK start-up:
//   GET  /remote-config     the remote-configuration values: the JSON object of the values
//                           file (re-read on every request), or of SetRemoteConfig
//   POST /analytics/batch   {"events":[{"id":..., "event":..., ...}]}: records each event once
//                           by its id (a resent event is acknowledged and not recorded again)
//   GET  /analytics/events  the recorded events, as a JSON array
//   GET  /health            "ok"
// Endpoints of the ads:
//   POST /send-data/v1, /send-data/ironsource/v1
//                           one impression record (a JSON object) per request, answered
//                           {"status":"ok"}; recorded once by its "Idempotency-Key" header (a
//                           resend is acknowledged and not recorded again)
//   GET  /impressions       the recorded impressions, as a JSON array, each with its "path" and
//                           the "provider" the path belongs to ("MoPub" for /send-data/v1,
//                           "IronSource" for /send-data/ironsource/v1); ?provider=NAME lists
//                           one provider's
// Every request is counted (RequestCount), including ones no endpoint takes.

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace devserver {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8765;  // 0: any free port
    std::string remoteConfigFile;  // empty: no values until SetRemoteConfig
    std::string analyticsLog;      // recorded events are appended here as JSON lines, if set
};

class DevServer {
public:
    static constexpr int DefaultPort = 8765;
    static constexpr std::size_t MaxBatchBytes = 4u << 20;

    explicit DevServer(Options options = {});
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    httplib::Server& server() { return server_; }

    // Binds and starts serving on a thread of its own; the bound port, or -1.
    int Start();
    // Serves on the calling thread until Stop (the program's main loop).
    bool Listen();
    void Stop();
    int port() const { return port_; }
    std::string Url(const std::string& path) const;

    void SetRemoteConfig(nlohmann::json values);
    std::size_t RequestCount() const { return requests_.load(); }
    std::size_t RequestCount(const std::string& path) const;
    std::vector<nlohmann::json> AnalyticsEvents() const;
    // Events that arrived again under an id already recorded.
    std::size_t ResentAnalyticsEvents() const;
    std::vector<nlohmann::json> Impressions() const;
    std::vector<nlohmann::json> Impressions(const std::string& provider) const;
    // The provider whose impressions arrive at an impression path ("" for another path).
    static std::string ImpressionProvider(const std::string& path);
    // Impressions that arrived again under an identity already recorded.
    std::size_t ResentImpressions() const;

private:
    void AddEndpoints();
    Options options_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<std::size_t> requests_{0};
    mutable std::mutex mutex_;
    std::map<std::string, std::size_t> requestsByPath_;
    std::optional<nlohmann::json> remoteConfig_;
    std::vector<nlohmann::json> events_;
    std::set<std::string> eventIds_;
    std::size_t resent_ = 0;
    std::vector<nlohmann::json> impressions_;
    std::set<std::string> impressionIds_;
    std::size_t resentImpressions_ = 0;
};

}  // namespace devserver
