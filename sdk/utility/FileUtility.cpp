/*
 * Turns relative paths into absolute ones and carries out file operations on them. Shipped files
 * are looked up through StreamingSource, which may switch to the base package; the other
 * directories are read directly. Text writes hand their bytes to the binary writes, which run
 * WriteReplacing inside GuardWrite, either on the calling thread or in the background. Operations
 * that would change the streaming assets log an error and return before a path is worked out. The
 * only state that changes between calls is the counter that names temporary files.
 */
#include "sdk/utility/FileUtility.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "sdk/utility/UtilityLog.h"
#include "sdk/utility/Application.h"
#include "sdk/utility/Pattern.h"
#include "sdk/utility/ThreadUtility.h"

namespace Lumenor::Utility {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kWriteRefused = "You can't write to Streaming assets in runtime!";
constexpr std::string_view kModifyRefused = "You can't modify Streaming Assets in runtime!";

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The platform's path join: the second part wins when it is absolute.
std::string Combine(std::string_view base, std::string_view p) {
    if (!p.empty() && p.front() == '/') return std::string(p);
    if (base.empty()) return std::string(p);
    if (p.empty()) return std::string(base);
    std::string out(base);
    if (out.back() != '/') out += '/';
    out += p;
    return out;
}

// Shipped files inside an installed package file cannot be opened here.
bool IsPackagePath(std::string_view path) {
    return path.starts_with("jar:");
}

bool IsAccessDenied(const std::error_code& ec) {
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
           ec == std::errc::read_only_file_system;
}

// A shipped file "exists" when its first character can be read.
bool StreamingFileReadable(const std::string& path) {
    if (IsPackagePath(path)) return false;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    // peek needs one real byte, so an empty shipped file counts as missing, while an empty file in
    // another directory exists.
    return in && in.peek() != std::ifstream::traits_type::eof();
}

// The shipped file to read: the path itself, else its base-package twin.
std::optional<std::string> StreamingSource(std::string_view relativePath) {
    std::string path = FileUtility::GetGlobalPathToFile(relativePath, TargetDirectory::StreamingAssets);
    if (StreamingFileReadable(path)) return path;
    std::string base = FileUtility::GetFilePathInBaseApk(path);
    if (base != path && StreamingFileReadable(base)) return base;
    return std::nullopt;
}

// A file that cannot be opened gives nothing, while an empty one gives an empty vector, so callers
// can tell the two apart.
std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Writes through a temporary file and a rename. Throws fs::filesystem_error on failure.
void WriteReplacing(const std::string& path, std::span<const std::uint8_t> data) {
    // The process id separates processes and the counter separates calls within one, so parallel
    // writes to the same target do not share a temporary file. The first write of "a.txt" in
    // process 42 goes to "a.txt.tmp42-0".
    static std::atomic<unsigned> counter{0};
    fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    fs::path temp = target;
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    {
        // The inner scope closes the stream before the rename, so that only a finished file takes
        // the target's place.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            // errno is read before another call can change it. A stream need not set it, so zero
            // becomes EIO; an error code of zero would mean success.
            int err = errno;
            throw fs::filesystem_error("cannot open for writing", temp,
                                       std::error_code(err ? err : EIO, std::generic_category()));
        }
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Flushing pushes the buffered bytes out now, so a full disk shows in the state checked
        // below and not at the close, where it would go unseen.
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw fs::filesystem_error("cannot write", temp, std::make_error_code(std::errc::io_error));
        }
    }
    std::error_code ec;
    // Up to this point the old file is untouched. The temporary file sits beside the target, so
    // the rename normally stays within one file system and swaps the file in a single step.
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw fs::filesystem_error("cannot replace", target, ec);
    }
}

// Runs a write, logging a denied access; other failures are rethrown. Whether the file was
// written.
template <class F>
bool GuardWrite(std::string_view relativePath, F&& write) {
    try {
        write();
        return true;
    } catch (const fs::filesystem_error& e) {
        // Creating the parents, opening the file and renaming it all report through
        // filesystem_error, so a denial at any of these steps is tested here. Exceptions of other
        // types pass straight through.
        if (!IsAccessDenied(e.code())) throw;
        Utility::LogErrorFormat("Unauthorized access exception while writing file {0}.\n{1}", relativePath,
                         e.what());
        return false;
    }
}

// Built on first use and then kept. It takes the run of letters, digits, underscores and dots
// between a "/" and ".apk", so "/x/split_config.apk!/assets/a" becomes "/x/base.apk!/assets/a".
// The slash and ".apk" are looked at but not consumed, which is why they survive the replacement.
const Pattern& BaseApkPattern() {
    static const Pattern pattern(R"((?<=\/)([A-Za-z0-9_\.]*)(?=\.apk))");
    return pattern;
}

}  // namespace

