#pragma once
// One load of a texture or bundle for a caller: Idle → Downloading (the file is fetched into
// the cache) → Loading (read into memory) → done (Idle again, IsDone set), with a status from
// AssetsRequestStatusCode and an error text on failure. Texture and bundle requests raise
// ProgressUpdated on every progress change and Finished once at the end. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "sdk/assets/AssetFileDownloadRequest.h"
#include "sdk/assets/AssetsRequestStatusCode.h"

namespace engine {
class AssetBundle;
class Texture2D;
}  // namespace engine

namespace Lumenor::Assets {

enum class AssetRequestState : std::int32_t { Idle = 0, Downloading = 1, Loading = 2 };

class IAssetRequest {
public:
    virtual ~IAssetRequest() = default;
    virtual AssetRequestState State() const = 0;
    virtual bool IsDone() const = 0;
    virtual bool IsSuccessful() const = 0;
    virtual const std::string& Error() const = 0;
    virtual void SetError(std::string error) = 0;
    virtual std::int32_t StatusCode() const = 0;
    virtual void SetStatusCode(std::int32_t code) = 0;
    virtual float Progress() const = 0;
    virtual void CancelDownload() = 0;
};

class AssetRequest : public IAssetRequest, public std::enable_shared_from_this<AssetRequest> {
public:
    ~AssetRequest() override = default;

    AssetRequestState State() const override { return state_; }
    void SetState(AssetRequestState state) { state_ = state; }
    bool IsDone() const override { return isDone_; }
    bool IsSuccessful() const override { return isSuccessful_; }
    const std::string& Error() const override { return error_; }
    void SetError(std::string error) override { error_ = std::move(error); }
    std::int32_t StatusCode() const override { return statusCode_; }
    void SetStatusCode(std::int32_t code) override { statusCode_ = code; }
    void SetStatusCode(AssetsRequestStatusCode code) { statusCode_ = static_cast<std::int32_t>(code); }
    float Progress() const override { return progress_; }
    // Stores the value; texture and bundle requests raise ProgressUpdated.
    void SetProgress(float value);
    // Cancels a running download: the request ends at once with status 499. Any other state
    // only logs a warning.
    void CancelDownload() override;

    // The file download this request waits for, if any.
    std::shared_ptr<AssetFileDownloadRequest> FileDownloadRequest;

    // Ends the request (see the class comment); a failure without text becomes status 1.
    void Finish(bool success);

protected:
    virtual void OnProgressUpdated() {}
    virtual void OnFinished() {}

private:
    AssetRequestState state_ = AssetRequestState::Idle;
    bool isDone_ = false;
    bool isSuccessful_ = false;
    std::string error_;
    std::int32_t statusCode_ = 0;
    float progress_ = 0;
};

class TextureRequest : public AssetRequest {
public:
    std::shared_ptr<engine::Texture2D> LoadedTexture;
    engine::Event<const std::shared_ptr<TextureRequest>&> ProgressUpdated;
    engine::Event<const std::shared_ptr<TextureRequest>&> Finished;

protected:
    void OnProgressUpdated() override;
    void OnFinished() override;
};

class BundleRequest : public AssetRequest {
public:
    std::shared_ptr<engine::AssetBundle> Bundle;
    engine::Event<const std::shared_ptr<BundleRequest>&> ProgressUpdated;
    engine::Event<const std::shared_ptr<BundleRequest>&> Finished;

protected:
    void OnProgressUpdated() override;
    void OnFinished() override;
};

}  // namespace Lumenor::Assets
