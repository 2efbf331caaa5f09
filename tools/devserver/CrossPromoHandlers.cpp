/*
 * Plays a cross-promotion backend: it hands out ad lists, serves their creatives, and records the
 * impressions and clicks that come back. The waterfalls route answers with a fixed text if one was
 * set, else with what BuildWaterfalls makes of the catalogue. The addresses in a built answer lead
 * back to the other routes under the same prefix, so a client's tracking calls end up in
 * impressions_ and clicks_. Server threads and callers share these lists and the fixed answer
 * under mutex_.
 */
#include "tools/devserver/CrossPromoHandlers.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace devserver {
namespace {

std::string Param(const httplib::Request& r, const char* key) {
    return r.has_param(key) ? r.get_param_value(key) : std::string();
}

// The request's Host when it is a plain host[:port], else the loopback address.
std::string HostOf(const httplib::Request& r) {
    std::string host = r.get_header_value("Host");
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == ':' || c == '-' || c == '[' || c == ']')) return "127.0.0.1";
    return host.empty() ? "127.0.0.1" : host;
}

}  // namespace

// root_ is declared before creatives_, so it is initialised first and copies the string before it
// is moved from.
CrossPromoHandlers::CrossPromoHandlers(std::string root) : root_(root), creatives_(std::move(root)) {}

void CrossPromoHandlers::SetWaterfalls(nlohmann::json answer) {
    std::lock_guard lock(mutex_);
    waterfalls_ = answer.dump();
}

void CrossPromoHandlers::SetRawWaterfalls(std::string text) {
    std::lock_guard lock(mutex_);
    // Stored without parsing, so malformed JSON can be served too. A fixed answer stays until
    // another replaces it.
    waterfalls_ = std::move(text);
}

nlohmann::json CrossPromoHandlers::BuildWaterfalls(const std::string& base) const {
    std::ifstream in(root_ + "/catalog.json");
    std::stringstream text;
    text << in.rdbuf();
    // A missing or malformed file gives a discarded value instead of an exception, and the check
    // below turns that into an empty waterfalls object. The file is read on each call, so edits
    // show up in the next built answer.
    const auto catalog = nlohmann::json::parse(text.str(), nullptr, false);
    nlohmann::json waterfalls = nlohmann::json::object();
    if (!catalog.is_object() || !catalog.contains("apps") || !catalog["apps"].is_array()) return {{"waterfalls", waterfalls}};
    for (const auto& app : catalog["apps"]) {
        const std::string id = app.value("id", ""), name = app.value("name", "");
        for (const auto& unitValue : app.value("units", nlohmann::json::array())) {
            const std::string unit = unitValue.is_string() ? unitValue.get<std::string>() : "";
            const bool square = unit == "EmbeddedSquare";
            // The embedded square takes the app's video, other units its picture. An app with only
            // a picture is thus left out of EmbeddedSquare but still appears in its other units.
            const std::string creative = app.value(square ? "video" : "picture", "");
            if (unit.empty() || creative.empty()) continue;
            const std::string tracking = "unit=" + unit + "&placement=default&app=" + id + "&creation=" + id + "-" + unit;
            nlohmann::json entry{{"internalId", id},
                                 {"targetPlacement", "default"},
                                 {"contentAssetsUrl", {{"video", base + "/creatives/" + creative}}},
                                 {"impressionUrl", base + "/impression?" + tracking},
                                 {"clickUrl", base + "/click?" + tracking},
                                 {"displayName", name},
                                 {"creationId", id + "-" + unit},
                                 {"mediaType", square ? "video" : "image"}};
            if (!square) entry["hostAssetUrl"] = base + "/creatives/host.html";
            // For a new unit operator[] creates a null, which push_back turns into an array;
            // entries keep the catalogue's order.
            waterfalls[unit].push_back(std::move(entry));
        }
    }
    return {{"waterfalls", waterfalls}};
}

void CrossPromoHandlers::Mount(httplib::Server& server, const std::string& prefix) {
    creatives_.Mount(server, prefix + "/creatives");
    server.Get(prefix + "/waterfalls", [this, prefix](const httplib::Request& req, httplib::Response& res) {
        std::optional<std::string> fixed;
        {
            // Only the copy is made under the lock; BuildWaterfalls reads a file and runs without
            // it.
            std::lock_guard lock(mutex_);
            fixed = waterfalls_;
        }
        res.set_content(fixed ? *fixed : BuildWaterfalls("http://" + HostOf(req) + prefix).dump(),
                        "application/json");
    });
    server.Get(prefix + "/impression", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json record{{"unit", Param(req, "unit")}, {"placement", Param(req, "placement")},
                              {"app", Param(req, "app")}, {"creation", Param(req, "creation")}};
        int status = 200;
        if (req.has_param("status")) status = std::atoi(Param(req, "status").c_str());
        // Stored whatever the status is, so failed tries are listed too: status=503 records 503
        // and, as 503 / 100 is 5, answers with the failure text.
        record["status"] = status;
        {
            std::lock_guard lock(mutex_);
            impressions_.push_back(record);
        }
        res.status = status;
        res.set_content(status / 100 == 2 ? "ok" : "failing on request", "text/plain");
    });
    server.Get(prefix + "/click", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string app = Param(req, "app");
        {
            std::lock_guard lock(mutex_);
            clicks_.push_back({{"unit", Param(req, "unit")}, {"app", app}});
        }
        std::string id;
        // Dropping other characters keeps the value from adding parameters to the store address:
        // "a.b&x=1" becomes "a.bx1". The click recorded above keeps the text as it came.
        for (unsigned char c : app)
            if (std::isalnum(c) || c == '.' || c == '_') id += static_cast<char>(c);
        res.status = 302;
        res.set_header("Location", std::string(StoreWebPage) + "?id=" + id + "&referrer=crashcar");
    });
    server.Get(prefix + "/impressions", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(nlohmann::json(Impressions()).dump(), "application/json");
    });
    server.Get(prefix + "/clicks", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(nlohmann::json(Clicks()).dump(), "application/json");
    });
}

// Returns a copy made under the lock, as handlers may append meanwhile. The mutex is not
// recursive, so a caller must not hold it already.
std::vector<nlohmann::json> CrossPromoHandlers::Impressions() const {
    std::lock_guard lock(mutex_);
    return impressions_;
}

std::vector<nlohmann::json> CrossPromoHandlers::Clicks() const {
    std::lock_guard lock(mutex_);
    return clicks_;
}

}  // namespace devserver
