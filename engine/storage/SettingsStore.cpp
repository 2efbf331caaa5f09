#include "engine/storage/SettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace engine {

namespace fs = std::filesystem;

namespace {

// A second instance of the game may hold the write lock for a moment; waiting longer than this
// would stall the frame, so the commit fails, stays queued and is retried next frame.
constexpr int kBusyTimeoutMs = 20;

// The type check is spelled out: "type IN (...)" builds a temporary index on every row written,
// which made commits three times slower.
constexpr const char* kSchema =
    "CREATE TABLE settings("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type = 'int' OR type = 'float' OR type = 'text'),"
    " value_int INTEGER,"
    " value_real REAL,"
    " value_text TEXT"
    ") WITHOUT ROWID;"
    "PRAGMA user_version = 1;";

void Report(const std::string& message) {
    std::string line = "settings: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string Quoted(const fs::path& p) {
    std::string text = "\"";
    text += p.string();
    text += '"';
    return text;
}

fs::path WithSuffix(const fs::path& p, std::string_view suffix) {
    fs::path result = p;
    result += std::string(suffix);
    return result;
}

// Integrity reports run over several lines; a report is one line.
std::string OneLine(std::string text) {
    constexpr std::size_t kMax = 300;
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return text;
}

std::string SqliteError(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int sys = db ? sqlite3_system_errno(db) : 0;
    if (sys != 0 && (rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_NOTADB) {
        text += " (";
        text += std::strerror(sys);
        text += ")";
    }
    return text;
}

// Executes SQL without results; on failure returns the error text.
std::string Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc == SQLITE_OK) return {};
    std::string text = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    return text;
}

// Runs a statement that yields one text row (pragmas) into `out`; false with `error` set on failure.
bool QueryText(sqlite3* db, const char* sql, std::string& out, std::string& error) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            out = text ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) error = SqliteError(db, rc);
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK;
}

// A write that changes nothing: the schema version rewritten with its own value. Into a log that
// is empty or wholly copied, it starts the log (over), which flushes the log's header. Returns
// the error, if any.
std::string WriteNothing(sqlite3* db) {
    std::string text;
    std::string error;
    if (!QueryText(db, "PRAGMA user_version;", text, error)) return error;
    std::string sql =
        "BEGIN IMMEDIATE; PRAGMA user_version = " + std::to_string(std::atoi(text.c_str())) + "; COMMIT;";
    error = Exec(db, sql.c_str());
    if (!error.empty()) Exec(db, "ROLLBACK;");
    return error;
}

void RemoveStoreFiles(const fs::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(WithSuffix(file, suffix), ec);
}

// Creates an empty store with its schema under a temporary name and renames it into place, so
// `file` is either absent or a complete store even if the process dies half-way.
std::string CreateFresh(const fs::path& file) {
    fs::path temp = WithSuffix(file, ".new");
    RemoveStoreFiles(temp);
    // Made here first for a plain reason when the directory refuses it (the database library
    // reports a later, misleading error). An empty file is an empty database to the library.
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string error;
    if (rc != SQLITE_OK) {
        error = SqliteError(db, rc);
    } else {
        error = Exec(db, "PRAGMA journal_mode = WAL;");
        if (error.empty()) error = Exec(db, kSchema);
    }
    rc = sqlite3_close(db);
    if (error.empty() && rc != SQLITE_OK) error = sqlite3_errstr(rc);
    if (error.empty()) {
        std::error_code ec;
        fs::rename(temp, file, ec);
        if (ec) error = ec.message();
    }
    if (!error.empty()) RemoveStoreFiles(temp);
    return error;
}

