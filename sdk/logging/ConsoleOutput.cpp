/*
 * Writes the message and a newline to standard output; the overload with a context drops it and
 * calls the other. A static object registers the class under its full name during static
 * initialisation.
 */
#include "sdk/logging/ConsoleOutput.h"

#include <cstdio>

#include "sdk/utility/Type.h"

namespace Lumenor::FilteredLogger::Output {

void ConsoleOutput::Log(std::string_view message, std::uint32_t priority, Severity severity,
                        const engine::Object* context) {
    (void)context;
    Log(message, priority, severity);
}

void ConsoleOutput::Log(std::string_view message, std::uint32_t priority, Severity severity) {
    (void)priority;
    if (severity != Severity::Info && severity != Severity::Warning && severity != Severity::Error) return;
    // One locked write per line, so lines of concurrent threads do not interleave.
    flockfile(stdout);
    // Both writes lock the stream again themselves, which works because the stream lock is
    // recursive.
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    funlockfile(stdout);
}

static const Utility::ClassRegistration<ConsoleOutput, ILoggerOutput> consoleOutputClass{
    "Lumenor.FilteredLogger.Output.ConsoleOutput"};

}  // namespace Lumenor::FilteredLogger::Output
