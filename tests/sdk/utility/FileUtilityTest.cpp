/*
 * Exercises FileUtility against real files in a temporary tree, and the way Application's paths
 * turn a relative name and a TargetDirectory into a full path. The fixture builds the tree, points
 * the runtime and Application at it and captures the engine log; its destructor removes the tree.
 * Expected failures take three forms here: an exception for an invalid argument, one logged error
 * for a refused or denied operation, and nullopt for a file that is missing. Tests that expect log
 * lines drain them with Take, so a later Take sees just what came after.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/core/Runtime.h"
#include "engine/storage/SettingsSystem.h"
#include "sdk/logging/Log.h"
#include "sdk/utility/Application.h"
#include "sdk/utility/FileUtility.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/logging/LogCapture.h"

using Lumenor::Engine::Application;
using Lumenor::Utility::FileUtility;
using Lumenor::Utility::TargetDirectory;
namespace fs = std::filesystem;

namespace {

// Reads the raw bytes without going through FileUtility, so a write is not checked by the code
// under test. A file that cannot be opened yields an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Lays out files directly, which the streaming tests need because FileUtility refuses to write
// there. The temporary stream closes at the end of its statement, so the content is on disk on
// return.
void Put(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A runtime whose data directory and streaming assets are fresh temporary directories.
class FileUtilityTest : public ::testing::Test {
protected:
    // The process id and test name keep concurrent runs and different tests in separate trees.
    // Member order matters: root is initialised before runtime, and both exist before the body
    // asks for the SettingsSystem and creates directories.
    FileUtilityTest()
        : root(fs::temp_directory_path() / ("sdkbase-files-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          runtime() {
        fs::create_directories(root / "data");
        engine::SettingsSystem::Find()->SetDataDirectory((root / "data").string());
        fs::create_directories(root / "streaming");
        // The logger reads the program's configuration once, before the paths move here.
        Lumenor::Log::GetLogger();
        // Runs after SetDataDirectory, whose value PersistentDataPath is expected to return, and
        // before the two setters that supply the streaming and data paths for the tests.
        Application::CacheRuntimeValues();
        Application::SetStreamingAssetsPath((root / "streaming").string());
        Application::SetDataPath((root / "streaming").string());
    }
    ~FileUtilityTest() override { fs::remove_all(root); }
    fs::path root;
    engine::Runtime runtime;
    logtest::EngineLogCapture log;
};

TEST_F(FileUtilityTest, PathsForEveryTargetDirectory) {
    EXPECT_EQ(Application::PersistentDataPath(), (root / "data").string()) << "the runtime's data directory";
    EXPECT_EQ(FileUtility::GetGlobalPathToFile("AssetBundles/x", TargetDirectory::PersistentDataPath),
              (root / "data" / "AssetBundles/x").string());
    EXPECT_EQ(FileUtility::GetGlobalPathToFile("AssetBundles/x", TargetDirectory::Global), "AssetBundles/x");
    EXPECT_EQ(FileUtility::GetGlobalPathToFile("a", TargetDirectory::Cache),
              (root / "data" / "cache" / "a").string());
    // An absolute path is returned unchanged instead of being joined to the target directory.
    EXPECT_EQ(FileUtility::GetGlobalPathToFile("/abs/a", TargetDirectory::PersistentDataPath), "/abs/a");
    EXPECT_EQ(FileUtility::GetGlobalPathToFile("a.png", TargetDirectory::StreamingAssets),
              (root / "streaming" / "a.png").string());
    // The value 7 names no known directory, and the result is an exception, not a fallback path.
    EXPECT_THROW(FileUtility::GetGlobalPathToFile("a", static_cast<TargetDirectory>(7)), std::out_of_range);

    // Once the data path names an apk, streaming files resolve to a jar URL inside that archive,
    // although the streaming path set by the fixture has not changed.
    Application::SetDataPath("/data/app/pkg/base.apk");
    EXPECT_EQ(FileUtility::GetGlobalPathToFile("a.png", TargetDirectory::StreamingAssets),
              "jar:file:///data/app/pkg/base.apk!/assets/a.png");
    EXPECT_FALSE(FileUtility::FileExists("a.png", TargetDirectory::StreamingAssets));
    // Just the archive's file name is replaced: split_config.arm64_v8a.apk becomes base.apk, while
    // the directory before it and the entry after the "!" stay. A path that names no apk comes
    // back as it is.
    EXPECT_EQ(FileUtility::GetFilePathInBaseApk(
                  "jar:file:///data/app/pkg/split_config.arm64_v8a.apk!/assets/a.png"),
              "jar:file:///data/app/pkg/base.apk!/assets/a.png");
    EXPECT_EQ(FileUtility::GetFilePathInBaseApk("/plain/path/a.png"), "/plain/path/a.png");

    // One slash separates the parts: the one that "b/" already carries is not doubled.
    EXPECT_EQ(FileUtility::CombinePath({"a", "b/", "c"}), "a/b/c");
    EXPECT_EQ(FileUtility::CombinePath({}), "");
    // The file scheme is added to a bare path, while a path that already has a scheme is left
    // alone.
    EXPECT_EQ(FileUtility::FixPathFileProtocol("/a/b"), "file:///a/b");
    EXPECT_EQ(FileUtility::FixPathFileProtocol("https://x/y"), "https://x/y");
}

// The system would end such a path at the NUL and write "cut.txt" instead.
TEST_F(FileUtilityTest, APathWithANulByteIsRefusedAndNothingIsWritten) {
    // The explicit length is needed because the constructor would otherwise stop at the NUL. It
    // counts 7 characters for cut.txt, 1 for the NUL and 5 for .evil, which makes 13.
    const std::string cut("cut.txt\0.evil", 13);
    const fs::path dir = root / "data";
    EXPECT_THROW(FileUtility::WriteTextFile(cut, "x", TargetDirectory::PersistentDataPath), std::invalid_argument);
    // The asynchronous write must refuse the path in the call itself, where the caller can catch
    // the exception, and not later in the background.
    EXPECT_THROW(FileUtility::WriteBinaryFileAsync(cut, {1, 2}, TargetDirectory::PersistentDataPath, {}),
                 std::invalid_argument);
    EXPECT_THROW(FileUtility::CreateDirectory(cut, TargetDirectory::PersistentDataPath), std::invalid_argument);
    EXPECT_FALSE(fs::exists(dir / "cut.txt"));

    // With a real cut.txt in place, a path shortened at the NUL would find a file, so reading or
    // deleting it would succeed and be noticed. The move checks that the destination is examined
    // as well as the source.
    FileUtility::WriteTextFile("cut.txt", "kept", TargetDirectory::PersistentDataPath);
    EXPECT_THROW(FileUtility::ReadTextFile(cut, TargetDirectory::PersistentDataPath), std::invalid_argument);
    EXPECT_THROW(FileUtility::DeleteFile(cut, TargetDirectory::PersistentDataPath), std::invalid_argument);
    EXPECT_THROW(FileUtility::MoveFile("cut.txt", cut, TargetDirectory::PersistentDataPath), std::invalid_argument);
    EXPECT_EQ(FileUtility::ReadTextFile("cut.txt", TargetDirectory::PersistentDataPath), "kept");
    // A try block is used because the message is compared too. It shows the NUL as a backslash and
    // a zero, so the whole name stays readable in a C string.
    try {
        FileUtility::GetGlobalPathToFile(cut, TargetDirectory::Global);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "relativeFilePath: 'cut.txt\\0.evil' holds a NUL byte, which no file name may contain");
    }
}

TEST_F(FileUtilityTest, WritingCreatesTheDirectoryChainAndReadingTellsMissingFromEmpty) {
    // The non-ASCII letter shows that text is stored without conversion: the raw bytes read by
    // Slurp equal the literal, with no byte order mark in front.
    FileUtility::WriteTextFile("deep/er/file.txt", "héllo", TargetDirectory::PersistentDataPath);
    EXPECT_EQ(Slurp(root / "data/deep/er/file.txt"), "héllo");
    EXPECT_EQ(FileUtility::ReadTextFile("deep/er/file.txt", TargetDirectory::PersistentDataPath), "héllo");
    FileUtility::WriteTextFile("deep/er/file.txt", "", TargetDirectory::PersistentDataPath);
    EXPECT_EQ(FileUtility::ReadTextFile("deep/er/file.txt", TargetDirectory::PersistentDataPath), "");
    EXPECT_EQ(FileUtility::ReadTextFile("missing.txt", TargetDirectory::PersistentDataPath), std::nullopt);
    EXPECT_EQ(FileUtility::ReadBinaryFile("missing.bin", TargetDirectory::Cache), std::nullopt);
    EXPECT_FALSE(FileUtility::FileExists("deep/er", TargetDirectory::PersistentDataPath))
        << "a directory is no file";
    EXPECT_TRUE(FileUtility::DirectoryExists("deep/er", TargetDirectory::PersistentDataPath));
    for (auto& entry : fs::directory_iterator(root / "data/deep/er"))
        EXPECT_EQ(entry.path().filename(), "file.txt") << "no temporary file is left behind";

    // The values 0 and 255 would expose a write that stops at a NUL or treats the data as text.
    const std::uint8_t bytes[] = {0, 1, 2, 255};
    FileUtility::WriteBinaryFile("b.bin", bytes, TargetDirectory::Cache);
    EXPECT_EQ(FileUtility::ReadBinaryFile("b.bin", TargetDirectory::Cache),
              (std::vector<std::uint8_t>{0, 1, 2, 255}));
    // Reading a missing file is an ordinary outcome, reported by nullopt and not by a log line.
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(FileUtilityTest, StreamingAssetsAreReadOnlyAndReadLineByLine) {
    // The text mixes the three line endings. Reading it as text turns each of them into "\n" and
    // also ends the last line with one, so "four" comes back as "four\n".
    Put(root / "streaming/lines.txt", "one\r\ntwo\rthree\nfour");
    Put(root / "streaming/empty.txt", "");
    EXPECT_EQ(FileUtility::ReadTextFile("lines.txt", TargetDirectory::StreamingAssets),
              "one\ntwo\nthree\nfour\n");
    EXPECT_TRUE(FileUtility::FileExists("lines.txt", TargetDirectory::StreamingAssets));
    // Streaming assets treat an empty file as absent, unlike the persistent directory, where an
    // empty file reads as an empty string.
    EXPECT_FALSE(FileUtility::FileExists("empty.txt", TargetDirectory::StreamingAssets)) << "nothing to read";
    EXPECT_EQ(FileUtility::ReadBinaryFile("empty.txt", TargetDirectory::StreamingAssets), std::nullopt);
    // The binary read keeps the line endings: 5 bytes for "one\r\n", 4 for "two\r", 6 for
    // "three\n" and 4 for "four" give 19.
    EXPECT_EQ(FileUtility::ReadBinaryFile("lines.txt", TargetDirectory::StreamingAssets)->size(), 19u);

    struct Refusal {
        std::function<void()> call;
        const char* message;
    };
    const std::string write = "You can't write to Streaming assets in runtime!";
    const std::string modify = "You can't modify Streaming Assets in runtime!";
    const std::vector<std::pair<std::function<void()>, std::string>> refusals = {
        {[] { FileUtility::WriteTextFile("lines.txt", "x", TargetDirectory::StreamingAssets); }, write},
        {[] {
             // The callback announces a written file, so a refused write must not call it; FAIL
             // reports it if that happens.
             FileUtility::WriteTextFileAsync("new.txt", "x", TargetDirectory::StreamingAssets,
                                             [] { FAIL(); });
         },
         write},
        {[] { FileUtility::DeleteFile("lines.txt", TargetDirectory::StreamingAssets); }, modify},
        {[] { FileUtility::MoveFile("lines.txt", "moved.txt", TargetDirectory::StreamingAssets); }, modify},
        {[] { FileUtility::CreateDirectory("dir", TargetDirectory::StreamingAssets); }, modify},
        {[] { FileUtility::DeleteDirectory("", TargetDirectory::StreamingAssets); }, modify},
    };
    // The refusals are logged, not thrown. Draining the log after each call ties exactly one line
    // to that call.
    for (auto& [call, message] : refusals) {
        call();
        auto lines = log.Take();
        ASSERT_EQ(lines.size(), 1u) << message;
        EXPECT_EQ(lines[0].type, engine::LogType::Error);
        EXPECT_EQ(lines[0].text, message);
    }
    EXPECT_EQ(Slurp(root / "streaming/lines.txt"), "one\r\ntwo\rthree\nfour");
    EXPECT_FALSE(fs::exists(root / "streaming/new.txt"));
    EXPECT_FALSE(fs::exists(root / "streaming/moved.txt"));
    EXPECT_FALSE(fs::exists(root / "streaming/dir"));
}

TEST_F(FileUtilityTest, MoveNeverOverwritesAndCreatesTheTargetDirectory) {
    auto base = TargetDirectory::PersistentDataPath;
    FileUtility::WriteTextFile("a.txt", "A", base);
    FileUtility::WriteTextFile("b.txt", "B", base);
    // The destination is occupied, so the move logs one error and leaves both files with their own
    // content.
    FileUtility::MoveFile("a.txt", "b.txt", base);
    auto lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Cannot move file to the occupied path.");
    EXPECT_EQ(FileUtility::ReadTextFile("a.txt", base), "A");
    EXPECT_EQ(FileUtility::ReadTextFile("b.txt", base), "B");

    FileUtility::MoveFile("a.txt", "sub/dir/c.txt", base);
    EXPECT_FALSE(FileUtility::FileExists("a.txt", base));
    EXPECT_EQ(FileUtility::ReadTextFile("sub/dir/c.txt", base), "A");
    // A missing source is ignored without a log line, which the empty log at the end of the test
    // confirms.
    FileUtility::MoveFile("missing.txt", "d.txt", base);
    EXPECT_FALSE(FileUtility::FileExists("d.txt", base));

    FileUtility::DeleteFile("b.txt", base);
    // Deleting a file that is already gone is a silent no-op.
    FileUtility::DeleteFile("b.txt", base);
    EXPECT_FALSE(FileUtility::FileExists("b.txt", base));
    FileUtility::CreateDirectory("x/y", base);
    EXPECT_TRUE(FileUtility::DirectoryExists("x/y", base));
    // The directory still holds dir/c.txt from the move above, so this also shows that deletion
    // takes the contents along.
    FileUtility::DeleteDirectory("sub", base);
    EXPECT_FALSE(FileUtility::DirectoryExists("sub", base));
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(FileUtilityTest, AsyncWriteCallsBackWhenTheFileIsThere) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool fileWasThere = false;
    fs::path expected = root / "data/async/out.txt";
    // The callback may run on another thread, so it sets the flags under the mutex. It reads the
    // file right there, because the content has to be complete when the callback starts, not just
    // some time later.
    FileUtility::WriteTextFileAsync("async/out.txt", "payload", TargetDirectory::PersistentDataPath, [&] {
        std::lock_guard lock(m);
        fileWasThere = Slurp(expected) == "payload";
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    // A bound only so that a broken write fails the test instead of hanging it.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
    EXPECT_TRUE(fileWasThere);
}

// Runs `signal` when the thread that set it ends.
struct ThreadExitSignal {
    std::function<void()> signal;
    ~ThreadExitSignal() {
        // Calling an empty std::function would throw, and an exception leaving a destructor ends
        // the program.
        if (signal) signal();
    }
};

TEST_F(FileUtilityTest, DeniedWriteIsLoggedWithThePath) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
    fs::create_directories(root / "data/locked");
    // Without the write bit the directory can still be entered and listed, but no file can be
    // created in it.
    fs::permissions(root / "data/locked", fs::perms::owner_read | fs::perms::owner_exec);
    FileUtility::WriteTextFile("locked/f.txt", "x", TargetDirectory::PersistentDataPath);
    auto lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    // Finding the text at position 0 means the line starts with it; what follows the line break is
    // left open. The path shown is the relative one the caller passed.
    EXPECT_EQ(lines[0].text.rfind("Unauthorized access exception while writing file locked/f.txt.\n", 0), 0u)
        << lines[0].text;

    // Written in the background, the same refusal is logged and the callback, which tells the
    // caller the file is there, is not called. The writing thread is followed to its end.
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    std::atomic<bool> calledBack{false};
    auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& text) {
        if (text.rfind("Unauthorized access exception while writing file locked/g.txt.", 0) != 0) return;
        // Constructed when the handler first gets here on the logging thread, and destroyed when
        // that thread ends. The end is awaited, not the log line, because a wrong callback could
        // still come after the line; once ended is set, that thread can make no more calls.
        static thread_local ThreadExitSignal exit;
        exit.signal = [&] {
            std::lock_guard lock(m);
            ended = true;
            cv.notify_one();
        };
    });
    FileUtility::WriteTextFileAsync("locked/g.txt", "x", TargetDirectory::PersistentDataPath,
                                    [&] { calledBack = true; });
    {
        std::unique_lock lock(m);
        // A bound only so that a broken write fails the test instead of hanging it.
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return ended; }));
    }
    // The handler refers to locals of this test, so it is removed before they go out of scope.
    engine::Debug::logMessageReceived().Remove(sub);
    // Restores access so that the fixture can remove the directory and whatever it may hold.
    fs::permissions(root / "data/locked", fs::perms::owner_all);
    EXPECT_FALSE(calledBack);
    EXPECT_FALSE(fs::exists(root / "data/locked/g.txt"));
}

}  // namespace
