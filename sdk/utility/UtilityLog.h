#pragma once
// How the utilities write their messages. Utility is the bottom of the SDK and must not reach
// up into the filtered logger, so it writes through a sink that the logger installs when the
// SDK library starts (sdk/logging/Log.cpp); until one is installed, messages go to the engine's
// log. The caller's location travels with each message, so the logger's categories (taken
// from the calling function's name) are the same as for a direct call of Log.
//
//   Utility::LogError("Target method passed to the thread is null");
//   Utility::LogInfoFormat("[Thread / {0}] Result: {1}", name, result);

#include <array>
#include <source_location>
#include <span>
#include <string_view>

#include "sdk/utility/Format.h"

namespace Lumenor::Utility {

enum class LogLevel { Info, Warning, Error };

// `args` empty: `format` is the message itself (no placeholders are filled).
using LogSink = void (*)(LogLevel level, std::string_view format, std::span<const FormatArg> args,
                         const std::source_location& caller);
void SetLogSink(LogSink sink);
void LogWrite(LogLevel level, std::string_view format, std::span<const FormatArg> args,
              const std::source_location& caller);

// A format text that remembers where the call was made.
struct LocatedText {
    std::string_view text;
    std::source_location location;
    template <class S>
    requires std::convertible_to<const S&, std::string_view> LocatedText(
        const S& s, std::source_location loc = std::source_location::current())
        : text(s), location(loc) {}
};

inline void LogInfo(LocatedText message) {
    LogWrite(LogLevel::Info, message.text, {}, message.location);
}
inline void LogWarning(LocatedText message) {
    LogWrite(LogLevel::Warning, message.text, {}, message.location);
}
inline void LogError(LocatedText message) {
    LogWrite(LogLevel::Error, message.text, {}, message.location);
}

template <class... A>
requires(sizeof...(A) >= 1) void LogFormat(LogLevel level, const LocatedText& format, const A&... args) {
    const std::array<FormatArg, sizeof...(A)> all{FormatArg(args)...};
    LogWrite(level, format.text, all, format.location);
}
template <class... A>
requires(sizeof...(A) >= 1) void LogInfoFormat(LocatedText format, const A&... args) {
    LogFormat(LogLevel::Info, format, args...);
}
template <class... A>
requires(sizeof...(A) >= 1) void LogWarningFormat(LocatedText format, const A&... args) {
    LogFormat(LogLevel::Warning, format, args...);
}
template <class... A>
requires(sizeof...(A) >= 1) void LogErrorFormat(LocatedText format, const A&... args) {
    LogFormat(LogLevel::Error, format, args...);
}

}  // namespace Lumenor::Utility
