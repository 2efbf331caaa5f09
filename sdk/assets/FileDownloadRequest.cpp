/*
 * Carries a download from the check of the destination to its final events. StartDownload does the
 * checks on the caller's thread and hands Transfer to a background thread; Transfer fills a
 * partial file, moves it into place and ends in Succeed or FailRequest. Both store the result
 * first and raise events afterwards, so a handler finds the final state.
 */
#include "sdk/assets/FileDownloadRequest.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sdk/utility/Format.h"
#include "sdk/utility/ThreadUtility.h"

namespace Lumenor::Web {
namespace fs = std::filesystem;
namespace {

// A name of its own for every transfer, so two downloads to one destination never share it.
std::string PartialPath(const std::string& destination) {
    // The first transfer of process 41 to "/a/b.png" writes "/a/b.png.41-0.part". Staying in the
    // destination's directory keeps the later rename within one file system.
    static std::atomic<unsigned> counter{0};
    return destination + "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".part";
}

// An exhausted user quota (EDQUOT) counts as a full disk too.
bool IsDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

}  // namespace

FileDownloadRequest::FileDownloadRequest(std::string url, std::string_view destination,
                                         Utility::TargetDirectory targetDirectory)
    : FileDownloadRequest(std::move(url), destination, targetDirectory, DefaultTimeout) {}

FileDownloadRequest::FileDownloadRequest(std::string url, std::string_view destination,
                                         Utility::TargetDirectory targetDirectory, std::int32_t timeoutMilliseconds)
    : fileUrl_(std::move(url)),
      destinationPath_(Utility::FileUtility::GetGlobalPathToFile(destination, targetDirectory)) {
    client_.Timeout = timeoutMilliseconds;
}

std::string FileDownloadRequest::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// The status is Success from construction on, so it says something only once Completed() is true.
FileDownloaderStatusCode FileDownloadRequest::StatusCode() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void FileDownloadRequest::StartDownload() {
    // The flag is not reset: a request runs once, and further calls return without an event.
    if (started_.exchange(true)) return;
    std::error_code ec;
    // This failure is raised on the caller's thread, so without main-thread dispatch the handlers
    // run before StartDownload returns.
    if (!OverwriteIfExists && fs::exists(destinationPath_, ec)) {
        FailRequest(Utility::Format("Destination target file ({0}) exists. Set OverwriteIfExists to true, if you "
                                    "want to enable file overwrites.",
                                    {destinationPath_}),
                    FileDownloaderStatusCode::FileAlreadyExist);
        return;
    }
    fs::path parent = fs::path(destinationPath_).parent_path();
    // An error here is not reported at once; it shows when Transfer cannot open the partial file.
    if (!parent.empty()) fs::create_directories(parent, ec);
    // shared_from_this needs a shared_ptr owner and throws std::bad_weak_ptr without one.
    Utility::ThreadUtility::RunInBackground([self = shared_from_this()] { self->Transfer(); });
}

// Only sets a flag that the client's progress callback polls, so a transfer that finishes before
// the next poll still succeeds.
void FileDownloadRequest::CancelDownload() {
    cancel_ = true;
}

void FileDownloadRequest::Transfer() {
    const std::string partial = PartialPath(destinationPath_);
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) {
        // Saved at once, because later calls may overwrite errno.
        int error = errno;
        if (IsDiskFull(error))
            FailRequest("There is no space on the disk to download the file", FileDownloaderStatusCode::NoSpaceOnDisk);
        else
            FailRequest(Utility::Format("Unhandled IO exception during file download.\n{0} ", {std::strerror(error)}),
                        FileDownloaderStatusCode::FileSaveFailed);
        return;
    }
    // Runs inside DownloadFile, so plain `this` is enough here, while the raised event may wait in
    // a queue and takes a shared reference and its own copy of the value. Without an announced
    // length it is not called, and DownloadProgress stays 0 even on success.
    auto progress = [this](int percent) {
        progress_ = static_cast<float>(percent) / 100.0f;
        if (DownloadProgressChanged.empty() && DownloadProgressChangedTo.empty()) return;
        float value = progress_.load();
        Raise([self = shared_from_this(), value] {
            self->DownloadProgressChanged.Invoke();
            self->DownloadProgressChangedTo.Invoke(value);
        });
    };
    CoreWebClient::Result result = client_.DownloadFile(fileUrl_, out, progress, cancel_);
    // Whatever arrived must reach the disk before the file may take the destination's place.
    int closeError = 0;
    if (std::fflush(out) != 0) closeError = errno;
    // `fclose` comes first in the condition so that the file is closed even after a failed flush;
    // the first error is kept. Only a Completed outcome is turned into WriteFailed, so a cancel or
    // time-out keeps its own status.
    if (std::fclose(out) != 0 && !closeError) closeError = errno;
    if (result.outcome == CoreWebClient::Outcome::Completed && closeError) {
        result.outcome = CoreWebClient::Outcome::WriteFailed;
        result.writeErrno = closeError;
        result.error = std::strerror(closeError);
    }

