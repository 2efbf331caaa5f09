#pragma once
// The game's analytics events, sent through the SDK's event sink once the SDK installs one
// (`sendEventHook`, set once at start-up). Until then each event is only written to the trace
// as an "analytics" line {"event": name}.

#include <string>

class Analytics {
public:
    static void SendEvent(const std::string& name);

    static inline void (*sendEventHook)(const std::string& name) = nullptr;
};