std::string TimeStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// Renames a bad store (with its side files) to "<name>.corrupt-<UTC time>[-n]". Returns the new
// name, or an empty path with `error` set.
fs::path MoveAside(const fs::path& file, std::string& error) {
    std::error_code ec;
    fs::path base = WithSuffix(file, ".corrupt-" + TimeStamp());
    fs::path aside = base;
    for (int n = 2; fs::symlink_status(aside, ec).type() != fs::file_type::not_found; ++n) {
        aside = WithSuffix(WithSuffix(base, "-"), std::to_string(n));
    }
    fs::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    // The write-ahead log belongs to the old file: left in place it would be replayed into the
    // fresh store. The shared-memory index is rebuilt from the log and can go.
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path side = WithSuffix(file, suffix);
        if (fs::symlink_status(side, ec).type() != fs::file_type::not_found) {
            fs::rename(side, WithSuffix(aside, suffix), ec);
            if (ec) fs::remove(side, ec);
        }
    }
    fs::remove(WithSuffix(file, "-shm"), ec);
    return aside;
}

}  // namespace

fs::path DefaultDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are to be ignored, as the XDG base-directory rules say.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "crashcar";
    const char* home = std::getenv("HOME");
    if (home && *home && fs::path(home).is_absolute())
        return fs::path(home) / ".local" / "share" / "crashcar";
    return {};
}

std::unique_ptr<SettingsStore> SettingsStore::InMemory() {
    return std::unique_ptr<SettingsStore>(new SettingsStore);
}

std::unique_ptr<SettingsStore> SettingsStore::OpenInDirectory(const fs::path& dataDirectory) {
    if (dataDirectory.empty()) {
        Report(
            "no data directory is known (XDG_DATA_HOME and HOME are unset); settings are kept in memory "
            "only and will not be saved");
        return InMemory();
    }
    return Open(dataDirectory / kFileName);
}

std::unique_ptr<SettingsStore> SettingsStore::Open(const fs::path& file) {
    auto store = InMemory();
    fs::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        Report("cannot create the data directory " + Quoted(dir) + " (" +
               (ec ? ec.message() : std::string("not a directory")) +
               "); settings are kept in memory only and will not be saved");
        return store;
    }

    if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) {
        std::string error = CreateFresh(file);
        if (!error.empty()) {
            Report("cannot create " + Quoted(file) + " (" + error +
                   "); settings are kept in memory only and will not be saved");
            return store;
        }
    }

    std::string problem = store->Load(file);
    if (problem.empty()) return store;

    std::string error;
    fs::path aside = MoveAside(file, error);
    if (aside.empty()) {
        Report(Quoted(file) + " " + problem + ", and it cannot be moved aside (" + error +
               "); settings are kept in memory only and will not be saved");
        return store;
    }
    error = CreateFresh(file);
    if (error.empty()) error = store->Load(file);
    if (!error.empty()) {
        Report(Quoted(file) + " " + problem + "; moved it to " + Quoted(aside) +
               ", but a fresh store cannot be created there (" + error +
               "); settings are kept in memory only and will not be saved");
        return store;
    }
    Report(Quoted(file) + " " + problem + "; moved it to " + Quoted(aside) + " and started a fresh store");
    return store;
}

