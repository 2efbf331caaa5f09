#pragma once
// The assets service's on-disk cache: each cached file has a metadata file beside it (its
// path without extension + ".meta", a JSON object with the version the file was downloaded
// for, the content type the server announced and the extension the file was given). A file
// counts as cached only when both exist and the metadata reads back; a missing, corrupt or
// foreign metadata file means "not cached", never a crash.
//
// Every operation runs on the main thread. Paths are relative to the persistent data
// directory unless a TargetDirectory is given.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/utility/FileUtility.h"

namespace Lumenor::Assets {

struct AssetMetadata {
    std::uint32_t fileVersion = 0;
    std::string mimeType;
    std::string fileExtension;

    std::string ToJson() const;
    // Nothing when `text` is not such an object (a version that is not an unsigned 32-bit
    // number, an extension that is not one of ours, nesting too deep, ...).
    static std::optional<AssetMetadata> FromJson(std::string_view text);
};

// The extension for a content type (".png" for "image/png", ...; parameters such as
// "; charset=utf-8" and letter case do not matter); empty for any other type.
std::string ExtensionForContentType(std::string_view contentType);

class FileNotFoundError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};
class InvalidOperationError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Cache {
public:
    using TargetDirectory = Utility::TargetDirectory;
    static constexpr TargetDirectory CacheTargetDirectory = TargetDirectory::PersistentDataPath;
    static constexpr std::string_view ResourcesRelativePath = "AssetBundles";
    static constexpr std::string_view TemporaryFilesRelativePath = "Temp";
    static constexpr std::string_view MetaExtension = ".meta";
    // Transfers still running, or cut off by a killed process, end in this.
    static constexpr std::string_view PartialExtension = ".part";

    static bool ContainsFile(std::string_view relativePath, TargetDirectory targetDirectory = CacheTargetDirectory);
    static bool IsCachedVersionUpToDate(std::string_view relativePath, std::uint32_t requiredVersion);
    // Throws FileNotFoundError when the file is not cached.
    static std::uint32_t GetFileVersion(std::string_view relativePath,
                                        TargetDirectory targetDirectory = CacheTargetDirectory);
    static std::optional<AssetMetadata> LoadFileMeta(std::string_view fileMetaPath, TargetDirectory targetDirectory);
    static void SaveFileMeta(const AssetMetadata& assetMetadata, std::string_view fileMetaPath,
                             TargetDirectory targetDirectory);
    // Throws InvalidOperationError when the file does not exist.
    static void CreateFileMeta(std::string_view relativePath, std::uint32_t version, std::string_view mimeType,
                               std::string_view fileExtension);
    static void DeleteFile(std::string_view relativePath, bool deleteEmptyParentDirectories);
    static void RemoveEmptyParentDirectories(std::string_view relativePath,
                                             TargetDirectory targetDirectory = CacheTargetDirectory);
    static void MoveFile(std::string_view oldRelativePath, std::string_view newRelativePath,
                         TargetDirectory targetDirectory = CacheTargetDirectory);
    // The cached files below the directory, each as its metadata's path without ".meta" plus
    // the recorded extension; metadata files that are empty or unreadable are skipped.
    static std::vector<std::string> GetFilesInDirectory(std::string_view relativePathToSearch);
    // Partial downloads below the directory (relative paths).
    static std::vector<std::string> GetPartialFilesInDirectory(std::string_view relativePathToSearch);
    static std::chrono::system_clock::time_point GetLastAccessTimeToFile(
        std::string_view relativePath, TargetDirectory targetDirectory = CacheTargetDirectory);
    // Records a use of the file now (by the cache's clock), whatever the file system does
    // with access times.
    static void TouchFile(std::string_view relativePath, TargetDirectory targetDirectory = CacheTargetDirectory);
    // The cached temporary file of an address, or nothing; `isUpToDate` when its version is at
    // least `version`. A hit counts as a use of the file.
    static std::optional<std::string> GetCachedFilePathForUrl(std::string_view remoteUrl, std::uint32_t version,
                                                              bool& isUpToDate);

    // The cache's idea of now (the system clock unless a test sets another).
    static std::chrono::system_clock::time_point Now();
    static void SetClock(std::function<std::chrono::system_clock::time_point()> clock);
};

}  // namespace Lumenor::Assets
