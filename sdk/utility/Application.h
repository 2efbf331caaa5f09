#pragma once
// Copies of the program's standard directories and batch-mode flag, so that SDK code on any
// thread can read them without calling the engine:
//   DataPath            the program's read-only data (the content folder)
//   PersistentDataPath  per-user files that survive restarts (the runtime's data directory, or
//                       a temporary directory of this process when the runtime has none)
//   TemporaryCachePath  files that may be thrown away ("cache" below the persistent directory)
//   StreamingAssetsPath files shipped with the program, read as plain files (the content folder)
// The content folder is the game's own (engine::Content::Directory: the --content flag, else
// $CRASHCAR_CONTENT_DIR, else the checkout's content folder, else one beside the executable).
//
// CacheRuntimeValues runs once at SDK start on the main thread; a getter read before that
// takes the copies itself. A fresh runtime starts from new copies.

#include <string>

#include "engine/core/ClassState.h"

namespace Lumenor::Engine {

class Application {
public:
    static constexpr bool ApplicationIsPlaying = true;
    static constexpr bool IsDevelopmentBuild = false;
    // The game's version as the stores know it (major.minor.build).
    static constexpr const char* Version = "1.0.0";

    static void CacheRuntimeValues();

    static bool IsBatchMode();
    static void SetIsBatchMode(bool value);
    static std::string DataPath();
    static void SetDataPath(std::string value);
    static std::string PersistentDataPath();
    static void SetPersistentDataPath(std::string value);
    static std::string TemporaryCachePath();
    static void SetTemporaryCachePath(std::string value);
    static std::string StreamingAssetsPath();
    static void SetStreamingAssetsPath(std::string value);

    // The content folder as described above.
    static std::string FindContentDirectory();

private:
    static engine::ClassState resetStatics;
};

}  // namespace Lumenor::Engine
