#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/storage/Settings.h"
#include "engine/storage/SettingsStore.h"
#include "tests/engine/storage/StorageTestSupport.h"

namespace engine {
namespace {

using storage_test::Numbered;
using storage_test::ScratchDir;
using storage_test::StderrCapture;

constexpr int kIntDefault = -7;
constexpr float kFloatDefault = -7.5f;
constexpr const char* kStringDefault = "fallback";

// What each getter returns for one stored entry, given the defaults above.
struct Entry {
    const char* name;
    std::function<void(SettingsStore&, const std::string&)> set;
    int asInt;
    float asFloat;
    std::string asString;
};

std::vector<Entry> Entries() {
    const std::string embeddedNul("a\0b", 3);
    return {
        {"int", [](SettingsStore& s, const std::string& k) { s.SetInt(k, 42); }, 42, kFloatDefault,
         kStringDefault},
        {"int zero", [](SettingsStore& s, const std::string& k) { s.SetInt(k, 0); }, 0, kFloatDefault,
         kStringDefault},
        {"int min",
         [](SettingsStore& s, const std::string& k) { s.SetInt(k, std::numeric_limits<int>::min()); },
         std::numeric_limits<int>::min(), kFloatDefault, kStringDefault},
        {"int max",
         [](SettingsStore& s, const std::string& k) { s.SetInt(k, std::numeric_limits<int>::max()); },
         std::numeric_limits<int>::max(), kFloatDefault, kStringDefault},
        {"float", [](SettingsStore& s, const std::string& k) { s.SetFloat(k, 1.25f); }, kIntDefault, 1.25f,
         kStringDefault},
        {"float not exact in decimal", [](SettingsStore& s, const std::string& k) { s.SetFloat(k, 0.1f); },
         kIntDefault, 0.1f, kStringDefault},
        {"float denormal",
         [](SettingsStore& s, const std::string& k) {
             s.SetFloat(k, std::numeric_limits<float>::denorm_min());
         },
         kIntDefault, std::numeric_limits<float>::denorm_min(), kStringDefault},
        {"float infinity",
         [](SettingsStore& s, const std::string& k) {
             s.SetFloat(k, -std::numeric_limits<float>::infinity());
         },
         kIntDefault, -std::numeric_limits<float>::infinity(), kStringDefault},
        {"float NaN",
         [](SettingsStore& s, const std::string& k) {
             s.SetFloat(k, std::numeric_limits<float>::quiet_NaN());
         },
         kIntDefault, std::numeric_limits<float>::quiet_NaN(), kStringDefault},
        {"text", [](SettingsStore& s, const std::string& k) { s.SetString(k, "hello"); }, kIntDefault,
         kFloatDefault, "hello"},
        {"text that looks like a number",
         [](SettingsStore& s, const std::string& k) { s.SetString(k, "12"); }, kIntDefault, kFloatDefault,
         "12"},
        {"empty text", [](SettingsStore& s, const std::string& k) { s.SetString(k, ""); }, kIntDefault,
         kFloatDefault, ""},
        {"text with NUL",
         [embeddedNul](SettingsStore& s, const std::string& k) { s.SetString(k, embeddedNul); }, kIntDefault,
         kFloatDefault, embeddedNul},
        {"long text",
         [](SettingsStore& s, const std::string& k) { s.SetString(k, std::string(200000, 'x')); },
         kIntDefault, kFloatDefault, std::string(200000, 'x')},
        {"UTF-8 text", [](SettingsStore& s, const std::string& k) { s.SetString(k, "Grüße, 車 🚗"); },
         kIntDefault, kFloatDefault, "Grüße, 車 🚗"},
        {"int replaced by text",
         [](SettingsStore& s, const std::string& k) {
             s.SetInt(k, 5);
             s.SetString(k, "five");
         },
         kIntDefault, kFloatDefault, "five"},
        {"text replaced by float",
         [](SettingsStore& s, const std::string& k) {
             s.SetString(k, "five");
             s.SetFloat(k, 5.f);
         },
         kIntDefault, 5.f, kStringDefault},
    };
}

void ExpectReads(const SettingsStore& store, const std::string& key, const Entry& e) {
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(store.HasKey(key));
    EXPECT_EQ(store.GetInt(key, kIntDefault), e.asInt);
    float f = store.GetFloat(key, kFloatDefault);
    if (std::isnan(e.asFloat)) {
        EXPECT_TRUE(std::isnan(f));
    } else {
        EXPECT_EQ(std::memcmp(&f, &e.asFloat, sizeof f), 0) << f << " != " << e.asFloat;
    }
    EXPECT_EQ(store.GetString(key, kStringDefault), e.asString);
}

TEST(SettingsStore, MissingKeysReadAsTheDefaults) {
    auto store = SettingsStore::InMemory();
    EXPECT_FALSE(store->HasKey("missing"));
    EXPECT_EQ(store->GetInt("missing"), 0);
    EXPECT_EQ(store->GetFloat("missing"), 0.f);
    EXPECT_EQ(store->GetString("missing"), "");
    EXPECT_EQ(store->GetInt("missing", kIntDefault), kIntDefault);
    EXPECT_EQ(store->GetFloat("missing", kFloatDefault), kFloatDefault);
    EXPECT_EQ(store->GetString("missing", kStringDefault), kStringDefault);
}

TEST(SettingsStore, TypeRulesHoldInMemoryAndAfterReopening) {
    const auto entries = Entries();
    auto memory = SettingsStore::InMemory();
    ScratchDir dir;
    {
        auto file = SettingsStore::Open(dir / "settings.db");
        ASSERT_TRUE(file->IsPersistent());
        for (const Entry& e : entries) {
            e.set(*memory, e.name);
            e.set(*file, e.name);
            ExpectReads(*file, e.name, e);  // served from the cache before any commit
        }
        EXPECT_TRUE(file->Commit());
    }
    auto reopened = SettingsStore::Open(dir / "settings.db");
    for (const Entry& e : entries) {
        ExpectReads(*memory, e.name, e);
        ExpectReads(*reopened, e.name, e);
    }
}

TEST(SettingsStore, DeletedKeysStayDeletedAfterReopening) {
    ScratchDir dir;
    {
        auto store = SettingsStore::Open(dir / "settings.db");
        store->SetInt("kept", 1);
        store->SetInt("gone", 2);
        store->SetString("gone in the same frame", "x");
        ASSERT_TRUE(store->Commit());
        store->DeleteKey("gone");
        store->SetString("gone in the same frame", "y");
        store->DeleteKey("gone in the same frame");
        store->DeleteKey("never there");
        EXPECT_FALSE(store->HasKey("gone"));
        EXPECT_EQ(store->GetInt("gone", kIntDefault), kIntDefault);
        // Closing commits what is queued.
    }
    auto store = SettingsStore::Open(dir / "settings.db");
    EXPECT_EQ(store->GetInt("kept"), 1);
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_FALSE(store->HasKey("gone in the same frame"));
    EXPECT_FALSE(store->HasKey("never there"));
}

// Counts the transactions in a write-ahead log: frames of the current generation (matching salt)
// whose header records a database size, which only a commit's last frame does.
int CommittedTransactionsInLog(const std::filesystem::path& wal) {
    std::ifstream in(wal, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
               uint32_t(bytes[at + 3]);
    };
    if (bytes.size() < 32) return 0;
    const size_t pageSize = u32(8);
    const uint32_t salt1 = u32(16), salt2 = u32(20);
    int commits = 0;
    for (size_t frame = 32; frame + 24 + pageSize <= bytes.size(); frame += 24 + pageSize) {
        if (u32(frame + 8) != salt1 || u32(frame + 12) != salt2) break;
        if (u32(frame + 4) != 0) ++commits;
    }
    return commits;
}

TEST(SettingsStore, EachCommitIsOneTransactionAndNothingReachesTheFileBefore) {
    ScratchDir dir;
    const auto path = dir / "settings.db";
    auto store = SettingsStore::Open(path);
    sqlite3* peer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &peer, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto rowsSeenByPeer = [&] {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(peer, "SELECT count(*) FROM settings", -1, &stmt, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        int rows = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return rows;
    };
    const int before = CommittedTransactionsInLog(dir / "settings.db-wal");

    for (int i = 0; i < 100; ++i) store->SetInt(Numbered("key", i), i);
    store->SetInt("key0", -1);  // twice in a frame is still one change
    EXPECT_EQ(store->PendingChanges(), 100u);
    EXPECT_EQ(rowsSeenByPeer(), 0);
    ASSERT_TRUE(store->Commit());
    EXPECT_EQ(store->PendingChanges(), 0u);
    EXPECT_EQ(rowsSeenByPeer(), 100);
    EXPECT_EQ(CommittedTransactionsInLog(dir / "settings.db-wal"), before + 1);

    for (int i = 0; i < 50; ++i) store->DeleteKey(Numbered("key", i));
    for (int i = 0; i < 50; ++i) store->SetFloat(Numbered("other", i), float(i));
    EXPECT_EQ(rowsSeenByPeer(), 100);
    ASSERT_TRUE(store->Commit());
    EXPECT_EQ(rowsSeenByPeer(), 100);
    EXPECT_EQ(CommittedTransactionsInLog(dir / "settings.db-wal"), before + 2);

    ASSERT_TRUE(store->Commit());  // nothing queued: no transaction
    EXPECT_EQ(CommittedTransactionsInLog(dir / "settings.db-wal"), before + 2);
    sqlite3_close(peer);
}

// The log is capped at about 6 MB (with a commit's pages on top); past 8 MB it is not held.
constexpr std::uintmax_t kLogBound = 8u << 20;

// What frame `frame` of the tests below stores under each of its 100 keys.
std::string FrameValue(int frame) {
    return Numbered("frame ", frame) + std::string(20, 'x');
}

void SetFrame(SettingsStore& store, int frame) {
    for (int k = 0; k < 100; ++k) store.SetString(Numbered("progress.", k), FrameValue(frame));
}

void ExpectFrameStored(const std::filesystem::path& path, int frame) {
    auto reopened = SettingsStore::Open(path);
    for (int k = 0; k < 100; ++k) {
        EXPECT_EQ(reopened->GetString(Numbered("progress.", k), ""), FrameValue(frame)) << "key " << k;
    }
}

// A minute of 60 Hz frames that each change 100 keys (the settings of a busy game scene), here
// back to back. The background checkpoints keep the write-ahead log near its threshold, or it
// grows by hundreds of kilobytes a second for as long as the game runs and a reopen replays all
// of it; a checkpointer that gets little time makes the commits wait at the log's cap instead.
TEST(SettingsStore, TheWriteAheadLogStaysBoundedOverLongRuns) {
    ScratchDir dir;
    const auto path = dir / "settings.db";
    const auto wal = dir / "settings.db-wal";
    std::uintmax_t largest = 0;
    {
        auto store = SettingsStore::Open(path);
        for (int frame = 0; frame < 60 * 60; ++frame) {
            SetFrame(*store, frame);
            ASSERT_TRUE(store->Commit());
            largest = std::max(largest, std::filesystem::file_size(wal));
        }
        EXPECT_LT(largest, kLogBound) << "the log reached " << largest << " bytes";
    }
    ExpectFrameStored(path, 60 * 60 - 1);
}

}  // namespace

struct SettingsStoreTestAccess {
    static std::mutex& Gate(SettingsStore& store) { return store.checkpointGate(); }
};

namespace {

// While the background checkpointer starts the log over (it holds the gate, with disk flushes
// inside), the end-of-frame commit returns at once and its changes go with the next frame's;
// a commit that must land now (Save, quit) waits as before.
TEST(SettingsStore, TheEndOfFrameCommitNeverWaitsForTheCheckpointer) {
    ScratchDir dir;
    const auto path = dir / "settings.db";
    {
        auto store = SettingsStore::Open(path);
        store->SetInt("first", 1);
        {
            std::lock_guard checkpointing(SettingsStoreTestAccess::Gate(*store));
            EXPECT_TRUE(store->CommitWithoutWaiting());
            EXPECT_EQ(store->PendingChanges(), 1u);
            store->SetInt("second", 2);
            EXPECT_TRUE(store->CommitWithoutWaiting());
            EXPECT_EQ(store->PendingChanges(), 2u);
        }
        auto peek = SettingsStore::Open(path);  // what a kill now would leave
        EXPECT_FALSE(peek->HasKey("first"));
        peek.reset();
        EXPECT_TRUE(store->CommitWithoutWaiting());
        EXPECT_EQ(store->PendingChanges(), 0u);
    }
    auto reopened = SettingsStore::Open(path);
    EXPECT_EQ(reopened->GetInt("first"), 1);
    EXPECT_EQ(reopened->GetInt("second"), 2);
}

// Counts the disk flushes SQLite asks for, per thread, through a file-system layer put in front
// of the default one for the life of the object (as the default, so every connection opened
// meanwhile goes through it). A Hold stops the flushes of other threads meanwhile; a RefuseOpens
// makes their opens fail.
class FileLayer {
public:
    FileLayer() {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "flush-counter";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
        vfs_.pNext = nullptr;
        vfs_.xOpen = &Open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FileLayer() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }
    FileLayer(const FileLayer&) = delete;
    FileLayer& operator=(const FileLayer&) = delete;

