#include "engine/net/DeliveryQueue.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/SettingsSystem.h"

namespace engine::net {

struct DeliveryQueue::State {
    sqlite3* db = nullptr;
    bool persistent = false;
    struct Channel {
        DeliveryChannel definition;
        bool inFlight = false;
        int failures = 0;
        double nextAttempt = 0;
        std::size_t stored = 0;   // items of the channel in the file, kept beside it for the cap
        std::size_t dropped = 0;
    };
    std::map<std::string, Channel, std::less<>> channels;
    std::mt19937_64 random{std::random_device{}()};

    bool Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        Debug::LogError(std::string("delivery queue: ") + (message ? message : "SQLite error"));
        sqlite3_free(message);
        return false;
    }
    std::string NewIdentity() {
        static constexpr char hex[] = "0123456789abcdef";
        std::string id;
        for (int part = 0; part < 2; ++part) {
            std::uint64_t bits = random();
            for (int i = 0; i < 16; ++i, bits >>= 4) id.push_back(hex[bits & 15]);
        }
        return id;
    }
    std::vector<DeliveryItem> Select(std::string_view channel, std::size_t limit) const {
        std::vector<DeliveryItem> items;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT row, identity, url, body FROM items WHERE channel = ? ORDER BY row LIMIT ?",
                               -1, &stmt, nullptr) != SQLITE_OK) {
            return items;
        }
        sqlite3_bind_text(stmt, 1, channel.data(), static_cast<int>(channel.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(std::min<std::size_t>(limit, INT32_MAX)));
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            DeliveryItem item;
            item.row = sqlite3_column_int64(stmt, 0);
            item.identity = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            item.channel = std::string(channel);
            item.url = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            const auto* body = static_cast<const char*>(sqlite3_column_blob(stmt, 3));
            item.body.assign(body ? body : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 3)));
            items.push_back(std::move(item));
        }
        sqlite3_finalize(stmt);
        return items;
    }
    std::size_t CountOf(std::string_view channel) const {
        sqlite3_stmt* stmt = nullptr;
        std::size_t n = 0;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM items WHERE channel = ?", -1, &stmt, nullptr) != SQLITE_OK)
            return 0;
        sqlite3_bind_text(stmt, 1, channel.data(), static_cast<int>(channel.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) n = static_cast<std::size_t>(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        return n;
    }
    // Deletes the oldest items of a channel above its cap. An item being sent may go too: its
    // answer then deletes nothing, and a server that remembers identities sees it at most once.
    void EnforceCap(const std::string& name, Channel& channel) {
        const std::size_t cap = channel.definition.maxItems;
        if (channel.stored <= cap) return;
        const std::size_t excess = channel.stored - cap;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "DELETE FROM items WHERE row IN (SELECT row FROM items WHERE channel = ? ORDER BY row "
                               "LIMIT ?)",
                               -1, &stmt, nullptr) != SQLITE_OK)
            return;
        sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(std::min<std::size_t>(excess, INT32_MAX)));
        const bool deleted = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_finalize(stmt);
        if (!deleted) return;
        channel.stored = cap;
        if (channel.dropped == 0) {
            Debug::LogWarning("delivery queue: channel '" + name + "' is full (" + std::to_string(cap) +
                              " items); its oldest reports are dropped unsent");
            Trace::Write("delivery", {{"event", "dropped"}, {"channel", name}, {"maxItems", cap}});
        }
        channel.dropped += excess;
    }
    // Returns how many of the items were still stored.
    std::size_t Delete(const std::vector<DeliveryItem>& items) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "DELETE FROM items WHERE row = ?", -1, &stmt, nullptr) != SQLITE_OK) return 0;
        std::size_t deleted = 0;
        Exec("BEGIN");
        for (const auto& item : items) {
            sqlite3_bind_int64(stmt, 1, item.row);
            if (sqlite3_step(stmt) == SQLITE_DONE) deleted += static_cast<std::size_t>(sqlite3_changes(db));
            sqlite3_reset(stmt);
        }
        Exec("COMMIT");
        sqlite3_finalize(stmt);
        return deleted;
    }
};

