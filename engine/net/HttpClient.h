#pragma once
// The HTTP client of the game and the SDK, over libcurl.
// - Requests run on the client's worker threads, never on the game thread; their results come
//   back to the game thread at the start of the next frame (`Send`). `Perform` runs one request
//   on the calling thread, for code that already is on a worker.
// - Every request has a connect time-out, a stall time-out (aborted when less than one byte per
//   second arrives for that long), a total time-out, a redirect limit, a cap on the answer's size
//   and only http(s) addresses unless the request allows files. With `failOnError` a status of
//   400 or above is a failure and its body is dropped.
// - Every finished request goes into the trace as a line of type "http" with the method, the
//   address with its query secrets and user information blanked (see `RedactUrl`) and the
//   status (0 when no answer arrived) or the error.
// Tearing the runtime down aborts what is still running; callbacks of aborted requests never run.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine::net {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::map<std::string, std::string> headers;
    std::string body;
    double connectTimeout = 10;  // seconds
    double stallTimeout = 15;    // seconds without progress
    double totalTimeout = 60;    // seconds, 0 = none
    long maxRedirects = 3;
    bool failOnError = true;
    bool allowFile = false;                      // also accept file:// addresses
    std::size_t maxResponseBytes = 32u << 20;    // larger answers fail
};

struct HttpResponse {
    long status = 0;  // HTTP status; 0 when no answer arrived
    std::string body;
    std::string contentType;
    std::string location;  // where a redirect answer points, when redirects are not followed
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
    bool Is2xx() const { return status >= 200 && status < 300; }
};

class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;

    // Runs `request` on a worker thread; `callback` runs on the game thread at the start of a
    // later frame. Needs a runtime (the client is one of its systems).
    static void Send(HttpRequest request, Callback callback);

    // Runs `request` on the calling thread (not the game thread) and traces it.
    static HttpResponse Perform(const HttpRequest& request);

    // Blocks until no request is queued, running or waiting for its callback, or until
    // `seconds` of wall time passed; returns whether the client is idle. Completed callbacks are
    // delivered by this call (for tests and tools that drive frames themselves).
    static bool WaitIdle(double seconds);
    // Requests queued, running or waiting for their callbacks.
    static std::size_t Pending();

    // The address as written to logs and the trace: user information removed and the values of
    // query parameters whose names suggest a secret (key, token, secret, password, auth,
    // signature, session, credential) replaced by "***".
    static std::string RedactUrl(std::string_view url);
};

}  // namespace engine::net
