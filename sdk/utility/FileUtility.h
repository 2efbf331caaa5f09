#pragma once
// Every file the SDK touches is named by a path relative to one of the program's standard
// directories (TargetDirectory). FileUtility maps it to an absolute path, reads and writes it,
// creates missing parent directories, and refuses to change the shipped files (the streaming
// assets). Safe to call from any thread.
//
// Writes replace a file through a temporary file in the same directory, so a reader or a
// killed process never sees half a file.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Lumenor::Utility {

enum class TargetDirectory : std::int32_t {
    Global = 0,              // the path is already absolute
    DataPath = 1,            // Application::DataPath
    PersistentDataPath = 2,  // Application::PersistentDataPath
    Cache = 3,               // Application::TemporaryCachePath
    StreamingAssets = 4,     // the shipped files (read only)
};

class FileUtility {
public:
    static constexpr std::string_view FileProtocol = "file://";
    static constexpr std::string_view DirectorySeparatorString = "/";

    // Throws std::out_of_range for a value outside TargetDirectory, and std::invalid_argument
    // for a path holding a NUL byte (so every operation below refuses such a path that way).
    static std::string GetGlobalPathToFile(std::string_view relativeFilePath,
                                           TargetDirectory targetDirectory);
    // A path inside an installed package file ("/x/split_config.apk!/assets/a") with the package
    // file's name replaced by "base" (the base package of a split installation).
    static std::string GetFilePathInBaseApk(std::string_view streamingAssetsFilePath);

    static bool FileExists(std::string_view relativePath, TargetDirectory targetDirectory);
    static bool DirectoryExists(std::string_view relativeDirectory, TargetDirectory targetDirectory);

    // Nothing when the file does not exist (or cannot be read).
    static std::optional<std::vector<std::uint8_t>> ReadBinaryFile(std::string_view relativePath,
                                                                   TargetDirectory targetDirectory);
    // The whole file as UTF-8 text; from the streaming assets every line ending becomes "\n"
    // and the text ends with one.
    static std::optional<std::string> ReadTextFile(std::string_view relativePath,
                                                   TargetDirectory targetDirectory);

    // Replace the file. A denied access is logged; other failures throw std::filesystem_error.
    static void WriteBinaryFile(std::string_view relativePath, std::span<const std::uint8_t> data,
                                TargetDirectory targetDirectory);
    static void WriteTextFile(std::string_view relativePath, std::string_view data,
                              TargetDirectory targetDirectory);
    // The same on a background thread; `callback` runs there once the file is written. A
    // refused or failed write is logged and does not call back.
    static void WriteBinaryFileAsync(std::string_view relativePath, std::vector<std::uint8_t> data,
                                     TargetDirectory targetDirectory, std::function<void()> callback = {});
    static void WriteTextFileAsync(std::string_view relativePath, std::string data,
                                   TargetDirectory targetDirectory, std::function<void()> callback = {});

    static void DeleteFile(std::string_view relativePath, TargetDirectory targetDirectory);
    // Moves when the old file exists and nothing is at the new path.
    static void MoveFile(std::string_view oldRelativePath, std::string_view newRelativePath,
                         TargetDirectory targetDirectory);
    static void CreateDirectory(std::string_view relativePath, TargetDirectory targetDirectory);
    static void DeleteDirectory(std::string_view relativePath, TargetDirectory targetDirectory);

    // The paths joined with "/" (none added after a path that already ends with one).
    static std::string CombinePath(std::span<const std::string> paths);
    static std::string CombinePath(std::initializer_list<std::string_view> paths);
    // A path as an address: unchanged when it has a scheme ("://"), else "file://" + path.
    static std::string FixPathFileProtocol(std::string_view filePath);
};

}  // namespace Lumenor::Utility
