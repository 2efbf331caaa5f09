#pragma once
// Points the program's content folder at the repository's, before anything reads it.

#include <cstdlib>

namespace sdktest {
inline const bool contentDirectorySet = [] {
    ::setenv("CRASHCAR_CONTENT_DIR", CRASHCAR_SOURCE_DIR "/content", 0);
    return true;
}();
}  // namespace sdktest