    static int OnThisThread() { return onThisThread_; }
    static int All() { return all_.load(); }

    // While it is held, a flush asked for on a thread other than the holder's waits for its
    // release: the background checkpointer stops at its first one, in the middle of a copy.
    class Hold {
    public:
        Hold() {
            std::lock_guard lock(holdMutex_);
            held_ = true;
            holder_ = std::this_thread::get_id();
        }
        ~Hold() { Release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        void Release() {
            {
                std::lock_guard lock(holdMutex_);
                held_ = false;
            }
            released_.notify_all();
        }
    };
    class RefuseOpens {
    public:
        RefuseOpens() {
            std::lock_guard lock(holdMutex_);
            refusing_ = true;
            holder_ = std::this_thread::get_id();
        }
        ~RefuseOpens() {
            std::lock_guard lock(holdMutex_);
            refusing_ = false;
        }
        RefuseOpens(const RefuseOpens&) = delete;
        RefuseOpens& operator=(const RefuseOpens&) = delete;
    };
    // Flushes that have waited for a Hold.
    static int Held() {
        std::lock_guard lock(holdMutex_);
        return heldFlushes_;
    }
    // Waits until more than `count` flushes have waited for a Hold.
    static void AwaitHeld(int count) {
        std::unique_lock lock(holdMutex_);
        released_.wait(lock, [&] { return heldFlushes_ > count; });
    }

private:
    static void WaitWhileHeld() {
        std::unique_lock lock(holdMutex_);
        if (!held_ || std::this_thread::get_id() == holder_) return;
        ++heldFlushes_;
        released_.notify_all();
        released_.wait(lock, [] { return !held_; });
    }

