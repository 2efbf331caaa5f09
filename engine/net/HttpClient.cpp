#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"

namespace engine::net {
namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    const HttpRequest* request = nullptr;
    HttpResponse* response = nullptr;
    const std::atomic<bool>* abort = nullptr;
    bool tooLarge = false;
};

std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->response->body.size() + n > t->request->maxResponseBytes) {
        t->tooLarge = true;
        return 0;  // makes curl fail the transfer
    }
    t->response->body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->abort && t->abort->load() ? 1 : 0;
}

long Millis(double seconds) { return seconds <= 0 ? 0 : static_cast<long>(seconds * 1000.0 + 0.5); }

HttpResponse Execute(const HttpRequest& request, const std::atomic<bool>* abort) {
    GlobalInit();
    HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = "cannot create an HTTP handle";
        return response;
    }
    Transfer transfer{&request, &response, abort};
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());

    const char* protocols = request.allowFile ? "http,https,file" : "http,https";
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, Millis(request.connectTimeout)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Millis(request.totalTimeout));
    if (request.stallTimeout > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(request.stallTimeout + 0.5)));
    }
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, request.failOnError ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (request.method == "POST" || request.method == "PUT" || !request.body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    if (request.method != "GET" && request.method != "POST") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    if (char* type = nullptr; curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
        response.contentType = type;
    }
    if (char* where = nullptr; curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &where) == CURLE_OK && where) {
        response.location = where;
    }
    if (code != CURLE_OK) {
        if (transfer.tooLarge) {
            response.error = "answer larger than " + std::to_string(request.maxResponseBytes) + " bytes";
        } else if (code == CURLE_HTTP_RETURNED_ERROR) {
            response.error = "HTTP status " + std::to_string(response.status);
        } else {
            response.error = errorText[0] ? errorText : curl_easy_strerror(code);
        }
        response.body.clear();
    } else if (std::string_view(request.url).starts_with("file:")) {
        response.status = 200;  // a file read has no status of its own
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

void TraceRequest(const HttpRequest& request, const HttpResponse& response) {
    nlohmann::json line{{"method", request.method}, {"url", HttpClient::RedactUrl(request.url)},
                        {"status", response.status}};
    if (!response.ok()) line["error"] = response.error;
    Trace::Write("http", std::move(line));
}

// The client's part of the runtime: worker threads and the queue of finished requests that the
// game thread takes at each frame start.
class HttpSystem : public RuntimeSystem {
public:
    HttpSystem() {
        for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { Work(); });
    }
    ~HttpSystem() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        abort_ = true;
        wake_.notify_all();
        for (auto& w : workers_) w.join();
    }
    int order() const override { return -100; }
    void OnFrameStart() override { Deliver(); }

    void Enqueue(HttpRequest request, HttpClient::Callback callback) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({std::move(request), std::move(callback), {}});
            ++pending_;
        }
        wake_.notify_one();
    }
    void Deliver() {
        std::vector<Job> done;
        {
            std::lock_guard lock(mutex_);
            done.swap(done_);
        }
        for (auto& job : done) {
            TraceRequest(job.request, job.response);
            if (job.callback) {
                try {
                    job.callback(job.response);
                } catch (const std::exception& e) {
                    Debug::LogError(std::string("HTTP callback failed: ") + e.what());
                }
            }
            std::lock_guard lock(mutex_);
            --pending_;
        }
        idle_.notify_all();
    }
    bool WaitIdle(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            Deliver();
            std::unique_lock lock(mutex_);
            if (pending_ == 0) return true;
            if (!done_.empty()) continue;
            if (idle_.wait_until(lock, deadline, [this] { return !done_.empty() || pending_ == 0; })) continue;
            return pending_ == 0;
        }
    }
    std::size_t Pending() {
        std::lock_guard lock(mutex_);
        return pending_;
    }

private:
    static constexpr int kWorkers = 3;
    struct Job {
        HttpRequest request;
        HttpClient::Callback callback;
        HttpResponse response;
    };
    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job.response = Execute(job.request, &abort_);
            {
                std::lock_guard lock(mutex_);
                done_.push_back(std::move(job));
            }
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    std::vector<Job> done_;
    std::size_t pending_ = 0;
    bool stopping_ = false;
    std::atomic<bool> abort_{false};
    std::vector<std::thread> workers_;
};

HttpSystem& System() { return Runtime::Current().RequireSystem<HttpSystem>(); }

bool SecretName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : {"key", "token", "secret", "pass", "auth", "sig", "session", "credential"}) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

void HttpClient::Send(HttpRequest request, Callback callback) {
    System().Enqueue(std::move(request), std::move(callback));
}

HttpResponse HttpClient::Perform(const HttpRequest& request) {
    HttpResponse response = Execute(request, nullptr);
    TraceRequest(request, response);
    return response;
}

bool HttpClient::WaitIdle(double seconds) {
    if (!Runtime::Exists()) return true;
    auto* system = Runtime::Current().GetSystem<HttpSystem>();
    return !system || system->WaitIdle(seconds);
}

std::size_t HttpClient::Pending() {
    if (!Runtime::Exists()) return 0;
    auto* system = Runtime::Current().GetSystem<HttpSystem>();
    return system ? system->Pending() : 0;
}

std::string HttpClient::RedactUrl(std::string_view url) {
    std::string out;
    std::string_view rest = url;
    // User information ("scheme://user:password@host") never leaves the process in a log.
    if (auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        out.append(rest.substr(0, scheme + 3));
        rest.remove_prefix(scheme + 3);
        const auto authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
        const auto at = rest.substr(0, authorityEnd).rfind('@');
        if (at != std::string_view::npos) rest.remove_prefix(at + 1);
    }
    const auto fragment = rest.find('#');
    if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    const auto query = rest.find('?');
    if (query == std::string_view::npos) {
        out.append(rest);
        return out;
    }
    out.append(rest.substr(0, query + 1));
    std::string_view params = rest.substr(query + 1);
    bool first = true;
    while (!params.empty()) {
        const auto amp = params.find('&');
        std::string_view param = params.substr(0, amp);
        params = amp == std::string_view::npos ? std::string_view{} : params.substr(amp + 1);
        if (!first) out.push_back('&');
        first = false;
        const auto eq = param.find('=');
        if (eq != std::string_view::npos && SecretName(param.substr(0, eq))) {
            out.append(param.substr(0, eq + 1)).append("***");
        } else {
            out.append(param);
        }
    }
    return out;
}

}  // namespace engine::net