namespace {
bool Open(const std::string& path, sqlite3** db) {
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
        return true;
    }
    Debug::LogError("delivery queue: cannot open '" + path + "' (" + sqlite3_errmsg(*db) +
                    "); reports are kept in memory for this run");
    sqlite3_close(*db);
    *db = nullptr;
    return false;
}
}  // namespace

DeliveryQueue::DeliveryQueue(const std::string& path) : state_(std::make_shared<State>()) {
    auto& s = *state_;
    s.persistent = !path.empty() && Open(path, &s.db);
    if (!s.db) sqlite3_open(":memory:", &s.db);
    sqlite3_busy_timeout(s.db, 2000);
    // WAL with normal syncing survives a killed process; a committed insert is on disk.
    if (s.persistent) s.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    const bool ok = s.Exec(
        "CREATE TABLE IF NOT EXISTS items (row INTEGER PRIMARY KEY AUTOINCREMENT, identity TEXT NOT NULL UNIQUE, "
        "channel TEXT NOT NULL, url TEXT NOT NULL, body BLOB NOT NULL);"
        "CREATE INDEX IF NOT EXISTS items_channel ON items (channel, row);");
    if (!ok && s.persistent) {
        Debug::LogError("delivery queue: '" + path + "' is not a usable queue file; reports are kept in memory");
        sqlite3_close(s.db);
        s.db = nullptr;
        s.persistent = false;
        sqlite3_open(":memory:", &s.db);
        s.Exec("CREATE TABLE items (row INTEGER PRIMARY KEY AUTOINCREMENT, identity TEXT NOT NULL UNIQUE, "
               "channel TEXT NOT NULL, url TEXT NOT NULL, body BLOB NOT NULL);");
    }
}

DeliveryQueue::~DeliveryQueue() {
    if (state_->db) sqlite3_close(state_->db);
    state_->db = nullptr;
}

bool DeliveryQueue::persistent() const { return state_->persistent; }

void DeliveryQueue::DefineChannel(DeliveryChannel channel) {
    auto& entry = state_->channels[channel.name];
    entry.definition = std::move(channel);
    if (entry.definition.maxBatch == 0) entry.definition.maxBatch = 1;
    if (entry.definition.maxItems == 0) entry.definition.maxItems = 1;
    entry.stored = state_->CountOf(entry.definition.name);
    state_->EnforceCap(entry.definition.name, entry);
}