    struct File {
        sqlite3_file file;
        sqlite3_file* real;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        file->file.pMethods = nullptr;
        {
            std::lock_guard lock(holdMutex_);
            if (refusing_ && std::this_thread::get_id() != holder_) return SQLITE_CANTOPEN;
        }
        int rc = base_->xOpen(base_, name, file->real, flags, outFlags);
        if (file->real->pMethods) {
            std::call_once(methodsMade_, [&] { MakeMethods(file->real->pMethods); });
            file->file.pMethods = &methods_;
        }
        return rc;
    }

    // Every method passes through to the real file; xSync counts first.
    static void MakeMethods(const sqlite3_io_methods* real) {
        methods_ = *real;
        methods_.xClose = [](sqlite3_file* f) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xClose(r);
        };
        methods_.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
            return Real(f)->pMethods->xRead(Real(f), p, n, at);
        };
        methods_.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
            return Real(f)->pMethods->xWrite(Real(f), p, n, at);
        };
        methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return Real(f)->pMethods->xTruncate(Real(f), size);
        };
        methods_.xSync = [](sqlite3_file* f, int flags) {
            ++onThisThread_;
            ++all_;
            WaitWhileHeld();
            return Real(f)->pMethods->xSync(Real(f), flags);
        };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return Real(f)->pMethods->xFileSize(Real(f), size);
        };
        methods_.xLock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); };
        methods_.xUnlock = [](sqlite3_file* f, int level) {
            return Real(f)->pMethods->xUnlock(Real(f), level);
        };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
        };
        methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return Real(f)->pMethods->xFileControl(Real(f), op, arg);
        };
        methods_.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
            return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
        };
        if (real->iVersion >= 2) {
            methods_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
            };
            methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
            };
            methods_.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
            methods_.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
                return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
            };
        }
        if (real->iVersion >= 3) {
            methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
                return Real(f)->pMethods->xFetch(Real(f), at, n, out);
            };
            methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
                return Real(f)->pMethods->xUnfetch(Real(f), at, p);
            };
        }
    }

    static inline sqlite3_vfs* base_ = nullptr;
    static inline sqlite3_io_methods methods_{};
    static inline std::once_flag methodsMade_;
    static inline thread_local int onThisThread_ = 0;
    static inline std::atomic<int> all_{0};
    static inline std::mutex holdMutex_;
    static inline std::condition_variable released_;
    static inline bool held_ = false;
    static inline bool refusing_ = false;
    static inline std::thread::id holder_;
    static inline int heldFlushes_ = 0;
    sqlite3_vfs vfs_{};
};

