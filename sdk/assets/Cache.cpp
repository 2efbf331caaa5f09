/*
 * Keeps each cached file together with a small JSON metadata file that records its version,
 * content type and extension, and answers from that pair whether a copy is present and recent
 * enough. The metadata sits either at the file's full path plus ".meta" or, for temporary files
 * found by address, at the path without its extension plus ".meta". A file has to be in place
 * before CreateFileMeta is called for it. Missing or unusable metadata reads as not cached, though
 * GetFileVersion throws in that case. The mutex guards only the replaceable clock; file operations
 * take no lock, so callers must not work on the same path at once.
 */
#include "sdk/assets/Cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "sdk/assets/AssetsUtility.h"
#include "sdk/logging/Log.h"

namespace Lumenor::Assets {
namespace fs = std::filesystem;
using Utility::FileUtility;

namespace {

// Checked before the file is read and again in FromJson, so an oversized file is never loaded into
// memory.
constexpr std::size_t kMaxMetaSize = 64 * 1024;
constexpr int kMaxMetaDepth = 8;

struct TypeExtension {
    std::string_view type, extension;
};
// Serves both to choose an extension for a download and as the list of extensions accepted from
// metadata. Removing a row makes stored metadata with that extension unreadable, unless another
// row has it too, as with ".jpg". Types must be in lower case, because the lookup lowers its input
// first.
constexpr std::array<TypeExtension, 6> kExtensions{{{"video/mp4", ".mp4"},
                                                    {"text/html", ".html"},
                                                    {"image/png", ".png"},
                                                    {"image/gif", ".gif"},
                                                    {"image/jpg", ".jpg"},
                                                    {"image/jpeg", ".jpg"}}};

// The empty extension is valid: it is what ExtensionForContentType gives for a type outside the
// table.
bool IsKnownExtension(std::string_view extension) {
    return extension.empty() || std::any_of(kExtensions.begin(), kExtensions.end(),
                                            [&](const TypeExtension& e) { return e.extension == extension; });
}

std::mutex g_clockMutex;
// While empty, Now() reads the system clock.
std::function<std::chrono::system_clock::time_point()> g_clock;

std::string Abs(std::string_view relative, Cache::TargetDirectory target) {
    return FileUtility::GetGlobalPathToFile(relative, target);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The metadata beside a file: its path without extension + ".meta".
std::string MetaPathWithoutExtension(std::string_view relativePath) {
    fs::path p{std::string(relativePath)};
    // stem() drops only the last extension: "Temp/a_5.png" gives "Temp/a_5.meta", where Meta()
    // would give "Temp/a_5.png.meta".
    fs::path meta = p.parent_path() / p.stem();
    meta += std::string(Cache::MetaExtension);
    return meta.generic_string();
}

std::string Meta(std::string_view relativePath) {
    return std::string(relativePath) + std::string(Cache::MetaExtension);
}

// Paths below `dir` (relative to the persistent data directory) of regular files whose names
// end in `suffix`.
std::vector<std::string> FilesEndingWith(std::string_view relativeDirectory, std::string_view suffix) {
    std::vector<std::string> out;
    const fs::path root = Abs("", Cache::CacheTargetDirectory);
    const fs::path dir = Abs(relativeDirectory, Cache::CacheTargetDirectory);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    // With the error code, a failing step ends the walk instead of throwing, and the paths found
    // so far are returned.
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec)) continue;  // the cache never follows links out of itself
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        // A file named exactly like the suffix is skipped, since nothing would be left of its name
        // once the suffix is cut off.
        if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
        out.push_back(it->path().lexically_relative(root).generic_string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The keys must match those read in FromJson. The strings must be valid UTF-8, because dump()
// throws on anything else.
std::string AssetMetadata::ToJson() const {
    nlohmann::json j = {{"fileVersion", fileVersion}, {"mimeType", mimeType}, {"fileExtension", fileExtension}};
    return j.dump();
}

// Only fileVersion is required. The two strings may be absent, but a wrong type refuses the whole
// text, and unknown keys are ignored.
std::optional<AssetMetadata> AssetMetadata::FromJson(std::string_view text) {
    if (text.size() > kMaxMetaSize) return std::nullopt;
    int depth = 0;
    bool tooDeep = false;
    // The parser passes the depth of the parent, 0 for the outermost object, so d + 1 is the level
    // being opened: the eighth is accepted and the ninth sets tooDeep. Returning false merely
    // discards the value at hand, so the flag is what refuses the text as a whole.
    nlohmann::json::parser_callback_t limit = [&](int d, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if (event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start)
            depth = std::max(depth, d + 1);
        if (depth > kMaxMetaDepth) tooDeep = true;
        return !tooDeep;
    };
    // The final false turns a syntax error into a discarded value instead of an exception.
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), limit, false);
    if (tooDeep || j.is_discarded() || !j.is_object()) return std::nullopt;
    AssetMetadata m;
    auto version = j.find("fileVersion");
    // Negative numbers and fractions, even 1.0, are not unsigned integers and are refused. The
    // range test keeps the cast below from cutting off high bits.
    if (version == j.end() || !version->is_number_unsigned() || version->get<std::uint64_t>() > UINT32_MAX)
        return std::nullopt;
    m.fileVersion = static_cast<std::uint32_t>(version->get<std::uint64_t>());
    if (auto it = j.find("mimeType"); it != j.end()) {
        if (!it->is_string()) return std::nullopt;
        m.mimeType = it->get<std::string>();
    }
    if (auto it = j.find("fileExtension"); it != j.end()) {
        if (!it->is_string()) return std::nullopt;
        m.fileExtension = it->get<std::string>();
    }
    // The extension is appended to cache paths: only the ones this cache gives are taken.
    if (!IsKnownExtension(m.fileExtension)) return std::nullopt;
    return m;
}

// Parameters, surrounding spaces and case do not matter: "Image/PNG ; q=1" becomes "image/png" and
// gives ".png". An unlisted type gives an empty string.
std::string ExtensionForContentType(std::string_view contentType) {
    std::string_view media = contentType.substr(0, contentType.find(';'));
    while (!media.empty() && std::isspace(static_cast<unsigned char>(media.back()))) media.remove_suffix(1);
    while (!media.empty() && std::isspace(static_cast<unsigned char>(media.front()))) media.remove_prefix(1);
    std::string lower(media);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& e : kExtensions)
        if (e.type == lower) return std::string(e.extension);
    return {};
}

