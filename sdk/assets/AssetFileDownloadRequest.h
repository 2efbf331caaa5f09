#pragma once
// One download into the assets cache. On success the file gets its metadata (version, the
// server's content type and, for temporary resources, the extension the content type asks
// for, which the file then takes); on failure nothing of the attempt stays behind and a
// previously cached copy is left as it was. Events arrive on the main thread.
//
// A destination that is not a safe cache name fails at once (status 400, one log line).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sdk/assets/AssetsRequestStatusCode.h"
#include "sdk/assets/FileDownloadRequest.h"

namespace Lumenor::Assets {

class IAssetFileDownloadRequest {
public:
    virtual ~IAssetFileDownloadRequest() = default;
    virtual bool IsDone() const = 0;
    virtual bool IsSuccessful() const = 0;
    virtual AssetsRequestStatusCode StatusCode() const = 0;
    virtual void SetStatusCode(AssetsRequestStatusCode code) = 0;
    virtual std::string Error() const = 0;
    virtual std::string DestinationPath() const = 0;
    virtual const std::string& FileUrl() const = 0;
    using ProgressCallback = std::function<void(float)>;
    using Callback = std::function<void(const std::shared_ptr<IAssetFileDownloadRequest>&)>;
    virtual void StartDownload(ProgressCallback downloadProgressChangedTo, Callback downloadSucceeded,
                               Callback downloadFailed) = 0;
    virtual void StartDownload() = 0;
    virtual void CancelDownload() = 0;
};

class AssetFileDownloadRequest : public IAssetFileDownloadRequest,
                                 public std::enable_shared_from_this<AssetFileDownloadRequest> {
public:
    // `relativeSavePath` is a cache path (relative to the persistent data directory).
    // `addExtension`: whether the file takes the extension of its content type.
    AssetFileDownloadRequest(std::string url, std::string relativeSavePath, std::uint32_t version,
                             std::int32_t timeout, bool addExtension = true);

    bool IsDone() const override { return isDone_; }
    bool IsSuccessful() const override { return isSuccessful_; }
    AssetsRequestStatusCode StatusCode() const override { return statusCode_; }
    void SetStatusCode(AssetsRequestStatusCode code) override { statusCode_ = code; }
    std::string Error() const override;
    std::string DestinationPath() const override;
    const std::string& FileUrl() const override { return fileUrl_; }
    void StartDownload(ProgressCallback downloadProgressChangedTo, Callback downloadSucceeded,
                       Callback downloadFailed) override;
    void StartDownload() override { StartDownload({}, {}, {}); }
    void CancelDownload() override;

    const std::string& relativeSavePath() const { return relativeSavePath_; }
    std::uint32_t version() const { return version_; }
    const std::shared_ptr<Web::FileDownloadRequest>& fileDownloadRequest() const { return fileDownloadRequest_; }

    // Marks the request done without a download (a copy is already cached, or another
    // download of it runs).
    void Finalize(bool success, AssetsRequestStatusCode status);

private:
    void OnSucceeded();
    void OnFailed();
    void Finish(bool success);
    void Refuse(const std::string& why);

    std::shared_ptr<Web::FileDownloadRequest> fileDownloadRequest_;
    std::string fileUrl_;
    std::string relativeSavePath_;
    std::uint32_t version_;
    bool addExtension_;
    bool isDone_ = false;
    bool isSuccessful_ = false;
    AssetsRequestStatusCode statusCode_ = AssetsRequestStatusCode::Success;
    bool downloadStarted_ = false;
    std::string refusal_;
    Callback successCallback_;
    Callback failureCallback_;
    // Trace: the last tenth of progress written.
    int tracedTenth_ = -1;
};

}  // namespace Lumenor::Assets
