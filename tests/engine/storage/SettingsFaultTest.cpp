// Faults the store must survive: damaged or unreadable files, a data directory that cannot be
// made, writes that fail, and a process killed in the middle of its commits.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>

#include "engine/storage/SettingsStore.h"
#include "tests/engine/storage/StorageTestSupport.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using storage_test::Numbered;
using storage_test::ScratchDir;
using storage_test::StderrCapture;

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random() & 0xff);
    return bytes;
}

// A closed store spread over many pages.
void WriteValidStore(const fs::path& path) {
    auto store = SettingsStore::Open(path);
    for (int i = 0; i < 3000; ++i) store->SetString(Numbered("key", i), std::string(100, char('a' + i % 26)));
    ASSERT_TRUE(store->Commit());
}

struct BadStore {
    const char* name;
    std::function<void(const fs::path&)> make;
    // Taking permissions away comes after the original bytes are read for comparison.
    bool takePermissions = false;
};

TEST(SettingsStoreFaults, ADamagedOrUnreadableStoreIsMovedAsideAndReplaced) {
    const BadStore cases[] = {
        {"random bytes", [](const fs::path& p) { WriteFile(p, Noise(8192, 1)); }},
        {"a text file", [](const fs::path& p) { WriteFile(p, "coins=100\nlevel=3\n"); }},
        {"database header over garbage",
         [](const fs::path& p) { WriteFile(p, std::string("SQLite format 3\0", 16) + Noise(8176, 2)); }},
        {"truncated after valid writes",
         [](const fs::path& p) {
             WriteValidStore(p);
             fs::resize_file(p, fs::file_size(p) * 2 / 5 + 100);
         }},
        {"pages overwritten inside a valid store",
         [](const fs::path& p) {
             WriteValidStore(p);
             std::string bytes = ReadFile(p);
             bytes.replace(4096 * 3, 4096 * 4, Noise(4096 * 4, 3));
             WriteFile(p, bytes);
         }},
        {"zero-length file", [](const fs::path& p) { WriteFile(p, ""); }},
        {"a directory in its place",
         [](const fs::path& p) {
             fs::create_directory(p);
             WriteFile(p / "inside", "x");
         }},
        {"another program's database",
         [](const fs::path& p) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
             ASSERT_EQ(
                 sqlite3_exec(db, "CREATE TABLE settings (name, value); INSERT INTO settings VALUES (1, 2);",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
             sqlite3_close(db);
         }},
        {"no permission to read or write", [](const fs::path& p) { WriteValidStore(p); }, true},
    };
    for (const BadStore& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.takePermissions && geteuid() == 0) {
            std::cout << "skipping \"" << c.name << "\": permissions do not apply to root\n";
            continue;
        }
        ScratchDir dir;
        const fs::path path = dir / "settings.db";
        c.make(path);
        const bool wasDirectory = fs::is_directory(path);
        const std::string original = wasDirectory ? "" : ReadFile(path);
        if (c.takePermissions) fs::permissions(path, fs::perms::none);

        StderrCapture capture;
        auto store = SettingsStore::Open(path);
        const std::string err = capture.Stop();

        EXPECT_EQ(StderrCapture::Lines(err), 1) << err;
        EXPECT_NE(err.find(path.string()), std::string::npos) << err;
        ASSERT_TRUE(store->IsPersistent());
        EXPECT_FALSE(store->HasKey("key1"));

        // The old file is kept, as it was, under a name of its own.
        std::vector<std::string> aside;
        for (const std::string& name : dir.Entries("settings.db.corrupt-")) {
            if (name.find("-wal") == std::string::npos && name.find("-journal") == std::string::npos)
                aside.push_back(name);
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::is_directory(dir / aside[0]), wasDirectory);
        if (!wasDirectory) {
            fs::permissions(dir / aside[0], fs::perms::owner_read, fs::perm_options::add);
            EXPECT_TRUE(ReadFile(dir / aside[0]) == original)
                << "the file set aside differs from the original";
        }

        // The fresh store works and opens quietly afterwards.
        store->SetInt("fresh", 7);
        EXPECT_TRUE(store->Commit());
        store.reset();
        StderrCapture again;
        store = SettingsStore::Open(path);
        EXPECT_EQ(again.Stop(), "");
        EXPECT_EQ(store->GetInt("fresh"), 7);
    }
}

TEST(SettingsStoreFaults, ADataDirectoryThatCannotBeMadeMeansAStoreInMemory) {
    ScratchDir dir;
    WriteFile(dir / "occupied", "a file where a directory should be");
    StderrCapture capture;
    auto store = SettingsStore::OpenInDirectory(dir / "occupied" / "crashcar");
    const std::string err = capture.Stop();
    EXPECT_EQ(StderrCapture::Lines(err), 1) << err;
    EXPECT_NE(err.find((dir / "occupied").string()), std::string::npos) << err;
    EXPECT_FALSE(store->IsPersistent());
    store->SetString("name", "kept for the run");
    EXPECT_TRUE(store->Commit());
    EXPECT_EQ(store->GetString("name"), "kept for the run");
}