// How many times the write-ahead log has started over since it was created (its header counts).
std::uint32_t LogRestarts(const std::filesystem::path& wal) {
    std::ifstream in(wal, std::ios::binary);
    unsigned char header[16] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
    return std::uint32_t(header[12]) << 24 | std::uint32_t(header[13]) << 16 |
           std::uint32_t(header[14]) << 8 | std::uint32_t(header[15]);
}

// A disk flush takes milliseconds, so none may happen in the game thread's end-of-frame commit:
// not the first frame's (the first write into an empty log flushes its header), and not one of a
// frame that comes while the checkpointer has just copied the whole log (the first write into a
// wholly copied log starts it over, and flushes). Frames here come back to back, faster than the
// disk, through several restarts of the log.
TEST(SettingsStore, TheGameThreadNeverFlushesTheDiskInAFramesCommit) {
    FileLayer flushes;
    ScratchDir dir;
    const auto wal = dir / "settings.db-wal";
    std::vector<std::string> keys;
    for (int k = 0; k < 1000; ++k) keys.push_back(Numbered("progress.", k));
    {
        auto store = SettingsStore::Open(dir / "settings.db");
        const std::uint32_t restartsAtOpen = LogRestarts(wal);
        const int elsewhereAtOpen = FileLayer::All() - FileLayer::OnThisThread();
        int inCommits = 0;
        int frame = 0;
        for (; frame < 200000 && LogRestarts(wal) < restartsAtOpen + 4; ++frame) {
            for (int k = 0; k < 100; ++k)
                store->SetString(keys[size_t((frame * 37 + k * 10) % 1000)],
                                 Numbered("frame ", frame) + std::string(80, 'x'));
            const int before = FileLayer::OnThisThread();
            ASSERT_TRUE(store->CommitWithoutWaiting());
            inCommits += FileLayer::OnThisThread() - before;
        }
        EXPECT_EQ(inCommits, 0) << "over " << frame << " frames";
        EXPECT_GE(LogRestarts(wal), restartsAtOpen + 4)
            << "the log did not start over within " << frame << " frames";
        EXPECT_GT(FileLayer::All() - FileLayer::OnThisThread(), elsewhereAtOpen);
    }
}

