/*
 * Moves an asset request to its end state and tells listeners. Finish and CancelDownload each
 * store result, progress and state before calling OnFinished, so handlers see final values; the
 * derived classes turn these hooks into typed events. Requests must be owned by a shared_ptr,
 * since the events pass one on.
 */
#include "sdk/assets/AssetRequest.h"

#include "sdk/logging/Log.h"

namespace Lumenor::Assets {

void AssetRequest::SetProgress(float value) {
    progress_ = value;
    OnProgressUpdated();
}

void AssetRequest::Finish(bool success) {
    if (success) {
        isSuccessful_ = true;
        Log::Info("Asset request has been completed.");
    } else {
        isSuccessful_ = false;
        // Without an error text, any status set earlier is replaced by UnknownError; with one, the
        // caller's status stays.
        if (error_.empty()) {
            statusCode_ = static_cast<std::int32_t>(AssetsRequestStatusCode::UnknownError);
            error_ = "Unknown texture request error.";
            Log::Error("Asset request finished with an unknown error.");
        } else {
            Log::ErrorFormat("Asset request finished with an error: \"{0}\".", error_);
        }
    }
    // Written directly, so reaching 1 here raises no ProgressUpdated.
    progress_ = 1;
    isDone_ = true;
    state_ = AssetRequestState::Idle;
    OnFinished();
}

void AssetRequest::CancelDownload() {
    if (state_ != AssetRequestState::Downloading) {
        Log::Warning("Cannot cancel request which is currently not downloading file.");
        return;
    }
    // Bypasses Finish in order to set its own status and text.
    if (FileDownloadRequest) FileDownloadRequest->CancelDownload();
    isSuccessful_ = false;
    statusCode_ = static_cast<std::int32_t>(AssetsRequestStatusCode::ClientClosedRequest);
    error_ = GetMessage(AssetsRequestStatusCode::ClientClosedRequest);
    progress_ = 1;
    isDone_ = true;
    state_ = AssetRequestState::Idle;
    OnFinished();
}

void TextureRequest::OnProgressUpdated() {
    // The cast is valid because this override runs only on a TextureRequest.
    ProgressUpdated.Invoke(std::static_pointer_cast<TextureRequest>(shared_from_this()));
}
void TextureRequest::OnFinished() {
    Finished.Invoke(std::static_pointer_cast<TextureRequest>(shared_from_this()));
}
void BundleRequest::OnProgressUpdated() {
    ProgressUpdated.Invoke(std::static_pointer_cast<BundleRequest>(shared_from_this()));
}
void BundleRequest::OnFinished() {
    Finished.Invoke(std::static_pointer_cast<BundleRequest>(shared_from_this()));
}

}  // namespace Lumenor::Assets
