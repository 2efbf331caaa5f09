/*
 * Holds copies of the engine's directories and batch-mode flag behind one mutex. Getters and
 * setters go through Cached, which fills the copies on first use; CacheRuntimeValues fills them
 * anew each time, replacing values set by hand. A reset of the class state empties them, and the
 * next access fills them again.
 */
#include "sdk/utility/Application.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/core/Runtime.h"
#include "engine/storage/SettingsSystem.h"
#include "engine/core/Time.h"
#include "engine/data/Content.h"

namespace Lumenor::Engine {
namespace fs = std::filesystem;
namespace {

struct Values {
    bool cached = false;
    bool batchMode = false;
    std::string dataPath, persistentDataPath, temporaryCachePath, streamingAssetsPath;
};

// Guards g_values. CacheLocked and Cached expect the caller to hold it, and since it is not
// recursive, nothing they call may use the public getters or setters.
std::mutex g_mutex;
Values g_values;

// A directory of this process under the system's temporary directory, removed at exit. The
// path is kept where exit handlers can still read it.
const std::string* g_processTemporaryDirectory = nullptr;

std::string ProcessTemporaryDirectory() {
    // The static initializer runs once per process, even with several threads, so a refill after a
    // reset gets the same directory and only one exit handler is registered.
    static const bool created = [] {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        fs::path dir = base / ("crashcar-" + std::to_string(::getpid()));
        fs::create_directories(dir, ec);
        g_processTemporaryDirectory = new std::string(dir.string());
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(*g_processTemporaryDirectory, ignored);
        });
        return true;
    }();
    (void)created;
    return *g_processTemporaryDirectory;
}

void CacheLocked() {
    // Built aside and moved in as a whole, so an exception on the way leaves the old copies in
    // place.
    Values v;
    v.cached = true;
    v.batchMode = engine::Application::isHeadless();
    v.dataPath = v.streamingAssetsPath = Application::FindContentDirectory();
    const std::string dataDir = engine::SettingsSystem::DataDirectory();
    v.persistentDataPath = dataDir.empty() ? ProcessTemporaryDirectory() : dataDir;
    // Derived once from the persistent path: "/data/app" gives "/data/app/cache". A later
    // SetPersistentDataPath does not move it.
    v.temporaryCachePath = (fs::path(v.persistentDataPath) / "cache").string();
    g_values = std::move(v);
}

Values& Cached() {
    if (!g_values.cached) CacheLocked();
    return g_values;
}

}  // namespace

engine::ClassState Application::resetStatics{[] {
    std::lock_guard lock(g_mutex);
    g_values = Values{};
}};

std::string Application::FindContentDirectory() {
    // One answer for the engine and the SDK: where the game reads its scenes, the SDK reads its
    // shipped files.
    return engine::Content::Directory();
}

void Application::CacheRuntimeValues() {
    std::lock_guard lock(g_mutex);
    CacheLocked();
}

// Getters return a copy made under the lock, so no reference to shared data escapes. Setters also
// go through Cached: if they wrote into unfilled values, the next getter's fill would overwrite
// what was set.
#define LUMENOR_APP_PROPERTY(Type, Name, field) \
    Type Application::Name() {                  \
        std::lock_guard lock(g_mutex);          \
        return Cached().field;                  \
    }                                           \
    void Application::Set##Name(Type value) {   \
        std::lock_guard lock(g_mutex);          \
        Cached().field = std::move(value);      \
    }

LUMENOR_APP_PROPERTY(bool, IsBatchMode, batchMode)
LUMENOR_APP_PROPERTY(std::string, DataPath, dataPath)
LUMENOR_APP_PROPERTY(std::string, PersistentDataPath, persistentDataPath)
LUMENOR_APP_PROPERTY(std::string, TemporaryCachePath, temporaryCachePath)
LUMENOR_APP_PROPERTY(std::string, StreamingAssetsPath, streamingAssetsPath)
#undef LUMENOR_APP_PROPERTY

}  // namespace Lumenor::Engine
