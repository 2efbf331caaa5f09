#pragma once
// The outcome codes of a file download and their texts.

#include <cstdint>
#include <string>

namespace Lumenor::Web {

enum class FileDownloaderStatusCode : std::int32_t {
    Success = 0,
    UnknownError = 1,
    Timeout = 2,
    FileSaveFailed = 100,
    NoSpaceOnDisk = 101,
    FileAlreadyExist = 102,
    BadWebRequest = 400,
    WebRequestCanceled = 401,
    ServerError = 500,
};

// The text of a code; empty for a value that is none of the above.
std::string GetMessage(FileDownloaderStatusCode code);
// 200..299: Success; 500..599: ServerError; anything else (no answer at all included):
// BadWebRequest.
FileDownloaderStatusCode AnalyzeHttpStatusCode(long httpStatusCode);

}  // namespace Lumenor::Web
