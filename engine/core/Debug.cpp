/*
 * Funnels every log call into one Write, which passes the line on in a fixed order: to stderr when
 * echo is on, to the trace when that is enabled, then to the subscribers of logMessageReceived. A
 * line logged without a context object takes the same path with a null one.
 */
#include "engine/core/Debug.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "engine/core/Trace.h"

namespace engine {
namespace {
std::atomic<bool> g_echo{true};
std::mutex g_logMutex;
const char* TypeName(LogType t) {
    switch (t) {
        case LogType::Log: return "info";
        case LogType::Warning: return "warning";
        case LogType::Error: return "error";
    }
    return "info";
}
}  // namespace

Event<LogType, const std::string&>& Debug::logMessageReceived() {
    // Built on first call, so code in other files can subscribe or log during static
    // initialisation.
    static Event<LogType, const std::string&> event;
    return event;
}

void Debug::SetEcho(bool echo) { g_echo = echo; }
bool Debug::echo() { return g_echo; }

void Debug::Log(std::string_view message) { Write(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }

void Debug::Write(LogType type, std::string_view message) { Write(type, message, nullptr); }

void Debug::Write(LogType type, std::string_view message, const Object* context) {
    std::string text(message);
    {
        // Held for the stderr step only: a handler that logs again from Invoke below would
        // otherwise deadlock on this non-recursive mutex.
        std::lock_guard lock(g_logMutex);
        if (g_echo) {
            std::fprintf(stderr, "%s%.*s\n", type == LogType::Log ? "" : type == LogType::Warning ? "warning: " : "error: ",
                         static_cast<int>(text.size()), text.data());
        }
    }
    if (Trace::enabled()) {
        nlohmann::json fields = {{"level", TypeName(type)}, {"message", text}};
        if (context) fields["object"] = context->name();
        Trace::Write("log", std::move(fields));
    }
    logMessageReceived().Invoke(type, text);
}

}  // namespace engine