std::string DeliveryQueue::Enqueue(std::string_view channel, std::string_view url, std::string_view body) {
    auto& s = *state_;
    const auto entry = s.channels.find(channel);
    if (!s.db || entry == s.channels.end()) {
        Debug::LogError("delivery queue: no channel '" + std::string(channel) + "'");
        return {};
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(s.db, "INSERT INTO items (identity, channel, url, body) VALUES (?, ?, ?, ?)", -1, &stmt,
                           nullptr) != SQLITE_OK) {
        Debug::LogError(std::string("delivery queue: ") + sqlite3_errmsg(s.db));
        return {};
    }
    std::string identity = s.NewIdentity();
    sqlite3_bind_text(stmt, 1, identity.data(), static_cast<int>(identity.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, channel.data(), static_cast<int>(channel.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, url.data(), static_cast<int>(url.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(stmt, 4, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        Debug::LogError(std::string("delivery queue: cannot store a report: ") + sqlite3_errmsg(s.db));
        return {};
    }
    ++entry->second.stored;
    s.EnforceCap(entry->first, entry->second);
    return identity;
}

void DeliveryQueue::SetHeld(std::string_view channel, bool held) {
    if (auto it = state_->channels.find(channel); it != state_->channels.end()) it->second.definition.held = held;
}

void DeliveryQueue::Purge(std::string_view channel) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(state_->db, "DELETE FROM items WHERE channel = ?", -1, &stmt, nullptr) != SQLITE_OK) return;
    sqlite3_bind_text(stmt, 1, channel.data(), static_cast<int>(channel.size()), SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (auto it = state_->channels.find(channel); it != state_->channels.end()) it->second.stored = 0;
}

void DeliveryQueue::Pump() {
    auto& s = *state_;
    const double now = Time::realtimeSinceStartupAsDouble();
    for (auto& [name, channel] : s.channels) {
        if (channel.definition.held || channel.inFlight || now < channel.nextAttempt) continue;
        // One request per channel at a time keeps the server's order the order of enqueueing.
        auto items = s.Select(name, channel.definition.maxBatch);
        if (items.empty()) continue;
        HttpRequest request;
        request.method = "POST";
        request.url = items.front().url;
        // A batch holds only items for one address.
        std::erase_if(items, [&](const DeliveryItem& item) { return item.url != request.url; });
        request.headers["Content-Type"] = channel.definition.contentType;
        if (channel.definition.maxBatch > 1 && channel.definition.encodeBatch) {
            request.body = channel.definition.encodeBatch(items);
        } else {
            items.resize(1);
            request.body = items.front().body;
            request.headers["Idempotency-Key"] = items.front().identity;
        }
        request.connectTimeout = 5;
        request.stallTimeout = 10;
        request.totalTimeout = 30;
        channel.inFlight = true;
        std::weak_ptr<State> weak = state_;
        HttpClient::Send(std::move(request), [weak, name = name, items = std::move(items)](const HttpResponse& r) {
            auto state = weak.lock();
            if (!state) return;
            auto it = state->channels.find(name);
            if (it == state->channels.end()) return;
            auto& c = it->second;
            c.inFlight = false;
            if (r.ok() && r.Is2xx()) {
                const std::size_t deleted = state->Delete(items);
                c.stored -= std::min(c.stored, deleted);
                c.failures = 0;
                c.nextAttempt = 0;
                return;
            }
            ++c.failures;
            const double backoff = std::min(300.0, std::ldexp(1.0, std::min(c.failures - 1, 16)));
            c.nextAttempt = Time::realtimeSinceStartupAsDouble() + backoff;
            Debug::LogWarning("delivery queue: sending '" + name + "' failed (" +
                              (r.ok() ? "HTTP status " + std::to_string(r.status) : r.error) + "); retry in " +
                              std::to_string(static_cast<int>(backoff)) + " s");
        });
    }
}

std::size_t DeliveryQueue::Count(std::string_view channel) const { return state_->CountOf(channel); }

std::size_t DeliveryQueue::Dropped(std::string_view channel) const {
    auto it = state_->channels.find(channel);
    return it == state_->channels.end() ? 0 : it->second.dropped;
}

std::size_t DeliveryQueue::InFlight() const {
    return static_cast<std::size_t>(
        std::count_if(state_->channels.begin(), state_->channels.end(), [](const auto& c) { return c.second.inFlight; }));
}

std::vector<DeliveryItem> DeliveryQueue::Items(std::string_view channel) const {
    return state_->Select(channel, SIZE_MAX);
}

namespace {
class DeliverySystem : public RuntimeSystem {
public:
    DeliverySystem() {
        const std::string dir = SettingsSystem::DataDirectory();
        queue = std::make_unique<DeliveryQueue>(dir.empty() ? std::string() : dir + "/delivery.sqlite");
    }
    int order() const override { return -90; }  // after the HTTP client delivered its answers
    void OnFrameStart() override { queue->Pump(); }
    std::unique_ptr<DeliveryQueue> queue;
};
}  // namespace

DeliveryQueue& DeliveryQueue::Shared() { return *Runtime::Current().RequireSystem<DeliverySystem>().queue; }

}  // namespace engine::net
