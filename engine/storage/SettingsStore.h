#pragma once
// One store of settings (int, float and text entries under UTF-8 keys), kept in an SQLite file
// or only in memory. Every entry is cached in memory, so reads never touch the disk; writes
// change the cache at once and are queued until Commit(), which writes the queued changes in one
// transaction. A process killed at any point loses at most what was not committed yet and leaves
// a store that opens. A damaged or unreadable file is moved aside and a fresh store is started;
// nothing here ever throws or aborts on a bad file or a failed write.
//
// A store is not synchronised: the Settings facade serialises access to the installed one.

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Where the game keeps its files: $XDG_DATA_HOME/crashcar, else $HOME/.local/share/crashcar.
// Empty when neither variable gives an absolute directory.
std::filesystem::path DefaultDataDirectory();

class SettingsStore {
public:
    // Name of the store's file inside the data directory.
    static constexpr std::string_view kFileName = "settings.db";

    // A store that lives in memory only; Commit() just forgets the queue.
    static std::unique_ptr<SettingsStore> InMemory();
    // Opens or creates the store in `file`, creating its directory. Never fails: a damaged file is
    // moved aside and replaced by a fresh store; when nothing can be written there, the result is
    // an in-memory store. Either case is reported once on stderr.
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& file);
    // Open(dataDirectory / kFileName); an empty directory gives an in-memory store (reported).
    static std::unique_ptr<SettingsStore> OpenInDirectory(const std::filesystem::path& dataDirectory);

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    // Commits what is still queued.
    ~SettingsStore();

    bool HasKey(std::string_view key) const;
    // A key stored as another type reads as the default.
    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0.f) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;

    // A set replaces the entry whatever type it had.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the queued changes in one transaction. On failure the error is reported (once per
    // run of failures), the changes stay queued for the next call, and the result is false.
    // When the write-ahead log has reached its cap (about 6 MB: the background checkpointer has
    // fallen behind), it first waits until the checkpointer has started the log over; if the
    // checkpointer cannot, it writes past the cap (reported once).
    bool Commit();
    // The end-of-frame form of Commit: the same, except that it never waits for the background
    // checkpointer and never flushes the disk. While the checkpointer starts the write-ahead log
    // over (one to three disk flushes, about once per 2 MB of changes, begun just after a
    // frame's commit), and while the log is at its cap until then, the changes stay queued in
    // memory and go with the next call; the result is true then, with PendingChanges() still
    // counting them. A process killed in that moment loses those frames' changes too.
    bool CommitWithoutWaiting();

    // False for an in-memory store (asked for, or fallen back to).
    bool IsPersistent() const { return db_ != nullptr; }
    // The file behind the store; empty for an in-memory store.
    const std::filesystem::path& file() const { return file_; }
    // Keys changed since the last successful commit (DeleteAll counts as one change).
    std::size_t PendingChanges() const { return dirty_.size() + (clearAll_ ? 1 : 0); }

private:
    SettingsStore() = default;

    using Value = std::variant<int, float, std::string>;
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Cache = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    template <class T>
    void Set(std::string_view key, T&& value);
    void MarkDirty(std::string_view key);

    // Opens an existing file and loads it; on failure returns what is wrong with it and leaves
    // the store closed.
    std::string Load(const std::filesystem::path& file);
    std::string WriteQueued();
    // Commit's work once the checkpointer's gate is held.
    bool CommitHoldingGate();
    // The gate the checkpointer holds while it starts the log over (tests hold it to stand in).
    std::mutex& checkpointGate();
    friend struct SettingsStoreTestAccess;
    void Close();

    // Folds the write-ahead log back into the database and starts it over on a thread of its
    // own, so that the disk flushes this needs never stall a frame's commit.
    class Checkpointer;
    static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);

    // upserts_[n] writes 2^n rows (1 to 32) in one statement: a commit writes its rows in as few
    // statements as that allows, since a statement's fixed cost (cursor, start, end) is a third
    // of a one-row upsert's.
    static constexpr int kUpsertSizes = 6;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Checkpointer> checkpointer_;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    std::array<sqlite3_stmt*, kUpsertSizes> upserts_{};
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    // The rows of the commit being written (kept to spare an allocation per frame).
    std::vector<const Cache::value_type*> rows_;

    Cache cache_;
    std::unordered_set<std::string, KeyHash, std::equal_to<>> dirty_;
    bool clearAll_ = false;
    bool failing_ = false;
};

}  // namespace engine