// A second connection that folds the write-ahead log back into the database when the log has
// grown, and then starts the log over. Both need disk flushes, which must stay out of a frame's
// commit (a flush takes milliseconds on common disks).
//
// Copying is a passive checkpoint, which never blocks the main connection. Starting over is the
// delicate part: the first write into a log that starts over flushes the log's header to the disk
// before anything lands behind it (else a power cut could bring back part of the copied log over
// newer pages), and holds the write lock meanwhile. SQLite has whichever connection writes first
// into a wholly copied log start it over, so if a passive checkpoint ever copied the whole log,
// the next frame's commit would start it over itself and flush the disk inside the frame. Two
// things prevent that:
// - the pin: a read transaction held open on a third connection while the copying runs. The
//   copy stops where the pin began reading, and no writer can start the log over while a reader
//   uses it, so a commit in the meantime appends as usual;
// - the gate, which every commit passes: the checkpointer holds it while it lets go of the pin,
//   copies what came since and starts the log over with a write of its own (which changes
//   nothing). It takes the gate just after a frame's commit, so that this fits in the time until
//   the next one. A commit that comes while the gate is held waits for it (a commit never returns
//   before its changes are in the log), except the end-of-frame commit, which leaves its changes
//   queued for the next frame instead (CommitWithoutWaiting), so the game thread never waits
//   for the disk.
// Nothing of this bounds the log by itself: a checkpointer that gets little time (a loaded
// machine, a slow disk) falls behind a writer that commits faster than it copies, and the log
// would grow for as long as that lasts (a reopen replays all of it). So the log has a cap, three
// cycles' worth, which a game at 60 frames a second never meets on a working disk. At the cap,
// commits stop writing until the checkpointer has started the log over: the end-of-frame commit
// leaves its changes queued, as it does while the gate is held (the queue holds each changed key
// once, so it is bounded by the keys); Commit waits, and the checkpointer, seeing the log at the
// cap, takes the gate without waiting for a frame's commit that will not come. When the
// checkpointer cannot start the log over (it cannot open its connections, another connection
// keeps reading an old part of the log, a checkpoint fails), commits go on past the cap rather
// than queue forever: Commit after one more attempt of the checkpointer, the end-of-frame commit
// as soon as the last attempt failed. That is reported once, until the log is back under the cap.
// An interrupted checkpoint leaves the store intact.
class SettingsStore::Checkpointer {
public:
    // About 2 MB of 4 KB pages, and the size the log's file is cut back to once it starts over:
    // above what it reaches in a cycle, so that starting over does not shrink the file just for it
    // to grow again (freeing and taking disk blocks costs disk work under the gate).
    static constexpr int kPagesBeforeCheckpoint = 512;
    static constexpr int kLogSizeLimit = 4 << 20;
    // About 6 MB: where commits stop writing until the log has started over (see above). The
    // highest a minute of back-to-back frames takes the log on a quiet machine is 3.6 MB.
    static constexpr int kPagesCap = 3 * kPagesBeforeCheckpoint;
    // How long the checkpointer waits for a frame's commit before it takes the gate anyway (a
    // game that commits nothing for that long has no commit to get in the way of).
    static constexpr std::chrono::milliseconds kCommitWait{100};

    explicit Checkpointer(fs::path file) : file_(std::move(file)), thread_([this] { Run(); }) {}
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        room_.notify_all();
        thread_.join();
    }
    // Told by every commit of the main connection, with the log's size in pages after it.
    void Committed(int logPages) {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            ++commits_;
            logPages_ = logPages;
            if (logPages >= kPagesBeforeCheckpoint) requested_ = true;
            wake = requested_ || awaitingCommit_;
        }
        if (wake) wake_.notify_one();
    }
    // Held while the last of the log is copied and the log starts over.
    std::mutex& gate() { return gate_; }

    // Whether a commit may write into the log now: yes while the log is under the cap. At the cap,
    // the end-of-frame commit (wait false) may not, unless the checkpointer's last attempt to start
    // the log over failed; a waiting commit has the checkpointer try (once more) and waits for that
    // attempt. A commit let through at the cap is reported, once until the log is back under it.
    bool MayWrite(bool wait) {
        std::unique_lock lock(mutex_);
        if (logPages_ < kPagesCap) {
            capReported_ = false;
            return true;
        }
        if (wait) {
            const std::uint64_t started = cyclesStarted_;
            requested_ = true;
            committerWaiting_ = true;
            wake_.notify_one();
            room_.wait(lock, [&] { return stop_ || logPages_ < kPagesCap || cyclesEnded_ > started; });
            committerWaiting_ = false;
            if (logPages_ < kPagesCap) {
                capReported_ = false;
                return true;
            }
        } else if (!failed_) {
            return false;
        }
        if (!capReported_) {
            capReported_ = true;
            std::string message = "the write-ahead log of " + Quoted(file_) + " has reached " +
                                  std::to_string(kPagesCap * 4 / 1024) + " MB and cannot be started over (" +
                                  (problem_.empty() ? std::string("unknown reason") : problem_) +
                                  "); commits go on and it grows until it can";
            lock.unlock();
            Report(message);
        }
        return true;
    }