// Looks for the metadata at the full path plus ".meta" only. A temporary file whose metadata lies
// beside its extensionless name is found through GetCachedFilePathForUrl instead.
bool Cache::ContainsFile(std::string_view relativePath, TargetDirectory targetDirectory) {
    return IsFile(Abs(relativePath, targetDirectory)) && IsFile(Abs(Meta(relativePath), targetDirectory));
}

bool Cache::IsCachedVersionUpToDate(std::string_view relativePath, std::uint32_t requiredVersion) {
    if (!ContainsFile(relativePath)) return false;
    auto meta = LoadFileMeta(Meta(relativePath), CacheTargetDirectory);
    if (!meta) return false;
    if (meta->fileVersion > requiredVersion)
        Log::WarningFormat(
            "Cached resource '{0}' version is higher than required. It can cause unexpected error in future updates.",
            relativePath);
    // A newer copy also counts as up to date: with 3 required, version 2 fails, 3 passes, and 5
    // passes with the warning above.
    return meta->fileVersion >= requiredVersion;
}

std::uint32_t Cache::GetFileVersion(std::string_view relativePath, TargetDirectory targetDirectory) {
    std::optional<AssetMetadata> meta;
    if (ContainsFile(relativePath, targetDirectory)) meta = LoadFileMeta(Meta(relativePath), targetDirectory);
    if (!meta) throw FileNotFoundError("File \"" + std::string(relativePath) + "\" could not be found in cache.");
    return meta->fileVersion;
}