std::string FileUtility::GetGlobalPathToFile(std::string_view relativeFilePath,
                                             TargetDirectory targetDirectory) {
    // The system ends a path at its first NUL byte: "cut.txt\0.evil" would quietly read, write
    // or delete "cut.txt". Every operation finds its file here, so none of them gets that far.
    if (auto nul = relativeFilePath.find('\0'); nul != std::string_view::npos) {
        throw std::invalid_argument("relativeFilePath: '" + std::string(relativeFilePath.substr(0, nul)) +
                                    "\\0" + std::string(relativeFilePath.substr(nul + 1)) +
                                    "' holds a NUL byte, which no file name may contain");
    }
    switch (targetDirectory) {
        case TargetDirectory::Global:
            return std::string(relativeFilePath);
        case TargetDirectory::DataPath:
            return Combine(Engine::Application::DataPath(), relativeFilePath);
        case TargetDirectory::PersistentDataPath:
            return Combine(Engine::Application::PersistentDataPath(), relativeFilePath);
        case TargetDirectory::Cache:
            return Combine(Engine::Application::TemporaryCachePath(), relativeFilePath);
        case TargetDirectory::StreamingAssets: {
            std::string dataPath = Engine::Application::DataPath();
            // Inside an installed package the shipped files are entries of the package file;
            // everywhere else they are plain files in the streaming-assets folder.
            if (EndsWith(dataPath, ".apk"))
                return Combine("jar:file://" + dataPath + "!/assets", relativeFilePath);
            return Combine(Engine::Application::StreamingAssetsPath(), relativeFilePath);
        }
    }
    // Reached only by a number cast to TargetDirectory that matches no enumerator, since each case
    // above returns.
    throw std::out_of_range("targetDirectory: " + std::to_string(static_cast<std::int32_t>(targetDirectory)) +
                            " is not a TargetDirectory");
}

std::string FileUtility::GetFilePathInBaseApk(std::string_view path) {
    return BaseApkPattern().ReplaceAll(path, "base");
}

bool FileUtility::FileExists(std::string_view relativePath, TargetDirectory targetDirectory) {
    if (targetDirectory == TargetDirectory::StreamingAssets) return StreamingSource(relativePath).has_value();
    std::error_code ec;
    return fs::is_regular_file(GetGlobalPathToFile(relativePath, targetDirectory), ec);
}