private:
    // A connection learns that the file uses a write-ahead log only when it first reads it; until
    // then a checkpoint request is answered with success and copies nothing.
    sqlite3* OpenInWalMode() {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK) {
            std::string text;
            std::string error;
            if (QueryText(db, "PRAGMA schema_version;", text, error) &&
                QueryText(db, "PRAGMA journal_mode;", text, error) && text == "wal") {
                // Starting the log over cuts its file down to this.
                Exec(db, ("PRAGMA journal_size_limit = " + std::to_string(kLogSizeLimit) + ";").c_str());
                // Its only write (the one that starts the log over, below) changes nothing, so it
                // needs no flush of its own; checkpoints still flush the log and the database.
                Exec(db, "PRAGMA synchronous = NORMAL;");
                // Another instance of the game may hold the write lock for a moment.
                sqlite3_busy_timeout(db, 1000);
                // Its write that starts the log over tells how long the log is then.
                sqlite3_wal_hook(db, &Checkpointer::OnOwnCommit, this);
                return db;
            }
        }
        sqlite3_close(db);
        return nullptr;
    }

    // Begins a read on `pin` and keeps it open. A read that begins while part of the log is not
    // copied yet reads from the log, which is what holds it; nothing but this checkpointer copies,
    // and it leaves a log wholly copied only once it has started it over.
    static bool BeginPin(sqlite3* pin) {
        std::string text;
        std::string error;
        if (Exec(pin, "BEGIN;").empty() && QueryText(pin, "PRAGMA schema_version;", text, error)) return true;
        Exec(pin, "ROLLBACK;");
        return false;
    }
    static void EndPin(sqlite3* pin) { Exec(pin, "ROLLBACK;"); }

    static int OnOwnCommit(void* self, sqlite3*, const char*, int pages) {
        auto* checkpointer = static_cast<Checkpointer*>(self);
        std::lock_guard lock(checkpointer->mutex_);
        checkpointer->logPages_ = pages;
        return SQLITE_OK;
    }

    // Waits for the next commit of the main connection, at most kCommitWait; false when the
    // checkpointer is to stop. At the cap no commit writes until the log has started over (or
    // until this attempt has failed, for a commit that waits), so there is nothing to wait for.
    bool AwaitCommit() {
        std::unique_lock lock(mutex_);
        const std::uint64_t seen = commits_;
        awaitingCommit_ = true;
        wake_.wait_for(lock, kCommitWait, [&] {
            return stop_ || commits_ != seen || (logPages_ >= kPagesCap && (!failed_ || committerWaiting_));
        });
        awaitingCommit_ = false;
        return !stop_;
    }

    // One attempt to copy the log and start it over; returns what went wrong, if anything.
    std::string CheckpointAndRestart(sqlite3* db, sqlite3* pin) {
        {
            // Commits that came while the log was last started over asked again for the old log;
            // a log that is short since needs nothing yet.
            std::lock_guard lock(mutex_);
            if (logPages_ < kPagesBeforeCheckpoint) return {};
        }
        if (!BeginPin(pin)) return "a read of the store fails: " + SqliteError(pin, sqlite3_errcode(pin));
        // The bulk, without the gate: at most up to the pin, so never the whole log.
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            std::string error = "a checkpoint fails: " + SqliteError(db, rc);
            EndPin(pin);
            return error;
        }
        // Stopping: the main connection is closing, and its close copies the log itself.
        if (!AwaitCommit()) {
            EndPin(pin);
            return {};
        }
        std::lock_guard hold(gate_);
        EndPin(pin);
        int logPages = 0;
        int copiedPages = 0;
        rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copiedPages);
        if (rc != SQLITE_OK) return "a checkpoint fails: " + SqliteError(db, rc);
        if (logPages <= 0) return {};
        if (copiedPages != logPages) return "another connection is still reading an older part of the log";
        if (std::string error = WriteNothing(db); !error.empty())
            return "the log cannot start over: " + error;
        return {};
    }

    void Run() {
        sqlite3* db = nullptr;
        sqlite3* pin = nullptr;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || requested_; });
            if (stop_) break;
            requested_ = false;
            ++cyclesStarted_;
            lock.unlock();
            if (!db) db = OpenInWalMode();
            if (!pin) pin = OpenInWalMode();
            std::string problem = db && pin ? CheckpointAndRestart(db, pin)
                                            : "a second connection to the store cannot be opened";
            lock.lock();
            ++cyclesEnded_;
            failed_ = logPages_ >= kPagesCap;
            if (failed_) problem_ = std::move(problem);
            room_.notify_all();
        }
        sqlite3_close(pin);
        sqlite3_close(db);
    }

    fs::path file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stop_ = false;
    std::uint64_t commits_ = 0;
    int logPages_ = 0;
    bool awaitingCommit_ = false;
    // Attempts to start the log over, begun and ended; whether the last one left the log at the
    // cap, and why; whether a commit past the cap has been reported.
    std::uint64_t cyclesStarted_ = 0;
    std::uint64_t cyclesEnded_ = 0;
    bool failed_ = false;
    std::string problem_;
    bool capReported_ = false;
    bool committerWaiting_ = false;
    // Tells a commit waiting at the cap that an attempt has ended.
    std::condition_variable room_;
    std::mutex gate_;
    std::thread thread_;
};