// Expects the path of the metadata file itself, ".meta" included. An absent or empty file gives
// nothing silently, while an oversized or malformed one is also logged.
std::optional<AssetMetadata> Cache::LoadFileMeta(std::string_view fileMetaPath, TargetDirectory targetDirectory) {
    const std::string path = Abs(fileMetaPath, targetDirectory);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    if (fs::file_size(path, ec) > kMaxMetaSize || ec) {
        Log::WarningFormat("Ignoring the metadata file '{0}': it is not one of the cache's.", fileMetaPath);
        return std::nullopt;
    }
    auto text = FileUtility::ReadTextFile(fileMetaPath, targetDirectory);
    if (!text || text->empty()) return std::nullopt;
    auto meta = AssetMetadata::FromJson(*text);
    if (!meta) Log::WarningFormat("Ignoring the metadata file '{0}': it is not one of the cache's.", fileMetaPath);
    return meta;
}

void Cache::SaveFileMeta(const AssetMetadata& assetMetadata, std::string_view fileMetaPath,
                         TargetDirectory targetDirectory) {
    FileUtility::WriteTextFile(fileMetaPath, assetMetadata.ToJson(), targetDirectory);
}

// The metadata always goes to relativePath plus ".meta"; fileExtension is only stored in it and
// does not change where it is written.
void Cache::CreateFileMeta(std::string_view relativePath, std::uint32_t version, std::string_view mimeType,
                           std::string_view fileExtension) {
    if (!IsFile(Abs(relativePath, CacheTargetDirectory)))
        throw InvalidOperationError("Meta file cannot be created for non existing file: \"" +
                                    std::string(relativePath) + "\".");
    AssetMetadata meta{version, std::string(mimeType), std::string(fileExtension)};
    SaveFileMeta(meta, Meta(relativePath), CacheTargetDirectory);
}

void Cache::DeleteFile(std::string_view relativePath, bool deleteEmptyParentDirectories) {
    std::error_code ec;
    const std::string meta = Abs(Meta(relativePath), CacheTargetDirectory);
    const std::string metaWithoutExtension = Abs(MetaPathWithoutExtension(relativePath), CacheTargetDirectory);
    // Metadata goes before the file, so an interruption leaves a file that counts as not cached.
    // The second form covers temporary files: for "Temp/a_5.png" it removes "Temp/a_5.meta".
    // Failures are ignored, and a missing file is no error.
    if (IsFile(meta))
        fs::remove(meta, ec);
    else if (IsFile(metaWithoutExtension))
        fs::remove(metaWithoutExtension, ec);
    const std::string file = Abs(relativePath, CacheTargetDirectory);
    if (IsFile(file)) fs::remove(file, ec);
    if (deleteEmptyParentDirectories) RemoveEmptyParentDirectories(relativePath);
}

// Climbs from the file's directory to the first component: for "Temp/x/a.png" it tries "Temp/x"
// and then "Temp", and stops before the root directory itself. The path must be relative, because
// the loop ends on an empty parent, which an absolute path never reaches.
void Cache::RemoveEmptyParentDirectories(std::string_view relativePath, TargetDirectory targetDirectory) {
    fs::path p = fs::path(std::string(relativePath)).parent_path();
    for (; !p.empty(); p = p.parent_path()) {
        const std::string dir = Abs(p.generic_string(), targetDirectory);
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        // is_empty gives false on an error as well, so an unreadable directory also stops the
        // climb.
        if (!fs::is_empty(dir, ec)) break;
        // This removal is not recursive: a directory that has gained a file since the check stays,
        // and the error ends the loop.
        fs::remove(dir, ec);
        if (ec) break;  // no access, or it vanished
    }
}

void Cache::MoveFile(std::string_view oldRelativePath, std::string_view newRelativePath,
                     TargetDirectory targetDirectory) {
    const std::string oldFile = Abs(oldRelativePath, targetDirectory);
    const std::string oldMeta = Abs(Meta(oldRelativePath), targetDirectory);
    // A file without its metadata is not a cached file, so nothing is moved and nothing is logged.
    if (!IsFile(oldFile) || !IsFile(oldMeta)) return;
    const std::string newFile = Abs(newRelativePath, targetDirectory);
    std::error_code ec;
    // The error is not tested here; if the directory could not be made, the rename below fails and
    // reports it.
    fs::create_directories(fs::path(newFile).parent_path(), ec);
    // The file first: an interruption leaves a file without metadata, which counts as not cached.
    fs::rename(oldFile, newFile, ec);
    if (ec) {
        Log::ErrorFormat("Could not move the cached file '{0}' to '{1}': {2}", oldRelativePath, newRelativePath,
                         ec.message());
        return;
    }
    fs::rename(oldMeta, Abs(Meta(newRelativePath), targetDirectory), ec);
    if (ec)
        Log::ErrorFormat("Could not move the metadata of '{0}' to '{1}': {2}", oldRelativePath, newRelativePath,
                         ec.message());
}