// A checkpointer that gets no time at all (here stopped at its first flush): the end-of-frame
// commits write until the log reaches its cap, then keep their changes queued (each key once)
// without waiting; a commit that has to land waits for the checkpointer and lands in a log
// started over. Nothing is lost.
TEST(SettingsStore, AStalledCheckpointerStopsTheLogAtItsCap) {
    FileLayer flushes;
    ScratchDir dir;
    const auto path = dir / "settings.db";
    const auto wal = dir / "settings.db-wal";
    constexpr int kFrames = 3000;  // some 35 MB of log if nothing held it
    {
        auto store = SettingsStore::Open(path);
        const int heldBefore = FileLayer::Held();
        FileLayer::Hold checkpointerStopped;
        std::uintmax_t largest = 0;
        std::size_t mostQueued = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            SetFrame(*store, frame);
            ASSERT_TRUE(store->CommitWithoutWaiting());
            largest = std::max(largest, std::filesystem::file_size(wal));
            mostQueued = std::max(mostQueued, store->PendingChanges());
        }
        // However late the checkpointer came to its flush, it has not started the log over.
        FileLayer::AwaitHeld(heldBefore);
        EXPECT_LT(largest, kLogBound) << "the log reached " << largest << " bytes";
        EXPECT_EQ(store->PendingChanges(), 100u);
        EXPECT_EQ(mostQueued, 100u);

        const std::uint32_t restarts = LogRestarts(wal);
        checkpointerStopped.Release();
        ASSERT_TRUE(store->Commit());
        EXPECT_EQ(store->PendingChanges(), 0u);
        EXPECT_GT(LogRestarts(wal), restarts);
        // The checkpointer's write that started the log over, then this commit.
        EXPECT_EQ(CommittedTransactionsInLog(wal), 2);
    }
    ExpectFrameStored(path, kFrames - 1);
}

