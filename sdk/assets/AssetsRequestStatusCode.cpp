/*
 * Turns assets status codes into readable texts and translates the file downloader's status codes
 * into assets ones. Both mappings are plain switches without a default label, and each has a
 * return after the switch that catches values no case has answered.
 */
#include "sdk/assets/AssetsRequestStatusCode.h"

namespace Lumenor::Assets {

std::string GetMessage(AssetsRequestStatusCode code) {
    switch (code) {
        case AssetsRequestStatusCode::Success: return "Loading the resource has loaded successfully.";
        case AssetsRequestStatusCode::UnknownError: return "Unknown assets request error.";
        case AssetsRequestStatusCode::ResourceSaveFailed: return "Unknown error while saving the resource on disk.";
        case AssetsRequestStatusCode::NoSpaceOnDisk: return "Not enough space on disk to save the resource.";
        case AssetsRequestStatusCode::ResourceLoadFailed: return "Unknown error while loading the resource to memory.";
        case AssetsRequestStatusCode::BadWebRequest:
            return "Invalid web request. Check settings of the resource variant in the config.";
        case AssetsRequestStatusCode::WebRequestCanceled: return "Web request has been cancelled.";
        case AssetsRequestStatusCode::AlreadyDownloading:
            return "Already downloading the assets resource by another request.";
        case AssetsRequestStatusCode::ClientClosedRequest: return "Client closed the request.";
        case AssetsRequestStatusCode::ServerError: return "Unknown server error.";
    }
    // Reached when the value matches no enumerator, for example an integer cast to the enum.
    return {};
}

AssetsRequestStatusCode AnalyzeFileDownloaderStatusCode(Web::FileDownloaderStatusCode code) {
    using D = Web::FileDownloaderStatusCode;
    switch (code) {
        case D::Success: return AssetsRequestStatusCode::Success;
        case D::UnknownError: return AssetsRequestStatusCode::UnknownError;
        case D::FileSaveFailed: return AssetsRequestStatusCode::ResourceSaveFailed;
        case D::NoSpaceOnDisk: return AssetsRequestStatusCode::NoSpaceOnDisk;
        // The assets codes have no separate value for a file that already exists, so it shares 100
        // with FileSaveFailed and callers cannot tell the two apart by code.
        case D::FileAlreadyExist: return AssetsRequestStatusCode::ResourceSaveFailed;
        case D::BadWebRequest: return AssetsRequestStatusCode::BadWebRequest;
        case D::WebRequestCanceled: return AssetsRequestStatusCode::WebRequestCanceled;
        case D::ServerError: return AssetsRequestStatusCode::ServerError;
        // Leaves the switch for the shared return below, so a time-out ends up with the same code
        // as a value not listed here.
        case D::Timeout: break;
    }
    return AssetsRequestStatusCode::UnknownError;
}

}  // namespace Lumenor::Assets