// Works from the metadata to the files: "Temp/a_5.meta" holding ".png" yields "Temp/a_5.png".
// Files without readable metadata are left out, and a listed file is not checked for existence.
std::vector<std::string> Cache::GetFilesInDirectory(std::string_view relativePathToSearch) {
    std::vector<std::string> out;
    for (const std::string& metaPath : FilesEndingWith(relativePathToSearch, MetaExtension)) {
        auto meta = LoadFileMeta(metaPath, CacheTargetDirectory);
        if (!meta) continue;
        out.push_back(metaPath.substr(0, metaPath.size() - MetaExtension.size()) + meta->fileExtension);
    }
    return out;
}

// Matches by name alone, so files that have no metadata yet are found too.
std::vector<std::string> Cache::GetPartialFilesInDirectory(std::string_view relativePathToSearch) {
    return FilesEndingWith(relativePathToSearch, PartialExtension);
}

std::chrono::system_clock::time_point Cache::GetLastAccessTimeToFile(std::string_view relativePath,
                                                                     TargetDirectory targetDirectory) {
    struct stat st {};
    // A file that cannot be examined reports the clock's epoch, so it looks older than any real
    // file.
    if (::stat(Abs(relativePath, targetDirectory).c_str(), &st) != 0) return {};
    auto since = std::chrono::seconds(st.st_atim.tv_sec) + std::chrono::nanoseconds(st.st_atim.tv_nsec);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

// Sets the access time explicitly, because many systems are mounted so that reading does not
// reliably update it. GetLastAccessTimeToFile reads this value back.
void Cache::TouchFile(std::string_view relativePath, TargetDirectory targetDirectory) {
    auto now = Now().time_since_epoch();
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(now);
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(secs.count());
    // tv_nsec takes only the part below one second: 12.5 s is stored as 12 and 500000000.
    times[0].tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - secs).count());
    times[1].tv_sec = 0;
    // Leaves the modification time as it is; tv_sec is then ignored.
    times[1].tv_nsec = UTIME_OMIT;
    ::utimensat(AT_FDCWD, Abs(relativePath, targetDirectory).c_str(), times, 0);
}

// An outdated copy is still returned, with isUpToDate false, so the caller must look at both
// results.
std::optional<std::string> Cache::GetCachedFilePathForUrl(std::string_view remoteUrl, std::uint32_t version,
                                                          bool& isUpToDate) {
    isUpToDate = false;
    std::optional<AssetMetadata> meta;
    std::string path = AssetsUtility::GetTemporaryCachePathForUrl(remoteUrl, &meta);
    // The name is checked again because the extension has been added since: a component of 252
    // characters passes alone, but with ".png" it reaches 256, over the limit of 255.
    if (!meta || !AssetsUtility::IsSafeCacheName(path) || !IsFile(Abs(path, CacheTargetDirectory))) return std::nullopt;
    isUpToDate = meta->fileVersion >= version;
    if (meta->fileVersion > version)
        Log::WarningFormat(
            "Cached resource for URL '{0}' version is higher than required. It can cause unexpected error in "
            "future updates.",
            remoteUrl);
    // Every hit renews the access time, even for an outdated copy, so a file still in use does not
    // look abandoned.
    TouchFile(path);
    return path;
}

// The replacement clock runs while the lock is held, so it must not call Now() or SetClock()
// itself, or it would deadlock.
std::chrono::system_clock::time_point Cache::Now() {
    std::lock_guard lock(g_clockMutex);
    return g_clock ? g_clock() : std::chrono::system_clock::now();
}

// Passing an empty function brings back the system clock.
void Cache::SetClock(std::function<std::chrono::system_clock::time_point()> clock) {
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
}

}  // namespace Lumenor::Assets