// Lowers the file-size limit so that every write to a file fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
};

TEST(SettingsStoreFaults, AFailedCommitIsReportedOnceAndKeepsTheChangesQueued) {
    ScratchDir dir;
    const fs::path path = dir / "settings.db";
    auto store = SettingsStore::Open(path);
    store->SetInt("before", 1);
    ASSERT_TRUE(store->Commit());

    StderrCapture capture;
    {
        FileSizeLimit full(1);
        store->DeleteAll();
        store->SetInt("coins", 500);
        store->SetString("car", std::string(20000, 'v'));
        EXPECT_FALSE(store->Commit());
        store->SetFloat("volume", 0.25f);
        EXPECT_FALSE(store->Commit());
        EXPECT_FALSE(store->Commit());
        EXPECT_EQ(store->GetInt("coins"), 500);  // the cache is unaffected
        EXPECT_EQ(store->PendingChanges(), 4u);
    }
    std::string err = capture.Stop();
    EXPECT_EQ(StderrCapture::Lines(err), 1) << err;
    EXPECT_NE(err.find(path.string()), std::string::npos) << err;

    StderrCapture recovery;
    EXPECT_TRUE(store->Commit());
    err = recovery.Stop();
    EXPECT_EQ(StderrCapture::Lines(err), 1) << err;
    EXPECT_EQ(store->PendingChanges(), 0u);
    store.reset();

    store = SettingsStore::Open(path);
    EXPECT_FALSE(store->HasKey("before"));
    EXPECT_EQ(store->GetInt("coins"), 500);
    EXPECT_EQ(store->GetString("car"), std::string(20000, 'v'));
    EXPECT_EQ(store->GetFloat("volume"), 0.25f);
}

// The child: commits frame after frame, each frame a few related changes, and writes the number
// of every commit that returned to the pipe. It never ends by itself.
[[noreturn]] void CommitForever(const fs::path& path, int ackFd) {
    auto store = SettingsStore::Open(path);
    int n = store->GetInt("counter");
    for (;;) {
        ++n;
        store->SetInt("counter", n);
        store->SetInt(Numbered("k", n), n);
        store->SetFloat("half", float(n) * 0.5f);
        store->SetString("blob", std::string(size_t(3000 + n % 2000), char('a' + n % 26)));
        for (int g = 0; g < 8; ++g) store->SetInt(Numbered("group", g), n);
        if (!store->Commit()) _exit(3);
        if (write(ackFd, &n, sizeof n) != sizeof n) _exit(4);
    }
}

TEST(SettingsStoreFaults, AKilledWriterLosesNothingItCommitted) {
    ScratchDir dir;
    const fs::path path = dir / "settings.db";
    int lastAcked = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(Numbered("round ", round));
        // Some rounds kill the writer while it opens (or creates) the store.
        const int acksBeforeKill = round % 5 == 0 ? 0 : (round * 7) % 23 + 1;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            CommitForever(path, fds[1]);
        }
        close(fds[1]);
        int acks = 0;
        auto readAck = [&] {
            int n = 0;
            if (read(fds[0], &n, sizeof n) != sizeof n) return false;
            EXPECT_EQ(n, lastAcked + 1);
            lastAcked = n;
            ++acks;
            return true;
        };
        while (acks < acksBeforeKill && readAck()) {
        }
        ASSERT_EQ(acks, acksBeforeKill) << "the writer stopped by itself";
        // The writer was woken together with us and is at the start of its next commit; a
        // varying amount of work moves the kill across the whole commit. (Which moment is hit
        // does not matter to the checks below.)
        volatile int spin = 0;
        while (spin < (round % 10) * 20000) spin = spin + 1;
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        // Commits acknowledged after the last read but before the kill count as well.
        while (readAck()) {
        }
        close(fds[0]);

        StderrCapture capture;
        auto store = SettingsStore::Open(path);
        EXPECT_EQ(capture.Stop(), "");
        const int counter = store->GetInt("counter");
        EXPECT_GE(counter, lastAcked);
        EXPECT_LE(counter, lastAcked + 1);  // at most the commit the kill interrupted
        // Each commit landed whole: everything of commit `counter`, nothing of a later one.
        for (int i = 1; i <= counter; ++i) ASSERT_EQ(store->GetInt(Numbered("k", i), -1), i);
        EXPECT_FALSE(store->HasKey(Numbered("k", counter + 1)));
        EXPECT_EQ(store->GetFloat("half"), float(counter) * 0.5f);
        for (int g = 0; g < 8; ++g) EXPECT_EQ(store->GetInt(Numbered("group", g)), counter);
        if (counter > 0) {
            EXPECT_EQ(store->GetString("blob"),
                      std::string(size_t(3000 + counter % 2000), char('a' + counter % 26)));
        }
        lastAcked = counter;
    }
    EXPECT_GT(lastAcked, 100);
}

}  // namespace
}  // namespace engine