int SettingsStore::OnWalCommit(void* self, sqlite3*, const char*, int pages) {
    auto* store = static_cast<SettingsStore*>(self);
    if (store->checkpointer_) store->checkpointer_->Committed(pages);
    return SQLITE_OK;
}

std::string SettingsStore::Load(const fs::path& file) {
    std::error_code ec;
    fs::file_status status = fs::status(file, ec);
    if (fs::is_directory(status)) return "is a directory, not a settings file";
    if (!fs::is_regular_file(status)) return "is not a regular file";
    if (fs::file_size(file, ec) == 0) return "is empty (zero bytes)";
    // Asking the system first gives a plainer reason than the database library would.
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::string("cannot be opened for reading and writing (") + std::strerror(errno) + ")";
    ::close(fd);

    // One thread at a time uses a store (the facade's lock sees to that), so the connection needs
    // no locking of its own; it took a tenth of a commit's time.
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::string problem;
    std::string text;
    if (rc != SQLITE_OK) {
        problem = "cannot be opened: " + SqliteError(db_, rc);
    } else {
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // Everything is checked before the first change to the file (switching it to a
        // write-ahead log rewrites its header), so a file that is not ours is set aside untouched.
        std::string error;
        if (!QueryText(db_, "PRAGMA quick_check;", text, error)) {
            problem = "is not a readable settings store: " + error;
        } else if (text != "ok") {
            problem = "is damaged (integrity check: " + OneLine(text) + ")";
        }
    }
    sqlite3_stmt* select = nullptr;
    if (problem.empty()) {
        rc = sqlite3_prepare_v2(db_, "SELECT key, type, value_int, value_real, value_text FROM settings;", -1,
                                &select, nullptr);
        if (rc != SQLITE_OK) problem = "does not hold a settings table (" + SqliteError(db_, rc) + ")";
    }
    // With a write-ahead log, synchronous=NORMAL has every commit written to the log before it
    // returns: a killed process loses nothing committed. Only a crash of the whole system may lose
    // the last commits (never the store); FULL would add a disk flush to every frame's commit.
    if (problem.empty()) {
        std::string error;
        if (!QueryText(db_, "PRAGMA journal_mode = WAL;", text, error)) {
            problem = "cannot be switched to a write-ahead log: " + error;
        } else if (text != "wal") {
            problem = "cannot use a write-ahead log (journal mode stays \"" + text + "\")";
        } else if (std::string e = Exec(db_, "PRAGMA synchronous = NORMAL;"); !e.empty()) {
            problem = "cannot be configured: " + e;
        }
    }
    int unknown = 0;
    while (problem.empty()) {
        rc = sqlite3_step(select);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            problem = "is damaged: " + SqliteError(db_, rc);
            break;
        }
        auto keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        std::string key(keyText ? keyText : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        auto typeText = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        std::string_view type = typeText ? typeText : "";
        if (type == "int") {
            cache_.insert_or_assign(std::move(key), Value(static_cast<int>(sqlite3_column_int64(select, 2))));
        } else if (type == "float") {
            // The database stores NaN as NULL.
            float value = sqlite3_column_type(select, 3) == SQLITE_NULL
                              ? std::numeric_limits<float>::quiet_NaN()
                              : static_cast<float>(sqlite3_column_double(select, 3));
            cache_.insert_or_assign(std::move(key), Value(value));
        } else if (type == "text") {
            auto value = reinterpret_cast<const char*>(sqlite3_column_text(select, 4));
            cache_.insert_or_assign(
                std::move(key), Value(std::string(value ? value : "", static_cast<std::size_t>(
                                                                          sqlite3_column_bytes(select, 4)))));
        } else {
            ++unknown;
        }
    }
    sqlite3_finalize(select);

    if (problem.empty()) {
        auto prepare = [this](const std::string& sql, sqlite3_stmt** stmt) {
            return sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        };
        rc = prepare("BEGIN IMMEDIATE;", &begin_);
        if (rc == SQLITE_OK) rc = prepare("COMMIT;", &commit_);
        for (int size = 0; rc == SQLITE_OK && size < kUpsertSizes; ++size) {
            std::string sql =
                "INSERT OR REPLACE INTO settings (key, type, value_int, value_real, value_text) VALUES ";
            for (int row = 0; row < 1 << size; ++row) sql += row == 0 ? "(?,?,?,?,?)" : ",(?,?,?,?,?)";
            rc = prepare(sql, &upserts_[size]);
        }
        if (rc == SQLITE_OK) rc = prepare("DELETE FROM settings WHERE key = ?1;", &erase_);
        if (rc == SQLITE_OK) rc = prepare("DELETE FROM settings;", &eraseAll_);
        if (rc != SQLITE_OK)
            problem = "does not hold a settings table of the expected shape (" + SqliteError(db_, rc) + ")";
    }

    if (!problem.empty()) {
        Close();
        cache_.clear();
        return problem;
    }
    file_ = file;
    // The main connection never checkpoints by itself (that would flush the disk inside a
    // frame's commit); the checkpointer does it in the background once the log has grown.
    Exec(db_, "PRAGMA wal_autocheckpoint = 0;");
    // The log of a store that was closed cleanly is empty, and the first write into it would
    // flush the disk inside the first frame's commit; this one does it now.
    WriteNothing(db_);
    checkpointer_ = std::make_unique<Checkpointer>(file);
    sqlite3_wal_hook(db_, &SettingsStore::OnWalCommit, this);
    if (unknown > 0) {
        Report(Quoted(file) + " holds " + std::to_string(unknown) +
               " entries of an unknown type; they are left in the file and not read");
    }
    return {};
}