// Commits (each waiting for an attempt of the checkpointer at the cap) until the log is past
// 8 MB, from frame `frame` on; they go on past the cap with one report that gives `reason`.
void ExpectCommitsGoPastTheCap(SettingsStore& store, const std::filesystem::path& path, int& frame,
                               const std::string& reason) {
    const auto wal = path.parent_path() / "settings.db-wal";
    StderrCapture capture;
    const int first = frame;
    for (; frame < first + 20000 && std::filesystem::file_size(wal) < kLogBound; ++frame) {
        SetFrame(store, frame);
        ASSERT_TRUE(store.Commit());
    }
    EXPECT_GE(std::filesystem::file_size(wal), kLogBound) << "after " << frame - first << " frames";
    std::string err = capture.Stop();
    EXPECT_EQ(StderrCapture::Lines(err), 1) << err;
    EXPECT_NE(err.find(path.string()), std::string::npos) << err;
    EXPECT_NE(err.find(reason), std::string::npos) << err;
}

// Once the checkpointer can do its work again, a waiting commit finds the log started over.
void ExpectTheLogStartsOverAgain(SettingsStore& store, int frame) {
    const auto wal = store.file().parent_path() / "settings.db-wal";
    const std::uint32_t restarts = LogRestarts(wal);
    SetFrame(store, frame);
    ASSERT_TRUE(store.Commit());
    EXPECT_GT(LogRestarts(wal), restarts);
    EXPECT_EQ(CommittedTransactionsInLog(wal), 2);
}

