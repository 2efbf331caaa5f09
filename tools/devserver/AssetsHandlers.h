#pragma once
// The development server's assets handlers (tests and benchmarks start them too): files of a
// folder (versions are its sub-folders, "v1/crate.png", "v2/crate.png") served under a
// prefix, with misbehaviour asked for in the query string:
//
//   status=N       answer status N with a short text body instead of the file
//   type=T         the Content-Type to announce (default: by the file's extension)
//   rate=B         send at most B bytes per second
//   stallAfter=N   send N bytes of the body, then nothing until the handlers stop
//   dropAfter=N    send N bytes of the body, then close the connection
//   extraLength=N  announce N bytes more than the file has; close after the real ones
//   redirect=N     answer with N redirects (302, to the same address with redirect=N-1) first
//
// LocalServer runs a cpp-httplib server on 127.0.0.1 at a free port on a thread of its own.

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace devserver {

class AssetsHandlers {
public:
    explicit AssetsHandlers(std::string root) : root_(std::move(root)) {}
    ~AssetsHandlers() { Stop(); }

    void Mount(httplib::Server& server, const std::string& prefix = "/assets");
    // A rate (bytes per second) for every answer that asks for none; 0 for full speed.
    void SetDefaultRate(std::size_t bytesPerSecond) { defaultRate_ = bytesPerSecond; }
    // Ends every stalled or slow answer (called before the server stops).
    void Stop();

    // Bytes of file bodies sent so far, and answers given per path (query not included).
    std::size_t BodyBytesSent() const { return bodyBytes_.load(); }
    int Requests(const std::string& path) const;

    static std::string ContentTypeFor(const std::string& path);

private:
    void Serve(const httplib::Request& request, httplib::Response& response, const std::string& prefix);

    std::string root_;
    std::atomic<std::size_t> bodyBytes_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> defaultRate_{0};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, int> requests_;
};

class LocalServer {
public:
    LocalServer();
    ~LocalServer() { Stop(); }

    httplib::Server& server() { return server_; }
    // Binds and starts listening; false when no port could be bound.
    bool Start();
    // `onStop` runs first (e.g. AssetsHandlers::Stop), so handlers in progress can end.
    void Stop();
    void OnStop(std::function<void()> onStop) { onStop_ = std::move(onStop); }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::function<void()> onStop_;
};

}  // namespace devserver
