/*
 * Serves files of a folder over HTTP and lets the query string make an answer slow, stuck, cut
 * short, redirected or failing. Mount registers a route whose handler, Serve, counts the request,
 * tries the redirect and status overrides, and only then loads the file and streams it through a
 * content provider. Stop wakes the providers waiting on wake_; it has to run before a server's
 * thread is joined, or a stalled answer would hold up the join. LocalServer keeps that order
 * through the callback it runs first.
 */
#include "tools/devserver/AssetsHandlers.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace devserver {
namespace fs = std::filesystem;

namespace {
// Text that does not parse or is out of range gives the fallback, like a missing key. stoull stops
// at the first non-digit, so "12abc" reads as 12.
std::size_t Number(const httplib::Request& r, const char* key, std::size_t fallback = 0) {
    if (!r.has_param(key)) return fallback;
    try {
        return static_cast<std::size_t>(std::stoull(r.get_param_value(key)));
    } catch (const std::exception&) {
        return fallback;
    }
}

bool Safe(const std::string& relative) {
    // An absolute path on the right of the join in Serve would replace root_, so a leading slash
    // is refused.
    if (relative.empty() || relative.front() == '/') return false;
    for (const auto& part : fs::path(relative))
        if (part == "..") return false;
    return true;
}
}  // namespace

std::string AssetsHandlers::ContentTypeFor(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".html") return "text/html";
    if (ext == ".mp4") return "video/mp4";
    if (ext == ".json") return "application/json";
    if (ext == ".zip") return "application/zip";
    return "application/octet-stream";
}

int AssetsHandlers::Requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

void AssetsHandlers::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a provider between testing the flag and going to sleep
        // cannot miss the notification. Nothing clears it again, so later throttled answers end at
        // their first wait.
        stopping_ = true;
    }
    wake_.notify_all();
}

void AssetsHandlers::Mount(httplib::Server& server, const std::string& prefix) {
    server.Get(prefix + "/(.*)", [this, prefix](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response, prefix);
    });
}

void AssetsHandlers::Serve(const httplib::Request& request, httplib::Response& response, const std::string& prefix) {
    const std::string relative = request.matches[1];
    {
        std::lock_guard lock(mutex_);
        ++requests_[request.path];
    }
    if (std::size_t redirects = Number(request, "redirect"); redirects > 0) {
        std::string query;
        for (const auto& [key, value] : request.params)
            if (key != "redirect") query += "&" + key + "=" + value;
        // Each hop lowers the count and carries the other parameters along: redirect=2&rate=100
        // leads to redirect=1&rate=100, then to redirect=0, which falls through to the rest.
        response.set_redirect(prefix + "/" + relative + "?redirect=" + std::to_string(redirects - 1) + query);
        return;
    }
    if (std::size_t status = Number(request, "status"); status > 0) {
        response.status = static_cast<int>(status);
        response.set_content("status " + std::to_string(status), "text/plain");
        return;
    }
    const fs::path file = fs::path(root_) / relative;
    std::error_code ec;
    if (!Safe(relative) || !fs::is_regular_file(file, ec)) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    }
    // Shared ownership keeps the bytes alive for the provider, which runs after Serve has
    // returned.
    auto body = std::make_shared<std::string>(static_cast<std::size_t>(fs::file_size(file, ec)), '\0');
    {
        std::ifstream in(file, std::ios::binary);
        in.read(body->data(), static_cast<std::streamsize>(body->size()));
    }
    const std::string type = request.has_param("type") ? request.get_param_value("type") : ContentTypeFor(relative);
    const std::size_t rate = Number(request, "rate", defaultRate_.load());
    const std::size_t stallAfter = Number(request, "stallAfter", SIZE_MAX);
    const std::size_t dropAfter = Number(request, "dropAfter", SIZE_MAX);
    const std::size_t extra = Number(request, "extraLength");
    response.set_content_provider(
        body->size() + extra, type,
        [this, body, rate, stallAfter, dropAfter](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (offset >= body->size()) return false;  // the announced length was a lie: close
            if (offset >= dropAfter) return false;
            if (offset >= stallAfter) {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_.load(); });
                return false;
            }
            // Offsets at or past the body's end, dropAfter or stallAfter have returned above, so
            // the subtractions here cannot wrap. With stallAfter=1000 and offset 900, at most 100
            // bytes go out.
            std::size_t n = std::min({length, body->size() - offset, std::size_t(1 << 20)});
            if (stallAfter != SIZE_MAX) n = std::min(n, stallAfter - offset);
            if (dropAfter != SIZE_MAX) n = std::min(n, dropAfter - offset);
            if (rate > 0) {
                // One slice per 50 ms wait makes 20 a second: rate=1000 gives slices of 50 bytes.
                // The floor of one byte keeps n above zero for rates below 20.
                n = std::min(n, std::max<std::size_t>(rate / 20, 1));
                std::unique_lock lock(mutex_);
                if (wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping_.load(); }))
                    return false;
            }
            if (!sink.write(body->data() + offset, n)) return false;
            bodyBytes_ += n;
            return true;
        });
}

LocalServer::LocalServer() {
    server_.set_keep_alive_max_count(1);
}

bool LocalServer::Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the server runs would be lost: wait until it listens.
    while (!server_.is_running()) std::this_thread::yield();
    return true;
}

void LocalServer::Stop() {
    // Runs on each call, even if the thread never started, and the destructor calls Stop again.
    // The callback must bear repetition, and what it uses must outlive this object.
    if (onStop_) onStop_();
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

}  // namespace devserver
