#pragma once
// The outcome codes of an assets request (a download into the cache, a load) and their texts.

#include <cstdint>
#include <string>

#include "sdk/assets/FileDownloaderStatusCode.h"

namespace Lumenor::Assets {

enum class AssetsRequestStatusCode : std::int32_t {
    Success = 0,
    UnknownError = 1,
    ResourceSaveFailed = 100,
    NoSpaceOnDisk = 101,
    ResourceLoadFailed = 200,
    BadWebRequest = 400,
    WebRequestCanceled = 401,
    AlreadyDownloading = 402,
    ClientClosedRequest = 499,
    ServerError = 500,
};

// The text of a code; empty for any other value.
std::string GetMessage(AssetsRequestStatusCode code);
// A downloader's status as an assets status (a downloader time-out is an unknown error).
AssetsRequestStatusCode AnalyzeFileDownloaderStatusCode(Web::FileDownloaderStatusCode code);

}  // namespace Lumenor::Assets
