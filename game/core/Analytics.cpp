/*
 * Passes an event name to the installed hook, or otherwise to the trace.
 */
#include "game/core/Analytics.h"

#include "engine/core/Trace.h"

void Analytics::SendEvent(const std::string& name) {
    if (sendEventHook) {
        sendEventHook(name);
        return;
    }
    engine::Trace::Write("analytics", {{"event", name}});
}
