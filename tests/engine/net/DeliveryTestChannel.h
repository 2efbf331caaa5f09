/*
 * Builds a channel whose encoder turns a batch of queue items into one JSON text, and small
 * numbered event bodies to fill it with.
 */
#pragma once
// The batch format the delivery tests send: {"events":[{"id":identity,"event":body},...]}.

#include <nlohmann/json.hpp>

#include <string>

#include "engine/net/DeliveryQueue.h"

namespace delivery_test {

inline engine::net::DeliveryChannel BatchChannel(std::size_t maxBatch = 4) {
    engine::net::DeliveryChannel c;
    c.name = "events";
    c.maxBatch = maxBatch;
    c.encodeBatch = [](const std::vector<engine::net::DeliveryItem>& items) {
        nlohmann::json events = nlohmann::json::array();
        // The body is parsed so that it nests as JSON, not as a quoted string; malformed text
        // makes parse throw.
        for (const auto& item : items) events.push_back({{"id", item.identity}, {"event", nlohmann::json::parse(item.body)}});
        return nlohmann::json{{"events", events}}.dump();
    };
    return c;
}

inline std::string Event(int n) { return nlohmann::json{{"n", n}}.dump(); }

}  // namespace delivery_test