SettingsStore::~SettingsStore() {
    Commit();
    Close();
}

void SettingsStore::Close() {
    checkpointer_.reset();
    for (sqlite3_stmt*& stmt : upserts_) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    for (sqlite3_stmt** stmt : {&begin_, &commit_, &erase_, &eraseAll_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

bool SettingsStore::HasKey(std::string_view key) const {
    return cache_.find(key) != cache_.end();
}

int SettingsStore::GetInt(std::string_view key, int def) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return def;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : def;
}

float SettingsStore::GetFloat(std::string_view key, float def) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return def;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : def;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view def) const {
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
    }
    return std::string(def);
}

void SettingsStore::MarkDirty(std::string_view key) {
    if (db_ && dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

template <class T>
void SettingsStore::Set(std::string_view key, T&& value) {
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        it->second = std::forward<T>(value);
    } else {
        cache_.emplace(std::string(key), Value(std::forward<T>(value)));
    }
    MarkDirty(key);
}

void SettingsStore::SetInt(std::string_view key, int value) {
    Set(key, value);
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = cache_.find(key);
    if (it == cache_.end()) return;
    cache_.erase(it);
    MarkDirty(key);
}

void SettingsStore::DeleteAll() {
    cache_.clear();
    dirty_.clear();
    if (db_) clearAll_ = true;
}

bool SettingsStore::Commit() {
    if (!db_ || (dirty_.empty() && !clearAll_)) return true;
    // Only this thread writes, so the log cannot grow between the two.
    checkpointer_->MayWrite(true);
    std::lock_guard gate(checkpointGate());
    return CommitHoldingGate();
}

bool SettingsStore::CommitWithoutWaiting() {
    if (!db_ || (dirty_.empty() && !clearAll_)) return true;
    std::unique_lock gate(checkpointGate(), std::try_to_lock);
    if (!gate) return true;                            // the log is being started over: next frame
    if (!checkpointer_->MayWrite(false)) return true;  // the log is at its cap: next frame, too
    return CommitHoldingGate();
}

std::mutex& SettingsStore::checkpointGate() {
    return checkpointer_->gate();
}

bool SettingsStore::CommitHoldingGate() {
    std::string error = WriteQueued();
    if (!error.empty()) {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        if (!failing_) {
            std::string message = "cannot write ";
            message += std::to_string(PendingChanges());
            Report(message + " changes to " + Quoted(file_) + ": " + error +
                   "; they stay queued and are written with a later commit");
        }
        failing_ = true;
        return false;
    }
    if (failing_) Report("the queued changes are written to " + Quoted(file_) + " again");
    failing_ = false;
    dirty_.clear();
    clearAll_ = false;
    return true;
}

// One transaction for all queued changes: a delete-all first, then the final state of every
// changed key (a delete when the key is gone, else its cached value, many rows per statement).
// Returns the error, if any.
std::string SettingsStore::WriteQueued() {
    auto run = [this](sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        std::string error = rc == SQLITE_DONE ? std::string() : SqliteError(db_, rc);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return error;
    };
    if (std::string error = run(begin_); !error.empty()) return error;
    if (clearAll_) {
        if (std::string error = run(eraseAll_); !error.empty()) return error;
    }
    rows_.clear();
    for (const std::string& key : dirty_) {
        auto it = cache_.find(key);
        if (it != cache_.end()) {
            rows_.push_back(&*it);
            continue;
        }
        sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (std::string error = run(erase_); !error.empty()) return error;
    }
    for (std::size_t done = 0; done < rows_.size();) {
        int size = kUpsertSizes - 1;
        while ((std::size_t{1} << size) > rows_.size() - done) --size;
        sqlite3_stmt* stmt = upserts_[static_cast<std::size_t>(size)];
        for (int row = 0; row < 1 << size; ++row, ++done) {
            const auto& [key, value] = *rows_[done];
            const int column = row * 5;
            sqlite3_bind_text(stmt, column + 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (const int* i = std::get_if<int>(&value)) {
                sqlite3_bind_text(stmt, column + 2, "int", 3, SQLITE_STATIC);
                sqlite3_bind_int64(stmt, column + 3, *i);
            } else if (const float* f = std::get_if<float>(&value)) {
                sqlite3_bind_text(stmt, column + 2, "float", 5, SQLITE_STATIC);
                sqlite3_bind_double(stmt, column + 4, static_cast<double>(*f));
            } else {
                const std::string& text = std::get<std::string>(value);
                sqlite3_bind_text(stmt, column + 2, "text", 4, SQLITE_STATIC);
                sqlite3_bind_text(stmt, column + 5, text.data(), static_cast<int>(text.size()),
                                  SQLITE_STATIC);
            }
        }
        if (std::string error = run(stmt); !error.empty()) return error;
    }
    return run(commit_);
}

}  // namespace engine
