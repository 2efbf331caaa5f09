/*
 * Locates the content directory, turns relative names into checked paths below it, and tests for
 * and reads files there, falling back to the mounted roots. Exists and ReadText go through Path
 * first, so a refused name reaches neither the disk nor a root. The override and the discovered
 * directory are shared state under one mutex. Discovery runs at the first request made while no
 * override is set, and its result is kept from then on.
 */
#include "engine/data/Content.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "engine/core/Debug.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
// Process-wide configuration, like the data directory: it is not reset with a runtime.
std::mutex g_mutex;
std::string g_override;
std::string g_discovered;
bool g_didDiscover = false;

// Returns the first candidate that applies. The environment variable and the final fallback under
// the working directory are returned without a check that they exist, so a wrong setting shows up
// later as missing files.
std::string Discover() {
    if (const char* env = std::getenv("CRASHCAR_CONTENT_DIR"); env && *env) return env;
    std::error_code ec;
#ifdef CRASHCAR_CHECKOUT_CONTENT
    // The build tree may live anywhere (an out-of-source build), so it is no guide to the
    // checkout; the build says where the checkout is.
    if (fs::is_directory(CRASHCAR_CHECKOUT_CONTENT, ec)) return CRASHCAR_CHECKOUT_CONTENT;
#endif
    // A copy of the game moved away from its checkout carries its content along.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For /opt/game/bin/app this tries /opt/game/bin/content, /opt/game/content, /opt/content
        // and /content. The parent of the root is the root itself, so without the break the loop
        // would not end.
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            fs::path candidate = dir / "content";
            if (fs::is_directory(candidate, ec)) return candidate.string();
            if (dir == dir.root_path()) break;
        }
    }
    return (fs::current_path(ec) / "content").string();
}
}  // namespace

std::string Content::Directory() {
    std::lock_guard lock(g_mutex);
    if (!g_override.empty()) return g_override;
    if (!g_didDiscover) {
        g_discovered = Discover();
        g_didDiscover = true;
    }
    return g_discovered;
}

void Content::SetDirectory(std::string directory) {
    std::lock_guard lock(g_mutex);
    g_override = std::move(directory);
}

std::string Content::Path(std::string_view relative, std::string* error) {
    auto refuse = [&](const std::string& why) {
        std::string message = "content path '" + std::string(relative) + "' refused: " + why;
        if (error)
            *error = message;
        else
            Debug::LogError(message);
        return std::string();
    };
    if (relative.empty()) return refuse("the name is empty");
    // File system calls take C strings and would stop at the NUL, opening another name than the
    // one checked here.
    if (relative.find('\0') != std::string_view::npos) return refuse("the name holds a NUL character");
    fs::path rel{std::string(relative)};
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
        return refuse("absolute paths are not allowed, names are relative to the content directory");
    // Compares whole components: "a..b" passes, while "a/../b" is refused although it would stay
    // inside.
    for (const auto& part : rel)
        if (part == "..") return refuse("'..' would leave the content directory");
    return (fs::path(Directory()) / rel).lexically_normal().string();
}

std::string Content::DisplayName(std::string_view relative) {
    return "content/" + std::string(relative);
}

bool Content::Exists(std::string_view relative) {
    std::string error;
    std::string path = Path(relative, &error);
    std::error_code ec;
    if (path.empty()) return false;
    return fs::is_regular_file(path, ec) || FindMounted(relative) != nullptr;
}

bool Content::ReadText(std::string_view relative, std::string& text, std::string& error) {
    std::string path = Path(relative, &error);
    if (path.empty()) return false;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        if (auto root = FindMounted(relative)) return root->Read(relative, text, error);
        return error = "no such file", false;
    }
    auto size = fs::file_size(path, ec);
    if (ec) return error = "cannot read the file: " + ec.message(), false;
    if (size > kMaxFileSize)
        return error = "the file is larger than " + std::to_string(kMaxFileSize >> 20) + " MB", false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot open the file", false;
    // Sized from file_size, so a file that shrinks meanwhile gives a short count and fails below.
    // On that failure `text` has already been overwritten.
    text.assign(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) return error = "cannot read the file", false;
    return true;
}

}  // namespace engine