// Another connection that keeps reading an old state of the store keeps the checkpointer from
// copying the log: commits go on past the cap rather than wait for ever, with one report.
TEST(SettingsStore, CommitsGoPastTheCapWhileAReaderKeepsTheLog) {
    ScratchDir dir;
    const auto path = dir / "settings.db";
    auto store = SettingsStore::Open(path);
    store->SetInt("early", 1);
    ASSERT_TRUE(store->Commit());
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM settings;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    int frame = 0;
    ExpectCommitsGoPastTheCap(*store, path, frame, "reading");
    ASSERT_EQ(sqlite3_exec(reader, "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
    ExpectTheLogStartsOverAgain(*store, frame);
    store.reset();
    ExpectFrameStored(path, frame);
    EXPECT_EQ(SettingsStore::Open(path)->GetInt("early"), 1);
}

// A checkpointer that cannot open the store never starts the log over: once it has failed at
// the cap, the end-of-frame commits write past the cap too instead of queueing for ever.
TEST(SettingsStore, CommitsGoPastTheCapWhenTheCheckpointerCannotOpenTheStore) {
    FileLayer layer;
    ScratchDir dir;
    const auto path = dir / "settings.db";
    auto store = SettingsStore::Open(path);
    int frame = 0;
    {
        FileLayer::RefuseOpens refused;
        ExpectCommitsGoPastTheCap(*store, path, frame, "cannot be opened");
        for (int more = 0; more < 3; ++more, ++frame) {
            SetFrame(*store, frame);
            ASSERT_TRUE(store->CommitWithoutWaiting());
            EXPECT_EQ(store->PendingChanges(), 0u);
        }
    }
    ExpectTheLogStartsOverAgain(*store, frame);
    store.reset();
    ExpectFrameStored(path, frame);
}

// A commit writes its rows many to a statement, in statements of a few sizes; every count of
// rows around those sizes, with every type and deletes among them, must come back whole.
TEST(SettingsStore, CommitsOfAnySizeComeBackWhole) {
    const auto entries = Entries();
    for (int rows : {1, 2, 3, 31, 32, 33, 63, 64, 65, 100, 517}) {
        SCOPED_TRACE(Numbered("rows ", rows));
        ScratchDir dir;
        const auto path = dir / "settings.db";
        {
            auto store = SettingsStore::Open(path);
            store->SetInt("deleted", 1);
            ASSERT_TRUE(store->Commit());
            store->DeleteKey("deleted");
            for (int i = 0; i < rows; ++i)
                entries[size_t(i) % entries.size()].set(*store, Numbered("key", i));
            ASSERT_TRUE(store->CommitWithoutWaiting());
            ASSERT_EQ(store->PendingChanges(), 0u);
            store->SetInt("late", 2);  // goes with the close
        }
        auto reopened = SettingsStore::Open(path);
        for (int i = 0; i < rows; ++i)
            ExpectReads(*reopened, Numbered("key", i), entries[size_t(i) % entries.size()]);
        EXPECT_FALSE(reopened->HasKey(Numbered("key", rows)));
        EXPECT_FALSE(reopened->HasKey("deleted"));
        EXPECT_EQ(reopened->GetInt("late"), 2);
    }
}

TEST(SettingsStore, DeleteAllThenSetsInOneFrame) {
    ScratchDir dir;
    const auto path = dir / "settings.db";
    {
        auto store = SettingsStore::Open(path);
        store->SetInt("a", 1);
        store->SetInt("b", 2);
        store->SetString("c", "3");
        ASSERT_TRUE(store->Commit());

        store->SetInt("early", 9);  // set before the delete-all of the same frame: gone too
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("a"));
        store->SetInt("b", 20);
        store->SetString("d", "new");
        store->SetInt("e", 5);
        store->DeleteKey("e");
        EXPECT_EQ(store->GetInt("b"), 20);
        ASSERT_TRUE(store->Commit());

        // A delete-all alone, then more sets in the following frame.
        store->DeleteAll();
        store->SetInt("b", 21);
        ASSERT_TRUE(store->Commit());
        store->SetInt("f", 6);
        ASSERT_TRUE(store->Commit());
    }
    auto store = SettingsStore::Open(path);
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("c"));
    EXPECT_FALSE(store->HasKey("d"));
    EXPECT_FALSE(store->HasKey("e"));
    EXPECT_FALSE(store->HasKey("early"));
    EXPECT_EQ(store->GetInt("b"), 21);
    EXPECT_EQ(store->GetInt("f"), 6);
}

TEST(SettingsStore, HostileKeysAreJustKeys) {
    const std::vector<std::string> keys = {
        "x'); DROP TABLE settings; --",
        "'",
        "\"",
        "%",
        "_",
        "*",
        "",
        " ",
        "key",
        "KEY",
        "key ",
        std::string("key\0hidden", 10),
        "\xff\xfe not UTF-8",
        "ключ",
        "🚗💥",
        "line\nbreak",
        std::string(10000, 'k'),
    };
    ScratchDir dir;
    {
        auto store = SettingsStore::Open(dir / "settings.db");
        for (size_t i = 0; i < keys.size(); ++i) store->SetString(keys[i], "value of " + keys[i]);
        ASSERT_TRUE(store->Commit());
    }
    auto store = SettingsStore::Open(dir / "settings.db");
    for (const std::string& key : keys) {
        EXPECT_EQ(store->GetString(key), "value of " + key) << key;
    }
    // The table survived and holds exactly these keys, each kept apart from its look-alikes.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM settings", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), int(keys.size()));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST(SettingsStore, AStoreWithNothingToReadOpensSilently) {
    ScratchDir dir;
    StderrCapture capture;
    {
        auto store = SettingsStore::Open(dir / "nested" / "data" / "settings.db");
        EXPECT_TRUE(store->IsPersistent());
        store->SetInt("a", 1);
    }
    auto store = SettingsStore::OpenInDirectory(dir / "nested" / "data");
    EXPECT_EQ(store->file(), dir / "nested" / "data" / "settings.db");
    EXPECT_EQ(store->GetInt("a"), 1);
    EXPECT_EQ(capture.Stop(), "");
}

