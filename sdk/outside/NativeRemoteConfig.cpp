/*
 * Fetches a JSON object of settings, flattens it into string pairs and announces the outcome by
 * scene message. A fetch first tries the answer stored on disk and sends a request only when that
 * is missing, malformed or too old. Both routes go through ParseAnswer, and the current pairs are
 * replaced only after it succeeds. One shared instance holds the address, the time-out, the pairs
 * and the flag that keeps a second request from starting.
 */
#include "sdk/outside/NativeRemoteConfig.h"

#include <algorithm>
#include <chrono>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpClient.h"
#include "sdk/outside/Outside.h"
#include "sdk/utility/FileUtility.h"

namespace Outside {
namespace {

using Lumenor::Utility::FileUtility;
using Lumenor::Utility::TargetDirectory;

double UnixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Nesting deeper than this is refused before it can exhaust the stack.
bool DepthWithin(const std::string& text, int limit) {
    // Brackets inside strings do not count, so the scan tracks quotes. With a limit of 32, the
    // 33rd bracket open at once is refused.
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // A backslash covers exactly the next character: an escaped quote stays inside the
            // string, while a quote after an escaped backslash ends it.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

}  // namespace

NativeRemoteConfig& NativeRemoteConfig::getInstance() {
    static NativeRemoteConfig instance;
    return instance;
}

namespace {
// A fresh runtime starts with a fresh native object.
const engine::ClassState resetInstance{[] { NativeRemoteConfig::getInstance() = NativeRemoteConfig(); }};
}  // namespace

void NativeRemoteConfig::setAddress(std::string address) { address_ = std::move(address); }

void NativeRemoteConfig::setTimeout(double seconds) {
    // Zero or a negative number leaves the previous time-out in force.
    if (seconds > 0) timeout_ = seconds;
}

void NativeRemoteConfig::initialize(int minimumFetchIntervalSeconds) {
    minimumFetchInterval_ = minimumFetchIntervalSeconds;
    Record("remoteconfig", "initialize", {{"minimumFetchInterval", minimumFetchIntervalSeconds}});
    Report("OnInitializeSucceeded");
}

bool NativeRemoteConfig::ParseAnswer(const std::string& text, std::vector<Pair>& out, std::string& error) {
    // Size and depth are checked before parsing, so the parser never works on an oversized or
    // deeply nested text.
    if (text.size() > MaxAnswerBytes) {
        error = "answer larger than " + std::to_string(MaxAnswerBytes) + " bytes";
        return false;
    }
    if (!DepthWithin(text, 32)) {
        error = "answer nested too deeply";
        return false;
    }
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        error = "answer is not JSON";
        return false;
    }
    if (!json.is_object()) {
        error = "answer is not a JSON object";
        return false;
    }
    // Cleared only once the answer is known to be an object, so a failure leaves the caller's
    // pairs alone. For example {"a":"x","b":3} gives a with x and b with 3, both as text.
    out.clear();
    for (auto& [key, value] : json.items()) {
        out.push_back({key, value.is_string() ? value.get<std::string>() : value.dump()});
    }
    return true;
}

bool NativeRemoteConfig::AnswerFromCache() {
    auto text = FileUtility::ReadTextFile(CacheFile, TargetDirectory::PersistentDataPath);
    if (!text) return false;
    auto cache = nlohmann::json::parse(*text, nullptr, false);
    if (!cache.is_object() || !cache.contains("fetched") || !cache["fetched"].is_number() || !cache.contains("answer") ||
        !cache["answer"].is_string()) {
        return false;
    }
    const double age = UnixNow() - cache["fetched"].get<double>();
    // A negative age means the clock was set back, and the stored answer then counts as stale.
    // With an interval of 3600, an age of 3599 s is served and 3600 s is not; an interval of 0
    // always leads to a request.
    if (age < 0 || age >= minimumFetchInterval_) return false;
    std::vector<Pair> pairs;
    std::string error;
    if (!ParseAnswer(cache["answer"].get<std::string>(), pairs, error)) return false;
    configs_ = std::move(pairs);
    return true;
}

void NativeRemoteConfig::fetch() {
    Record("remoteconfig", "fetch");
    if (fetching_) return;  // the running fetch answers for this one too
    // Tried before the address is checked, so a recent stored answer serves even when no address
    // is set.
    if (AnswerFromCache()) {
        Record("remoteconfig", "answeredFromCache", {{"keys", configs_.size()}});
        Report("OnFetchSucceeded");
        return;
    }
    if (address_.empty()) {
        engine::Debug::LogWarning("remote configuration: no address configured");
        Report("OnFetchFailed");
        return;
    }
    engine::net::HttpRequest request;
    request.url = address_;
    request.allowFile = address_.starts_with("file:");
    // A total below 5 s also shortens these two: 3 gives 3 for all, while 10 gives 5, 5 and 10.
    request.connectTimeout = std::min(5.0, timeout_);
    request.stallTimeout = std::min(5.0, timeout_);
    request.totalTimeout = timeout_;
    request.maxResponseBytes = MaxAnswerBytes;
    request.headers["Accept"] = "application/json";
    fetching_ = true;
    engine::net::HttpClient::Send(std::move(request), [](const engine::net::HttpResponse& response) {
        auto& self = getInstance();
        self.fetching_ = false;
        std::vector<Pair> pairs;
        std::string error = response.error;
        // The body is parsed only if the transfer itself reported no error.
        if (error.empty() && !ParseAnswer(response.body, pairs, error)) error = error.empty() ? "bad answer" : error;
        if (!error.empty()) {
            engine::Debug::LogWarning("remote configuration: fetch failed: " + error);
            self.Report("OnFetchFailed");
            return;
        }
        self.configs_ = std::move(pairs);
        // A failed write costs only the cache; the new values are already in place and the fetch
        // still counts as a success.
        try {
            FileUtility::WriteTextFile(CacheFile, nlohmann::json{{"fetched", UnixNow()}, {"answer", response.body}}.dump(),
                                       TargetDirectory::PersistentDataPath);
        } catch (const std::exception& e) {
            engine::Debug::LogWarning(std::string("remote configuration: cannot keep the answer: ") + e.what());
        }
        self.Report("OnFetchSucceeded");
    });
}

// Only the pointer is kept until the next frame, so pass a string literal or other text that lives
// that long.
void NativeRemoteConfig::Report(const char* message) {
    NextFrame([message] {
        if (auto* target = engine::GameObject::Find("FirebaseRemoteConfig")) {
            target->SendMessage(message, {}, engine::SendMessageOptions::DontRequireReceiver);
        }
    });
}

}  // namespace Outside
