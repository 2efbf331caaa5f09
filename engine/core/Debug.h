#pragma once
// The engine's log: info, warning and error lines for the game and the SDK. Lines go to
// stderr (unless quieted) and to the trace, and to any handler a tool or test installs.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace engine {

enum class LogType { Log, Warning, Error };

class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogType type, std::string_view message);
    // With the object the line is about: its name goes into the trace line ("object").
    static void Write(LogType type, std::string_view message, const Object* context);
    static void Log(std::string_view message, const Object* context) { Write(LogType::Log, message, context); }
    static void LogWarning(std::string_view message, const Object* context) {
        Write(LogType::Warning, message, context);
    }
    static void LogError(std::string_view message, const Object* context) { Write(LogType::Error, message, context); }

    // Every line logged, on the thread that logged it.
    static Event<LogType, const std::string&>& logMessageReceived();
    // Whether lines are copied to stderr (on by default; tests and the headless app quiet it).
    static void SetEcho(bool echo);
    static bool echo();
};

}  // namespace engine
