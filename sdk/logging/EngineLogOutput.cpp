/*
 * Passes messages of the three known severities to the engine's log and drops the rest. Both
 * overloads translate the severity with ToLogType, write one entry and then hand the text to
 * CoreLogUsingNSLog; they differ in whether the entry carries an object.
 */
#include "sdk/logging/EngineLogOutput.h"

#include "engine/core/Debug.h"
#include "sdk/utility/Type.h"

namespace Lumenor::FilteredLogger::Output {
namespace {

// Leaves type unset when it returns false, so callers must test the result before using it.
bool ToLogType(Severity severity, engine::LogType& type) {
    switch (severity) {
        case Severity::Error:
            type = engine::LogType::Error;
            return true;
        case Severity::Warning:
            type = engine::LogType::Warning;
            return true;
        case Severity::Info:
            type = engine::LogType::Log;
            return true;
        default:
            return false;
    }
}

}  // namespace

void EngineLogOutput::Log(std::string_view message, std::uint32_t priority, Severity severity) {
    (void)priority;
    engine::LogType type;
    if (!ToLogType(severity, type)) return;
    engine::Debug::Write(type, message);
    CoreLogUsingNSLog(message);
}

void EngineLogOutput::Log(std::string_view message, std::uint32_t priority, Severity severity,
                          const engine::Object* context) {
    // Without an object the shorter overload does the whole job, and returning here keeps the
    // message from being written twice.
    if (!context) {
        Log(message, priority, severity);
        return;
    }
    engine::LogType type;
    if (!ToLogType(severity, type)) return;
    // The entry is linked to its object; the message's text stays exactly as it was.
    engine::Debug::Write(type, message, context);
    CoreLogUsingNSLog(message);
}

void EngineLogOutput::CoreLogUsingNSLog(std::string_view message) {
    (void)message;
}

static const Utility::ClassRegistration<EngineLogOutput, ILoggerOutput> engineLogOutputClass{
    "Lumenor.FilteredLogger.Output.EngineLogOutput"};

}  // namespace Lumenor::FilteredLogger::Output
