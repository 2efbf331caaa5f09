/*
 * Stands in for an app's backend: it answers health and configuration requests and collects
 * analytics events and ad impressions for later inspection. The constructor registers the routes,
 * so Start or Listen can follow at once; Start serves on its own thread, Listen on the caller's.
 * Both kinds of upload are deduplicated by an identifier, and resends are counted rather than
 * stored. Handlers run on server threads and share the collected data with the accessors under
 * mutex_.
 */
#include "tools/devserver/DevServer.h"

#include <fstream>
#include <sstream>

namespace devserver {

DevServer::DevServer(Options options) : options_(std::move(options)) { AddEndpoints(); }

DevServer::~DevServer() { Stop(); }

void DevServer::AddEndpoints() {
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        ++requests_;
        std::lock_guard lock(mutex_);
        ++requestsByPath_[req.path];
        // Unhandled lets routing go on, so this handler only counts, including paths that have no
        // route. Its lock is released before the route's own handler takes the same mutex.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.Get("/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

    server_.Get("/remote-config", [this](const httplib::Request&, httplib::Response& res) {
        nlohmann::json values;
        {
            std::lock_guard lock(mutex_);
            if (remoteConfig_) values = *remoteConfig_;
        }
        // Values from SetRemoteConfig win over the file, but a null set there counts as none. The
        // file is read on each such request, so edits apply without a restart.
        if (values.is_null() && !options_.remoteConfigFile.empty()) {
            std::ifstream in(options_.remoteConfigFile);
            std::stringstream text;
            text << in.rdbuf();
            values = nlohmann::json::parse(text.str(), nullptr, false);
            // A configured file that cannot be opened or parsed gives a 500, while having no
            // values at all gives the 404 below.
            if (!in || values.is_discarded() || !values.is_object()) {
                res.status = 500;
                res.set_content("the values file '" + options_.remoteConfigFile + "' is not a JSON object", "text/plain");
                return;
            }
        }
        if (!values.is_object()) {
            res.status = 404;
            res.set_content("no remote-configuration values", "text/plain");
            return;
        }
        res.set_content(values.dump(), "application/json");
    });

    server_.Post("/analytics/batch", [this](const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > MaxBatchBytes) {
            res.status = 413;
            return;
        }
        auto batch = nlohmann::json::parse(req.body, nullptr, false);
        if (batch.is_discarded() || !batch.is_object() || !batch.contains("events") || !batch["events"].is_array()) {
            res.status = 400;
            res.set_content("expected {\"events\":[...]}", "text/plain");
            return;
        }
        std::size_t accepted = 0, duplicates = 0;
        // Held for the whole batch, so concurrent batches cannot interleave in events_ or in the
        // log.
        std::lock_guard lock(mutex_);
        for (const auto& event : batch["events"]) {
            // Events without a string id are skipped and appear in neither count.
            if (!event.is_object() || !event.contains("id") || !event["id"].is_string()) continue;
            // The insertion fails for an id seen before, in this batch or an earlier one: ids a,
            // b, a in a first batch give accepted 2 and duplicates 1.
            if (!eventIds_.insert(event["id"].get<std::string>()).second) {
                ++duplicates;
                ++resent_;
                continue;
            }
            ++accepted;
            events_.push_back(event);
            if (!options_.analyticsLog.empty()) std::ofstream(options_.analyticsLog, std::ios::app) << event.dump() << '\n';
        }
        res.set_content(nlohmann::json{{"accepted", accepted}, {"duplicates", duplicates}}.dump(), "application/json");
    });

    server_.Get("/analytics/events", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        res.set_content(nlohmann::json(events_).dump(), "application/json");
    });

    auto impression = [this](const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > MaxBatchBytes) {
            res.status = 413;
            return;
        }
        auto record = nlohmann::json::parse(req.body, nullptr, false);
        const std::string identity = req.get_header_value("Idempotency-Key");
        if (record.is_discarded() || !record.is_object() || identity.empty()) {
            res.status = 400;
            res.set_content(R"({"status":"error","message":"expected one JSON object and an Idempotency-Key"})",
                            "application/json");
            return;
        }
        std::lock_guard lock(mutex_);
        // The first record for a key is kept; a resend is only counted but gets the same ok, so
        // the client can stop retrying. Both routes share the keys, so one key used on both counts
        // as a resend.
        if (impressionIds_.insert(identity).second) {
            // Overwrites fields of these names in the client's body; the filtered Impressions
            // relies on provider.
            record["path"] = req.path;
            record["provider"] = ImpressionProvider(req.path);
            impressions_.push_back(std::move(record));
        } else {
            ++resentImpressions_;
        }
        res.set_content(R"({"status":"ok"})", "application/json");
    };
    server_.Post("/send-data/v1", impression);
    server_.Post("/send-data/ironsource/v1", impression);
    server_.Get("/impressions", [this](const httplib::Request& req, httplib::Response& res) {
        const auto list = req.has_param("provider") ? Impressions(req.get_param_value("provider")) : Impressions();
        res.set_content(nlohmann::json(list).dump(), "application/json");
    });
}

int DevServer::Start() {
    // Port 0 takes any free port; a fixed one that cannot be bound gives -1. Binding before the
    // thread starts means the port or the failure is known on return.
    port_ = options_.port == 0 ? server_.bind_to_any_port(options_.host)
                               : (server_.bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ < 0) return -1;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
    return port_;
}

// Blocks until the server stops, so Stop has to come from another thread. A failed bind returns
// false at once.
bool DevServer::Listen() {
    port_ = options_.port == 0 ? server_.bind_to_any_port(options_.host)
                               : (server_.bind_to_port(options_.host, options_.port) ? options_.port : -1);
    return port_ >= 0 && server_.listen_after_bind();
}

void DevServer::Stop() {
    server_.stop();
    // Only Start fills thread_; after Listen there is nothing to join.
    if (thread_.joinable()) thread_.join();
}

std::string DevServer::Url(const std::string& path) const {
    return "http://" + options_.host + ":" + std::to_string(port_) + path;
}

void DevServer::SetRemoteConfig(nlohmann::json values) {
    std::lock_guard lock(mutex_);
    remoteConfig_ = std::move(values);
}

std::size_t DevServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = requestsByPath_.find(path);
    // A path that was not requested gives 0 and is not added to the map.
    return it == requestsByPath_.end() ? 0 : it->second;
}

std::vector<nlohmann::json> DevServer::AnalyticsEvents() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::size_t DevServer::ResentAnalyticsEvents() const {
    std::lock_guard lock(mutex_);
    return resent_;
}

std::vector<nlohmann::json> DevServer::Impressions() const {
    std::lock_guard lock(mutex_);
    return impressions_;
}

std::vector<nlohmann::json> DevServer::Impressions(const std::string& provider) const {
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::json> list;
    for (const auto& record : impressions_)
        if (record.value("provider", "") == provider) list.push_back(record);
    return list;
}

// Has to follow the upload routes in AddEndpoints: a new path without a case here gets an empty
// provider, and filtering by name would miss its records.
std::string DevServer::ImpressionProvider(const std::string& path) {
    if (path == "/send-data/v1") return "MoPub";
    if (path == "/send-data/ironsource/v1") return "IronSource";
    return {};
}

std::size_t DevServer::ResentImpressions() const {
    std::lock_guard lock(mutex_);
    return resentImpressions_;
}

}  // namespace devserver
