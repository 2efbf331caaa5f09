#pragma once
// The payload of a mini-game's progress, completion and failure: one meaningful value, in the
// field of its type; the receiver knows from the mini-game which field to read (the progress
// bar reads floatValue, the progress dots read boolValue). The mini-game component names this
// type MiniGame::EventContext.

#include <cstdint>
#include <string>

struct MiniGameEventContext {
    float floatValue = 0;
    std::int32_t intValue = 0;
    std::string stringValue;
    bool boolValue = false;

    MiniGameEventContext() = default;
    explicit MiniGameEventContext(float v) : floatValue(v) {}
    explicit MiniGameEventContext(std::int32_t v) : intValue(v) {}
    explicit MiniGameEventContext(std::string v) : stringValue(std::move(v)) {}
    explicit MiniGameEventContext(const char* v) : stringValue(v) {}
    explicit MiniGameEventContext(bool v) : boolValue(v) {}
};
