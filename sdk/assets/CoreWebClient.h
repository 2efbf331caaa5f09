#pragma once
// The web client under a file download: one blocking libcurl transfer into an open file, with
// every transfer setting in one place. Timeout (milliseconds) bounds the connection and any
// stall of the body; redirects are followed up to MaxRedirects and only to http(s); an HTTP
// error status fails the transfer. Used from the download's own thread.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>


namespace Lumenor::Web {

class CoreWebClient {
public:
    static constexpr long MaxRedirects = 5;

    enum class Outcome {
        Completed,
        HttpError,   // the server answered with a status that is not 2xx
        TimedOut,    // no connection, or no byte for longer than the time-out
        Cancelled,
        WriteFailed,  // the file could not take the bytes (see writeErrno)
        TransferFailed,  // connection refused or dropped, body shorter than announced, ...
    };
    struct Result {
        Outcome outcome = Outcome::Completed;
        std::string error;  // the transfer library's text
        int writeErrno = 0;
    };

    std::int32_t Timeout = 60000;

    // Downloads `url` into `out`. `progress(percentage)` is called whenever the whole
    // percentage of the announced length changes; `cancel` is polled during the transfer.
    Result DownloadFile(const std::string& url, std::FILE* out, const std::function<void(int)>& progress,
                        const std::atomic<bool>& cancel);

    // The HTTP status and "Content-Type" of the last response (0 and empty before one).
    long StatusCode() const;
    std::string ContentType() const;

private:
    mutable std::mutex mutex_;
    long statusCode_ = 0;
    std::string contentType_;
};

}  // namespace Lumenor::Web
