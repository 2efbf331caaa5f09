#pragma once
// A crash-safe queue of reports that must reach a server exactly as written: analytics batches,
// impression reports. Items are written to an SQLite file (WAL) before Enqueue returns, so a
// killed process loses nothing it enqueued; an item is deleted only after a 2xx answer; a failed
// or interrupted send is retried later with the same identity and the same body, so a server
// that remembers identities counts every item once.
//
// Items belong to channels. A channel says how many items go in one request and how their
// bodies become the request's body; a one-item channel sends the item's body as is with the
// item's identity in the "Idempotency-Key" header. A channel can be held (its items wait, e.g.
// until the user's consent allows sending) or purged (its items are deleted unsent).
//
// A channel keeps at most `maxItems` items: a server that stays away (or a channel held for
// good) must not let the file grow without bound. Enqueueing beyond the cap deletes the oldest
// items of that channel; they are counted (Dropped), and the first drop of a channel in a run
// is logged and traced once ({"type":"delivery","event":"dropped"}).
//
// Everything runs on the game thread: Pump() (once per frame) starts due sends through the
// HTTP client and handles their answers. Failed sends back off per channel (1 s doubling to
// 5 min, on the runtime's real-time clock).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace engine::net {

struct DeliveryItem {
    std::int64_t row = 0;
    std::string identity;
    std::string channel;
    std::string url;
    std::string body;
};

struct DeliveryChannel {
    std::string name;
    std::size_t maxBatch = 1;
    // The request body for a batch (used when maxBatch > 1).
    std::function<std::string(const std::vector<DeliveryItem>&)> encodeBatch;
    std::string contentType = "application/json";
    bool held = false;
    // The most items the channel keeps (0 counts as 1); the oldest go first.
    std::size_t maxItems = 10000;
};

class DeliveryQueue {
public:
    // Opens (or creates) the queue file. A file that cannot be opened is reported once and the
    // queue keeps its items in memory for this run.
    explicit DeliveryQueue(const std::string& path);
    ~DeliveryQueue();
    DeliveryQueue(const DeliveryQueue&) = delete;
    DeliveryQueue& operator=(const DeliveryQueue&) = delete;

    bool persistent() const;

    void DefineChannel(DeliveryChannel channel);
    // Stores one item; returns its identity (empty when the channel is unknown).
    std::string Enqueue(std::string_view channel, std::string_view url, std::string_view body);
    void SetHeld(std::string_view channel, bool held);
    // Deletes every stored item of the channel (a send already under way is not recalled).
    void Purge(std::string_view channel);

    // Starts the sends that are due. Call once per frame.
    void Pump();

    std::size_t Count(std::string_view channel) const;
    // Items of the channel deleted unsent by its cap in this run.
    std::size_t Dropped(std::string_view channel) const;
    std::size_t InFlight() const;
    std::vector<DeliveryItem> Items(std::string_view channel) const;

    // The process-wide queue in the runtime's data directory ("delivery.sqlite"), pumped at the
    // start of every frame; in memory when the runtime has no data directory. Created on first
    // use, closed with the runtime.
    static DeliveryQueue& Shared();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace engine::net
