/*
 * Runs one blocking libcurl transfer into a file the caller has opened, then reduces libcurl's
 * result code to an Outcome. While curl_easy_perform runs, libcurl calls Write with body data and
 * Progress at intervals; both work on one Transfer object on DownloadFile's stack, which also
 * tells DownloadFile afterwards why a callback stopped the transfer. The status and content type
 * sit behind a mutex so that other threads can read them during a transfer.
 */
#include "sdk/assets/CoreWebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

namespace Lumenor::Web {
namespace {

// Several transfer threads may arrive here together; call_once makes the later ones wait until
// libcurl is initialized.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::FILE* out;
    const std::function<void(int)>* progress;
    const std::atomic<bool>* cancel;
    std::chrono::milliseconds stallLimit;
    std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
    // No byte count equals -1, so the first Progress call restarts the stall clock even when it
    // reports 0 bytes.
    curl_off_t lastNow = -1;
    bool stalled = false;
    int lastPercent = -1;
    int writeErrno = 0;
};

// Returning fewer bytes than were handed over makes libcurl end with CURLE_WRITE_ERROR. `fwrite`
// buffers, so a full disk may show only when the caller flushes or closes the file.
std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    if (bytes == 0) return 0;
    errno = 0;
    if (std::fwrite(data, 1, bytes, t->out) != bytes) {
        // EIO stands in when `fwrite` leaves errno at 0, because DownloadFile reads a zero
        // writeErrno as "not a file error".
        t->writeErrno = errno ? errno : EIO;
        return 0;  // the transfer stops with a write error
    }
    return bytes;
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, for a cancel and a stall
// alike.
int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancel->load(std::memory_order_relaxed)) return 1;
    // A stall: no byte of the body for longer than the time-out once the answer has begun
    // (the connection itself is bounded by the connect time-out).
    auto clock = std::chrono::steady_clock::now();
    if (now != t->lastNow) {
        t->lastNow = now;
        t->lastByte = clock;
    } else if (clock - t->lastByte > t->stallLimit) {
        t->stalled = true;
        return 1;
    }
    // The total is 0 while no length is known, so nothing is reported then. Of 4000 bytes, 39 give
    // 0 percent and 40 give 1.
    if (total > 0 && *t->progress) {
        int percent = static_cast<int>(now * 100 / total);
        if (percent != t->lastPercent) {
            t->lastPercent = percent;
            (*t->progress)(percent);
        }
    }
    return 0;
}

}  // namespace

CoreWebClient::Result CoreWebClient::DownloadFile(const std::string& url, std::FILE* out,
                                                  const std::function<void(int)>& progress,
                                                  const std::atomic<bool>& cancel) {
    GlobalInit();
    {
        std::lock_guard lock(mutex_);
        statusCode_ = 0;
        contentType_.clear();
    }
    Result result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.outcome = Outcome::TransferFailed;
        result.error = "The transfer could not be set up.";
        return result;
    }
    // Zero or a negative Timeout becomes one minute; a stall limit of 0 would abort at the first
    // pause.
    const long timeout = Timeout > 0 ? Timeout : 60000;
    Transfer t{out, &progress, &cancel, std::chrono::milliseconds(timeout)};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for time-outs, which does not suit a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MaxRedirects);
    // Statuses from 400 up end as CURLE_HTTP_RETURNED_ERROR, so an error page is not saved as the
    // file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Without this libcurl does not call Progress, and neither cancelling nor stall detection
    // would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024L);

    CURLcode code = curl_easy_perform(curl);

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // This string belongs to the handle, so it is copied before curl_easy_cleanup frees it.
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    {
        std::lock_guard lock(mutex_);
        statusCode_ = status;
        contentType_ = type ? type : "";
    }
    curl_easy_cleanup(curl);

    result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OK:
            result.outcome = Outcome::Completed;
            result.error.clear();
            break;
        case CURLE_HTTP_RETURNED_ERROR:
            result.outcome = Outcome::HttpError;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            result.outcome = Outcome::TimedOut;
            break;
        case CURLE_ABORTED_BY_CALLBACK:
            // Only the flag set in Progress tells a stall from a cancel.
            result.outcome = t.stalled ? Outcome::TimedOut : Outcome::Cancelled;
            break;
        case CURLE_WRITE_ERROR:
            result.outcome = t.writeErrno ? Outcome::WriteFailed : Outcome::TransferFailed;
            result.writeErrno = t.writeErrno;
            break;
        default:
            result.outcome = Outcome::TransferFailed;
            break;
    }
    return result;
}

long CoreWebClient::StatusCode() const {
    std::lock_guard lock(mutex_);
    return statusCode_;
}

std::string CoreWebClient::ContentType() const {
    std::lock_guard lock(mutex_);
    return contentType_;
}

}  // namespace Lumenor::Web