    std::error_code ec;
    if (result.outcome != CoreWebClient::Outcome::Completed) fs::remove(partial, ec);
    switch (result.outcome) {
        case CoreWebClient::Outcome::Completed: {
            // The rename replaces an existing destination in one step, so until then the old file
            // stays whole.
            fs::rename(partial, destinationPath_, ec);
            if (ec) {
                std::error_code ignored;
                fs::remove(partial, ignored);
                if (IsDiskFull(ec.value()))
                    FailRequest("There is no space on the disk to download the file",
                                FileDownloaderStatusCode::NoSpaceOnDisk);
                else
                    FailRequest(Utility::Format("Unhandled IO exception during file download.\n{0} ", {ec.message()}),
                                FileDownloaderStatusCode::FileSaveFailed);
                return;
            }
            Succeed();
            return;
        }
        case CoreWebClient::Outcome::Cancelled:
            FailRequest("Request has been cancelled.", FileDownloaderStatusCode::WebRequestCanceled);
            return;
        case CoreWebClient::Outcome::TimedOut:
            FailRequest(GetMessage(FileDownloaderStatusCode::Timeout), FileDownloaderStatusCode::Timeout);
            return;
        case CoreWebClient::Outcome::WriteFailed:
            if (IsDiskFull(result.writeErrno))
                FailRequest("There is no space on the disk to download the file", FileDownloaderStatusCode::NoSpaceOnDisk);
            else
                FailRequest(Utility::Format("Unhandled IO exception during file download.\n{0} ",
                                            {std::strerror(result.writeErrno)}),
                            FileDownloaderStatusCode::FileSaveFailed);
            return;
        case CoreWebClient::Outcome::HttpError:
        case CoreWebClient::Outcome::TransferFailed: {
            FileDownloaderStatusCode status = AnalyzeHttpStatusCode(client_.StatusCode());
            // A body cut off after a 200 answer would map to Success, so it becomes UnknownError.
            // A 503 gives ServerError; a refused connection leaves status 0 and gives
            // BadWebRequest.
            if (status == FileDownloaderStatusCode::Success) status = FileDownloaderStatusCode::UnknownError;
            FailRequest(result.error, status);
            return;
        }
    }
}

void FileDownloadRequest::Succeed() {
    {
        std::lock_guard lock(mutex_);
        status_ = FileDownloaderStatusCode::Success;
        error_.clear();
    }
    // Set after status and error, so whoever sees Completed() true also reads the final values.
    completed_ = true;
    Raise([self = shared_from_this()] {
        self->Succeded.Invoke();
        self->Executed.Invoke();
    });
}

// The lock ends before Raise because a handler may call Error() or StatusCode(), which take the
// same non-recursive mutex. Nothing here checks for an earlier end, so each path must finish with
// a single call to this or Succeed.
void FileDownloadRequest::FailRequest(std::string errorMessage, FileDownloaderStatusCode statusCode) {
    {
        std::lock_guard lock(mutex_);
        error_ = std::move(errorMessage);
        status_ = statusCode == FileDownloaderStatusCode::Success ? FileDownloaderStatusCode::UnknownError : statusCode;
    }
    completed_ = true;
    Raise([self = shared_from_this()] {
        self->Failed.Invoke();
        self->Executed.Invoke();
    });
}

// Run directly, the handlers hold up the calling thread, which during a transfer means no data is
// received until they return.
void FileDownloadRequest::Raise(std::function<void()> raise) {
    if (DispatchEventsInMainThread)
        Utility::ThreadUtility::ExecuteOnMainThread(std::move(raise));
    else
        raise();
}

}  // namespace Lumenor::Web