bool FileUtility::DirectoryExists(std::string_view relativeDirectory, TargetDirectory targetDirectory) {
    std::string path = GetGlobalPathToFile(relativeDirectory, targetDirectory);
    if (IsPackagePath(path)) return false;
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::optional<std::vector<std::uint8_t>> FileUtility::ReadBinaryFile(std::string_view relativePath,
                                                                     TargetDirectory targetDirectory) {
    if (targetDirectory == TargetDirectory::StreamingAssets) {
        auto source = StreamingSource(relativePath);
        return source ? ReadAll(*source) : std::nullopt;
    }
    // Checked first because opening a directory as a stream can succeed on this platform, and the
    // failed read would then look like an empty file.
    if (!FileExists(relativePath, targetDirectory)) return std::nullopt;
    return ReadAll(GetGlobalPathToFile(relativePath, targetDirectory));
}

std::optional<std::string> FileUtility::ReadTextFile(std::string_view relativePath,
                                                     TargetDirectory targetDirectory) {
    if (targetDirectory == TargetDirectory::StreamingAssets) {
        auto source = StreamingSource(relativePath);
        if (!source) return std::nullopt;
        std::ifstream in(*source, std::ios::binary);
        if (!in) return std::nullopt;
        // Line by line: "\r\n", "\r" and "\n" all end a line, and every line gets "\n".
        std::string text, line;
        // For "a\r\nb" the "\r" ends the first line as "a\n" and swallows the "\n" after it; "b"
        // is still open at the end of the file and gets its "\n" after the loop. Blank lines are
        // kept, because each ending adds a "\n" even to an empty line.
        for (char c; in.get(c);) {
            if (c == '\r') {
                if (in.peek() == '\n') in.get();
                text += line;
                text += '\n';
                line.clear();
            } else if (c == '\n') {
                text += line;
                text += '\n';
                line.clear();
            } else {
                line += c;
            }
        }
        if (!line.empty()) {
            text += line;
            text += '\n';
        }
        return text;
    }
    auto bytes = ReadBinaryFile(relativePath, targetDirectory);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    // A UTF-8 byte-order mark is not part of the text.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

void FileUtility::WriteBinaryFile(std::string_view relativePath, std::span<const std::uint8_t> data,
                                  TargetDirectory targetDirectory) {
    if (targetDirectory == TargetDirectory::StreamingAssets) {
        Utility::LogError(kWriteRefused);
        return;
    }
    std::string path = GetGlobalPathToFile(relativePath, targetDirectory);
    GuardWrite(relativePath, [&] { WriteReplacing(path, data); });
}

void FileUtility::WriteTextFile(std::string_view relativePath, std::string_view data,
                                TargetDirectory targetDirectory) {
    WriteBinaryFile(relativePath, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()),
                    targetDirectory);
}

void FileUtility::WriteBinaryFileAsync(std::string_view relativePath, std::vector<std::uint8_t> data,
                                       TargetDirectory targetDirectory, std::function<void()> callback) {
    if (targetDirectory == TargetDirectory::StreamingAssets) {
        Utility::LogError(kWriteRefused);
        return;
    }
    // The path is worked out on the calling thread, as the directories may change later.
    std::string path = GetGlobalPathToFile(relativePath, targetDirectory);
    // The task owns copies of the path, the name and the bytes, because the caller's views may be
    // gone by the time it runs.
    ThreadUtility::RunInBackground([path = std::move(path), relative = std::string(relativePath),
                                    data = std::move(data), callback = std::move(callback)] {
        try {
            // When GuardWrite returns false it has already logged the denial. What it rethrows is
            // caught and logged here, as the caller has moved on and cannot handle it.
            if (!GuardWrite(relative, [&] { WriteReplacing(path, data); })) return;
        } catch (const std::exception& e) {
            Utility::LogErrorFormat("Error while writing file {0}.\n{1}", relative, e.what());
            return;
        }
        // Kept outside the try block, so an exception from the callback is not logged as a failed
        // write.
        if (callback) callback();
    });
}

void FileUtility::WriteTextFileAsync(std::string_view relativePath, std::string data,
                                     TargetDirectory targetDirectory, std::function<void()> callback) {
    WriteBinaryFileAsync(relativePath, std::vector<std::uint8_t>(data.begin(), data.end()), targetDirectory,
                         std::move(callback));
}

void FileUtility::DeleteFile(std::string_view relativePath, TargetDirectory targetDirectory) {
    if (targetDirectory == TargetDirectory::StreamingAssets) {
        Utility::LogError(kModifyRefused);
        return;
    }
    std::string path = GetGlobalPathToFile(relativePath, targetDirectory);
    std::error_code ec;
    // A missing file or a directory is passed over silently. Failing to remove an existing file
    // throws, denied access included.
    if (fs::is_regular_file(path, ec)) fs::remove(path);
}

void FileUtility::MoveFile(std::string_view oldRelativePath, std::string_view newRelativePath,
                           TargetDirectory targetDirectory) {
    if (targetDirectory == TargetDirectory::StreamingAssets) {
        Utility::LogError(kModifyRefused);
        return;
    }
    if (!FileExists(oldRelativePath, targetDirectory)) return;
    std::string from = GetGlobalPathToFile(oldRelativePath, targetDirectory);
    fs::path to = GetGlobalPathToFile(newRelativePath, targetDirectory);
    std::error_code ec;
    // A rename would silently replace an existing file, so an occupied path is turned down first.
    // A directory at the new path counts as occupied too.
    if (fs::exists(to, ec)) {
        Utility::LogError("Cannot move file to the occupied path.");
        return;
    }
    if (to.has_parent_path()) fs::create_directories(to.parent_path());
    fs::rename(from, to, ec);
    if (ec == std::errc::cross_device_link) {
        // A rename cannot cross file systems, so the bytes are copied instead. copy_file throws on
        // failure, so the old file is removed only after the copy has succeeded.
        fs::copy_file(from, to);
        fs::remove(from);
    } else if (ec) {
        throw fs::filesystem_error("cannot move", from, to, ec);
    }
}

void FileUtility::CreateDirectory(std::string_view relativePath, TargetDirectory targetDirectory) {
    if (targetDirectory == TargetDirectory::StreamingAssets) {
        Utility::LogError(kModifyRefused);
        return;
    }
    // An existing directory is no error. Unlike the writes, this does not go through GuardWrite,
    // so a denied access throws.
    fs::create_directories(GetGlobalPathToFile(relativePath, targetDirectory));
}

void FileUtility::DeleteDirectory(std::string_view relativePath, TargetDirectory targetDirectory) {
    if (targetDirectory == TargetDirectory::StreamingAssets) {
        Utility::LogError(kModifyRefused);
        return;
    }
    std::string path = GetGlobalPathToFile(relativePath, targetDirectory);
    std::error_code ec;
    // Removes the directory with everything in it. A missing directory, or a plain file at that
    // path, is left alone.
    if (fs::is_directory(path, ec)) fs::remove_all(path);
}

// A plain join: a later absolute part does not win as it does in Combine, so {"a", "/b"} gives
// "a//b". {"a/", "b"} gives "a/b", and an empty first part still gets its separator, so {"", "b"}
// gives "/b". An empty list gives an empty string.
std::string FileUtility::CombinePath(std::span<const std::string> paths) {
    std::string out;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        out += paths[i];
        if (i + 1 < paths.size() && !EndsWith(paths[i], "/")) out += '/';
    }
    return out;
}

std::string FileUtility::CombinePath(std::initializer_list<std::string_view> paths) {
    std::vector<std::string> all(paths.begin(), paths.end());
    return CombinePath(std::span<const std::string>(all));
}

std::string FileUtility::FixPathFileProtocol(std::string_view filePath) {
    if (filePath.find("://") != std::string_view::npos) return std::string(filePath);
    return std::string(FileProtocol) + std::string(filePath);
}

}  // namespace Lumenor::Utility
