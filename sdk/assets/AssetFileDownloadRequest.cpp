/*
 * Fetches one URL into the assets cache through a Web::FileDownloadRequest and turns its outcome
 * into a status and a single callback. The constructor checks the name, StartDownload subscribes
 * to the downloader, and its events lead to OnSucceeded or OnFailed, which both end in Finish. A
 * successful file first gets metadata under its base name and then, if asked for, its extension.
 * From the start of a download until Finish, the subscriptions own this request, so it must be
 * held by a shared_ptr.
 */
#include "sdk/assets/AssetFileDownloadRequest.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Trace.h"
#include "sdk/assets/AssetsUtility.h"
#include "sdk/assets/Cache.h"
#include "sdk/logging/Log.h"

namespace Lumenor::Assets {
namespace fs = std::filesystem;

// A refused name leaves fileDownloadRequest_ null and only stores the reason; the caller hears of
// it when StartDownload runs. The body reads the members because the parameters have been moved
// from.
AssetFileDownloadRequest::AssetFileDownloadRequest(std::string url, std::string relativeSavePath,
                                                   std::uint32_t version, std::int32_t timeout, bool addExtension)
    : fileUrl_(std::move(url)),
      relativeSavePath_(std::move(relativeSavePath)),
      version_(version),
      addExtension_(addExtension) {
    std::string why;
    if (!AssetsUtility::IsSafeCacheName(relativeSavePath_, &why)) {
        refusal_ = "The cache name \"" + relativeSavePath_ + "\" is refused: " + why + ".";
        return;
    }
    fileDownloadRequest_ = std::make_shared<Web::FileDownloadRequest>(fileUrl_, relativeSavePath_,
                                                                      Cache::CacheTargetDirectory, timeout);
    // The handlers below change members without a lock, so the events have to arrive on the main
    // thread.
    fileDownloadRequest_->DispatchEventsInMainThread = true;
    fileDownloadRequest_->OverwriteIfExists = true;
}

std::string AssetFileDownloadRequest::Error() const {
    if (!refusal_.empty()) return refusal_;
    return fileDownloadRequest_ ? fileDownloadRequest_->Error() : std::string();
}

// The result changes during a successful download that adds an extension: OnSucceeded appends it
// to relativeSavePath_, so a path read before the end can differ from the final one.
std::string AssetFileDownloadRequest::DestinationPath() const {
    return Utility::FileUtility::GetGlobalPathToFile(relativeSavePath_, Cache::CacheTargetDirectory);
}

// Works once per request. A second call, or a call after Finalize, only logs, and the callbacks
// passed to it are dropped without being called.
void AssetFileDownloadRequest::StartDownload(ProgressCallback downloadProgressChangedTo, Callback downloadSucceeded,
                                             Callback downloadFailed) {
    if (isDone_) {
        Log::Error("The download process has already been finalized.");
        return;
    }
    if (downloadStarted_) {
        Log::Error("The download process has already been started");
        return;
    }
    // Set before any callback can run, so a callback that calls StartDownload again meets the
    // guards above.
    downloadStarted_ = true;
    successCallback_ = std::move(downloadSucceeded);
    failureCallback_ = std::move(downloadFailed);
    // Finish can't be used here because it dereferences the downloader, which is null for a
    // refused name. The failure callback runs before StartDownload returns.
    if (!fileDownloadRequest_) {
        Log::Error(refusal_);
        isDone_ = true;
        isSuccessful_ = false;
        statusCode_ = AssetsRequestStatusCode::BadWebRequest;
        if (auto failed = std::move(failureCallback_)) failed(shared_from_this());
        return;
    }
    // The progress handler holds only a weak reference and ignores values that come after the
    // request is gone.
    std::weak_ptr<AssetFileDownloadRequest> weak = weak_from_this();
    fileDownloadRequest_->DownloadProgressChangedTo.Add(
        [weak, progress = std::move(downloadProgressChangedTo)](float value) {
            auto self = weak.lock();
            if (!self) return;
            if (engine::Trace::enabled()) {
                // Progress is traced once per tenth: 0.37 gives 3 and is written as 0.3, 0.39
                // gives 3 again and is skipped, 0.42 gives 4 and is written. The caller's progress
                // callback still gets every value.
                int tenth = static_cast<int>(value * 10.0f);
                if (tenth != self->tracedTenth_) {
                    self->tracedTenth_ = tenth;
                    engine::Trace::Write("assetDownload", {{"url", self->fileUrl_}, {"progress", tenth / 10.0}});
                }
            }
            if (progress) progress(value);
        });
    // The downloader holds these until it ends; they keep this request alive until then.
    auto self = shared_from_this();
    fileDownloadRequest_->Succeded.Add([self] { self->OnSucceeded(); });
    fileDownloadRequest_->Failed.Add([self] { self->OnFailed(); });
    if (engine::Trace::enabled()) engine::Trace::Write("assetDownload", {{"url", fileUrl_}, {"state", "started"}});
    // Started only after all subscriptions are in place, so that even an immediate end reaches the
    // handlers.
    fileDownloadRequest_->StartDownload();
}

// Sets no state here: isDone_ and the callbacks change only through the downloader's events. A
// refused request has nothing to cancel.
void AssetFileDownloadRequest::CancelDownload() {
    if (fileDownloadRequest_) fileDownloadRequest_->CancelDownload();
}

void AssetFileDownloadRequest::OnSucceeded() {
    const std::string mimeType = fileDownloadRequest_->ResponseContentType();
    const std::string extension = addExtension_ ? ExtensionForContentType(mimeType) : std::string();
    // The metadata name is built from the path without extension, so it stays the same when the
    // content type changes. It is loaded before CreateFileMeta is called for that base name,
    // because the old extension is known only from the old record.
    const std::string metaPath = relativeSavePath_ + std::string(Cache::MetaExtension);
    // A copy cached before under another extension goes, or nothing would ever remove it.
    if (auto previous = Cache::LoadFileMeta(metaPath, Cache::CacheTargetDirectory);
        previous && !previous->fileExtension.empty() && previous->fileExtension != extension) {
        // The error code is not looked at: a failed removal doesn't stop the new file from being
        // cached.
        std::error_code ec;
        fs::remove(Utility::FileUtility::GetGlobalPathToFile(relativeSavePath_ + previous->fileExtension,
                                                             Cache::CacheTargetDirectory),
                   ec);
    }
    try {
        Cache::CreateFileMeta(relativeSavePath_, version_, mimeType, extension);
    } catch (const std::exception&) {
        Log::ErrorFormat("Could not create meta file for asset '{0}' in version '{1}'. The file might be corrupted.",
                         relativeSavePath_, version_);
        Finish(false);
        return;
    }
    // The download was saved under the bare name. With "v2/crate" and the extension ".png" it is
    // renamed to "v2/crate.png"; an empty extension leaves it where it is.
    if (!extension.empty()) {
        const std::string from = Utility::FileUtility::GetGlobalPathToFile(relativeSavePath_, Cache::CacheTargetDirectory);
        const std::string moved = relativeSavePath_ + extension;
        std::error_code ec;
        fs::rename(from, Utility::FileUtility::GetGlobalPathToFile(moved, Cache::CacheTargetDirectory), ec);
        if (ec) {
            Log::ErrorFormat("Could not create meta file for asset '{0}' in version '{1}'. The file might be corrupted.",
                             relativeSavePath_, version_);
            Cache::DeleteFile(relativeSavePath_, true);
            Finish(false);
            return;
        }
        // Changed only after the metadata and rename steps, which need the base name, and before
        // Finish, so the success callback sees the final DestinationPath.
        relativeSavePath_ = moved;
    }
    Finish(true);
}

void AssetFileDownloadRequest::OnFailed() {
    // The downloader never wrote to the destination: a copy cached earlier stays usable, and
    // only directories made for this attempt go.
    Cache::RemoveEmptyParentDirectories(relativeSavePath_);
    Finish(false);
}

void AssetFileDownloadRequest::Finish(bool success) {
    // The downloader's subscriptions hold this request: let go of them now that it has ended.
    fileDownloadRequest_->Succeded.Clear();
    fileDownloadRequest_->Failed.Clear();
    fileDownloadRequest_->DownloadProgressChangedTo.Clear();
    // The final state is stored before the callbacks run, as they receive this request and may
    // read its status.
    Finalize(success, AnalyzeFileDownloaderStatusCode(fileDownloadRequest_->StatusCode()));
    if (success && statusCode_ != AssetsRequestStatusCode::Success) statusCode_ = AssetsRequestStatusCode::Success;
    // Keeps status and outcome in agreement: if the server's answer maps to Success but writing
    // the metadata failed, the request ends as ResourceSaveFailed.
    if (!success && statusCode_ == AssetsRequestStatusCode::Success) statusCode_ = AssetsRequestStatusCode::ResourceSaveFailed;
    if (engine::Trace::enabled())
        engine::Trace::Write("assetDownload", {{"url", fileUrl_},
                                               {"state", success ? "succeeded" : "failed"},
                                               {"status", static_cast<int>(statusCode_)}});
    auto self = shared_from_this();
    if (success) {
        if (auto succeeded = std::move(successCallback_)) succeeded(self);
    } else {
        if (auto failed = std::move(failureCallback_)) failed(self);
    }
    // Also drops the callback that was not called, so objects it captured are not kept alive by
    // this request.
    successCallback_ = {};
    failureCallback_ = {};
}

// Calls no callback. Once it has run, StartDownload refuses to start.
void AssetFileDownloadRequest::Finalize(bool success, AssetsRequestStatusCode status) {
    isDone_ = true;
    isSuccessful_ = success;
    statusCode_ = status;
}

}  // namespace Lumenor::Assets
