#pragma once
// A local impression-data server for one test: it answers the two impression paths as the
// real one does ({"status":"ok"}), or fails with 500, or answers slowly, and remembers every
// delivery by its identity (the "Idempotency-Key" header) and by the impression's own id.

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/net/LoopbackServer.h"

namespace ads_test {

class ImpressionServer {
public:
    enum class Mode { Accept, Fail500, Slow };

    std::mutex mutex;
    Mode mode = Mode::Accept;
    int slowMilliseconds = 300;
    std::map<std::string, int> timesSeen;              // identity -> deliveries, resends included
    std::map<std::string, std::string> accepted;       // identity -> impression id
    std::map<std::string, int> acceptedImpressionIds;  // impression id -> accepted copies
    std::vector<nlohmann::json> records;               // accepted bodies, in order
    std::vector<std::string> paths;                    // of accepted posts
    std::function<void()> onAccept;                    // runs after recording, before answering
    net_test::LoopbackServer http;

    ImpressionServer() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            std::function<void()> hook;
            Mode m;
            {
                std::lock_guard lock(mutex);
                m = mode;
                ++timesSeen[req.get_header_value("Idempotency-Key")];
            }
            if (m == Mode::Fail500) {
                res.status = 500;
                res.set_content(R"({"status":"error","message":"down for maintenance"})", "application/json");
                return;
            }
            if (m == Mode::Slow) std::this_thread::sleep_for(std::chrono::milliseconds(slowMilliseconds));
            auto body = nlohmann::json::parse(req.body, nullptr, false);
            {
                std::lock_guard lock(mutex);
                const std::string id = body.is_object() && body.contains("id") ? body["id"].get<std::string>() : "";
                const std::string identity = req.get_header_value("Idempotency-Key");
                // A server that remembers identities takes a resend as the same report.
                if (accepted.emplace(identity, id).second) {
                    ++acceptedImpressionIds[id];
                    records.push_back(body);
                    paths.push_back(req.path);
                }
                hook = onAccept;
            }
            if (hook) hook();
            res.set_content(R"({"status":"ok"})", "application/json");
        };
        http.server().Post("/send-data/v1", handler);
        http.server().Post("/send-data/ironsource/v1", handler);
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(http.port()); }
    std::size_t AcceptedCount() {
        std::lock_guard lock(mutex);
        return accepted.size();
    }
};

}  // namespace ads_test