class SettingsFacade : public testing::Test {
protected:
    void TearDown() override { Settings::Uninstall(); }
};

TEST_F(SettingsFacade, WorksInMemoryWhenNothingIsInstalled) {
    Settings::SetInt("coins", 10);
    Settings::SetFloat("volume", 0.5f);
    Settings::SetString("name", "Ann");
    EXPECT_TRUE(Settings::HasKey("coins"));
    EXPECT_EQ(Settings::GetInt("coins"), 10);
    EXPECT_EQ(Settings::GetFloat("volume"), 0.5f);
    EXPECT_EQ(Settings::GetString("name"), "Ann");
    EXPECT_EQ(Settings::GetInt("name", 3), 3);
    EXPECT_TRUE(Settings::Save());
    Settings::DeleteKey("coins");
    EXPECT_FALSE(Settings::HasKey("coins"));
    Settings::DeleteAll();
    EXPECT_FALSE(Settings::HasKey("volume"));

    // A runtime torn down leaves nothing behind for the next one.
    Settings::SetInt("left over", 1);
    auto previous = Settings::Uninstall();
    EXPECT_FALSE(previous->IsPersistent());
    EXPECT_FALSE(Settings::HasKey("left over"));
}

TEST_F(SettingsFacade, SaveWritesTheInstalledStore) {
    ScratchDir dir;
    Settings::Install(SettingsStore::OpenInDirectory(dir.path()));
    Settings::SetInt("level", 4);
    Settings::SetString("car", "van");
    EXPECT_TRUE(Settings::Save());
    Settings::SetInt("unsaved but closed", 1);

    // Installing another store commits and closes the previous one.
    Settings::Install(nullptr);
    EXPECT_FALSE(Settings::HasKey("level"));

    Settings::Install(SettingsStore::OpenInDirectory(dir.path()));
    EXPECT_EQ(Settings::GetInt("level"), 4);
    EXPECT_EQ(Settings::GetString("car"), "van");
    EXPECT_EQ(Settings::GetInt("unsaved but closed"), 1);

    Settings::SetInt("level", 5);
    auto store = Settings::Uninstall();
    ASSERT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->PendingChanges(), 1u);
    EXPECT_EQ(store->GetInt("level"), 5);
}

TEST_F(SettingsFacade, WorkerThreadsMayReadWhileTheGameThreadWrites) {
    constexpr int kKeys = 20000;
    std::atomic<bool> done{false};
    std::atomic<long> wrong{0};
    std::thread reader([&] {
        while (!done.load()) {
            for (int i = 0; i < kKeys; i += 97) {
                // A key is either not written yet or holds its own number.
                int v = Settings::GetInt(Numbered("k", i), -1);
                if (v != -1 && v != i) ++wrong;
                if (Settings::GetString("s", "").size() % 3 != 0) ++wrong;
            }
        }
    });
    for (int i = 0; i < kKeys; ++i) {
        Settings::SetInt(Numbered("k", i), i);  // grows the table many times
        Settings::SetString("s", std::string(size_t(i % 50) * 3, 'x'));
        if (i % 1000 == 0) Settings::Save();
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(Settings::GetInt(Numbered("k", kKeys - 1)), kKeys - 1);
}

// Sets or clears an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvVar() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultDataDirectory, FollowsTheBaseDirectoryRules) {
    struct Case {
        const char* xdg;
        const char* home;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/ann", "/data/xdg/crashcar"},
        {nullptr, "/home/ann", "/home/ann/.local/share/crashcar"},
        {"", "/home/ann", "/home/ann/.local/share/crashcar"},
        {"relative/dir", "/home/ann", "/home/ann/.local/share/crashcar"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(DefaultDataDirectory(), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

TEST(DefaultDataDirectory, NoDirectoryMeansAStoreInMemory) {
    StderrCapture capture;
    auto store = SettingsStore::OpenInDirectory({});
    std::string err = capture.Stop();
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_EQ(StderrCapture::Lines(err), 1) << err;
    store->SetInt("a", 1);
    EXPECT_EQ(store->GetInt("a"), 1);
    EXPECT_TRUE(store->Commit());
}

}  // namespace
}  // namespace engine
