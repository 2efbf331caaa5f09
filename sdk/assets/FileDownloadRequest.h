#pragma once
// One HTTP(S) download into a local file, on a thread of its own. The transfer writes to a
// temporary file beside the destination ("<destination>.<pid>-<n>.part") that is renamed onto
// the destination only once every byte has arrived, so a stalled, dropped, cancelled or killed
// transfer never leaves a half file where a finished one is expected.
//
// Events: DownloadProgressChanged, then DownloadProgressChangedTo(progress) when the whole
// percentage moves; Succeded or Failed, then Executed, exactly once. With
// DispatchEventsInMainThread they are queued for the main thread (ThreadUtility), otherwise
// they run on the transfer thread. Every failure carries a status and a text; nothing is
// thrown to the starter.
//
// Keep the request alive (a shared_ptr) while it runs; the transfer thread holds its own
// reference too.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "sdk/assets/CoreWebClient.h"
#include "sdk/assets/FileDownloaderStatusCode.h"
#include "sdk/utility/FileUtility.h"

namespace Lumenor::Web {

class FileDownloadRequest : public std::enable_shared_from_this<FileDownloadRequest> {
public:
    static inline std::atomic<bool> DispatchEventsToMainThreadByDefault{false};
    static constexpr std::int32_t DefaultTimeout = 60000;

    // `destination` is relative to `targetDirectory` (or absolute with Global).
    FileDownloadRequest(std::string url, std::string_view destination,
                        Utility::TargetDirectory targetDirectory = Utility::TargetDirectory::Global);
    FileDownloadRequest(std::string url, std::string_view destination, Utility::TargetDirectory targetDirectory,
                        std::int32_t timeoutMilliseconds);

    void StartDownload();
    // Asks the transfer to stop; it then fails with status 401.
    void CancelDownload();

    engine::Event<float> DownloadProgressChangedTo;
    engine::Event<> DownloadProgressChanged;
    engine::Event<> Succeded;
    engine::Event<> Failed;
    engine::Event<> Executed;

    const std::string& fileUrl() const { return fileUrl_; }
    const std::string& destinationPath() const { return destinationPath_; }
    const CoreWebClient& request() const { return client_; }

    float DownloadProgress() const { return progress_.load(); }
    bool Completed() const { return completed_.load(); }
    std::string Error() const;
    FileDownloaderStatusCode StatusCode() const;
    // The "Content-Type" the server answered with (empty before an answer).
    std::string ResponseContentType() const { return client_.ContentType(); }

    bool OverwriteIfExists = false;
    bool DispatchEventsInMainThread = DispatchEventsToMainThreadByDefault.load();

    // Sets Error, StatusCode (0 becomes 1) and Completed, then raises Failed and Executed.
    void FailRequest(std::string errorMessage, FileDownloaderStatusCode statusCode);

private:
    void Transfer();
    void Succeed();
    // Runs `raise` now or queues it for the main thread.
    void Raise(std::function<void()> raise);

    std::string fileUrl_;
    std::string destinationPath_;
    CoreWebClient client_;
    std::atomic<float> progress_{0};
    std::atomic<bool> completed_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    std::string error_;
    FileDownloaderStatusCode status_ = FileDownloaderStatusCode::Success;
};

}  // namespace Lumenor::Web
