/*
 * Sorts each logging call at compile time and hands it to the one logger with its severity,
 * priority, context and place of call. The Info, Warning and Error families are stamped out by one
 * macro and end in Write or, for format texts, WriteFormat. Both fetch the logger first. If there
 * is one, it gets a builder, a text or unformatted arguments, so that costly text can wait until
 * it is needed; if there is none, the text is made at once and goes through WriteDirect. The
 * source location is captured at the outermost call and passed down by hand.
 */
#pragma once
// The SDK services' logging facade. Every message has a severity (Info, Warning, Error), a
// priority (0 unless given) and optionally the engine object it is about; the logger adds
// nothing to the text. Messages may be text, any value with a text form, or a callable that
// returns the text (called only for outputs that accept the message). The Format variants
// fill "{0}", "{1}", ... placeholders, again only when the message is displayed.
//
//   Lumenor::Log::Info("[CP] ready");
//   Lumenor::Log::Warning([&] { return Describe(state); }, 2);
//   Lumenor::Log::ErrorFormat("Cannot read {0}: {1}", path, reason);
//
// Categories for the category rules come from the calling function's qualified name.

#include <array>
#include <concepts>
#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "sdk/logging/Logger.h"
#include "sdk/utility/Format.h"

namespace Lumenor {

namespace detail {
// The text of a message; a null C string is an empty one.
template <class S>
std::string_view TextOf(const S& s) {
    // Building a string_view from a null char pointer is undefined, so null is caught first. A
    // string literal arrives as an array, not a pointer, and skips the test.
    if constexpr (std::is_pointer_v<S>) {
        if (!s) return {};
    }
    return std::string_view(s);
}

// A format text that remembers where the call was made.
struct FormatString {
    // A view, not a copy: the caller's string must outlive this object, as it does when both are
    // made for a single logging call.
    std::string_view text;
    std::source_location location;
    // The conversion is implicit so that the default location is taken where the caller writes the
    // format; a defaulted location parameter could not usefully follow the pack of values. nullptr
    // is refused, which leaves InfoFormat(nullptr, "{0}", x) to the overload that takes a context.
    template <class S>
    requires(std::convertible_to<const S&, std::string_view> && !std::is_same_v<S, std::nullptr_t>)
        FormatString(const S& s, std::source_location loc = std::source_location::current())
        : text(TextOf(s)), location(loc) {}
};

// The callable must work through a const reference, so a mutable lambda does not qualify. Its
// result must convert implicitly to std::string: const char* does, std::string_view does not.
template <class M>
concept Builder =
    std::invocable<const M&> && std::convertible_to<std::invoke_result_t<const M&>, std::string>;
template <class M>
concept Text = !Builder<M> && std::convertible_to<const M&, std::string_view>;
// Each kind excludes the ones before it, so a type belongs to one kind at most and Write can treat
// its last branch as Value.
template <class M>
concept Value = !Builder<M> && !Text<M> && std::constructible_from<Utility::FormatArg, const M&>;
template <class M>
concept Message = Builder<M> || Text<M> || Value<M>;
}  // namespace detail

// Has static members only; the logger pointer and the creation flags live in the source file.
class Log {
public:
    using Severity = FilteredLogger::Severity;
    using Logger = FilteredLogger::Logger;

    // The one logger, created on first use. While it is being created, messages logged by the
    // creating thread (the logger's own set-up) have no logger to go to: they are written
    // straight to the engine log. Other threads wait for it.
    static FilteredLogger::Logger* GetLogger();
    // False only while the logger is being created.
    static bool IsCreated();
    // Reads the flag that GetLogger raises around the logger's constructor, so it is false both
    // before first use and after creation.
    static bool IsConstructing();

    static bool AutogenerateCategories() { return GetLogger()->AutogenerateCategories(); }
    static void SetAutogenerateCategories(bool value) { GetLogger()->SetAutogenerateCategories(value); }
    // Creates the logger if needed. On the thread that is still creating it GetLogger gives null,
    // and adding or removing a configuration then does nothing.
    static void AddConfig(std::shared_ptr<FilteredLogger::ILoggerOutputConfig> config);
    static void RemoveConfig(const std::shared_ptr<FilteredLogger::ILoggerOutputConfig>& config);

    // The location is passed on explicitly, because a default taken inside this body would name
    // CanDisplayLog instead of the function that asks. When the creating thread has no logger yet
    // the answer is true, in line with WriteDirect, which writes without filtering.
    static bool CanDisplayLog(Severity severity,
                              std::source_location caller = std::source_location::current()) {
        return CanDisplayLog(FilteredLogger::DefaultPriority, severity, caller);
    }
    static bool CanDisplayLog(std::uint32_t priority, Severity severity,
                              std::source_location caller = std::source_location::current());
    static bool CanDisplayLog(const FilteredLogger::ILoggerOutputConfig* outputConfig, Severity severity,
                              std::source_location caller = std::source_location::current()) {
        return CanDisplayLog(outputConfig, FilteredLogger::DefaultPriority, severity, caller);
    }
    static bool CanDisplayLog(const FilteredLogger::ILoggerOutputConfig* outputConfig, std::uint32_t priority,
                              Severity severity,
                              std::source_location caller = std::source_location::current());

// NAME serves both as the method name and as the Severity enumerator, so the two must match. The
// priority is a template parameter so that Info("x", 0) picks it by exact match instead of reading
// 0 as a null context. It is cast to unsigned, so -1 becomes 4294967295. The true or false before
// the location records which overload was called, so a null context still reaches the logger's
// context overload. The Format variants need at least one value; plain text goes through NAME
// itself.
#define LUMENOR_LOG_SEVERITY(NAME)                                                                          \
    template <detail::Message M>                                                                            \
    static void NAME(const M& message, std::source_location caller = std::source_location::current()) {     \
        Write(message, FilteredLogger::DefaultPriority, Severity::NAME, nullptr, false, caller);            \
    }                                                                                                       \
    template <detail::Message M, std::integral P>                                                           \
    static void NAME(const M& message, P priority,                                                          \
                     std::source_location caller = std::source_location::current()) {                       \
        Write(message, static_cast<std::uint32_t>(priority), Severity::NAME, nullptr, false, caller);       \
    }                                                                                                       \
    template <detail::Message M>                                                                            \
    static void NAME(const M& message, const engine::Object* context,                                       \
                     std::source_location caller = std::source_location::current()) {                       \
        Write(message, FilteredLogger::DefaultPriority, Severity::NAME, context, true, caller);             \
    }                                                                                                       \
    template <detail::Message M, std::integral P>                                                           \
    static void NAME(const M& message, P priority, const engine::Object* context,                           \
                     std::source_location caller = std::source_location::current()) {                       \
        Write(message, static_cast<std::uint32_t>(priority), Severity::NAME, context, true, caller);        \
    }                                                                                                       \
    template <class... A>                                                                                   \
    requires(sizeof...(A) >= 1) static void NAME##Format(detail::FormatString format, const A&... args) {   \
        WriteFormat(FilteredLogger::DefaultPriority, Severity::NAME, nullptr, false, format, args...);      \
    }                                                                                                       \
    template <std::integral P, class... A>                                                                  \
    requires(sizeof...(A) >= 1) static void NAME##Format(P priority, detail::FormatString format,           \
                                                         const A&... args) {                                \
        WriteFormat(static_cast<std::uint32_t>(priority), Severity::NAME, nullptr, false, format, args...); \
    }                                                                                                       \
    template <class... A>                                                                                   \
    requires(sizeof...(A) >= 1) static void NAME##Format(const engine::Object* context,                     \
                                                         detail::FormatString format, const A&... args) {   \
        WriteFormat(FilteredLogger::DefaultPriority, Severity::NAME, context, true, format, args...);       \
    }                                                                                                       \
    template <std::integral P, class... A>                                                                  \
    requires(sizeof...(A) >= 1) static void NAME##Format(P priority, const engine::Object* context,         \
                                                         detail::FormatString format, const A&... args) {   \
        WriteFormat(static_cast<std::uint32_t>(priority), Severity::NAME, context, true, format, args...);  \
    }

    // Info, Warning, Error: (message), (message, priority), (message, context),
    // (message, priority, context); InfoFormat...: [priority,] [context,] format, args
    // (one to three values, or a span of FormatArg for the array form).
    LUMENOR_LOG_SEVERITY(Info)
    LUMENOR_LOG_SEVERITY(Warning)
    LUMENOR_LOG_SEVERITY(Error)
#undef LUMENOR_LOG_SEVERITY

private:
    // Picks the logger call by the kind of message. Text is passed as a view and needs no
    // building; callables and values are wrapped in a MessageBuilder, so the logger decides
    // whether the text is made.
    template <class M>
    static void Write(const M& message, std::uint32_t priority, Severity severity,
                      const engine::Object* context, bool withContext, const std::source_location& caller) {
        FilteredLogger::Logger* logger = GetLogger();
        if constexpr (detail::Builder<M>) {
            if (!logger) return WriteDirect(std::string(message()), severity);
            FilteredLogger::MessageBuilder builder(message);
            withContext ? logger->Log(builder, priority, severity, context, caller)
                        : logger->Log(builder, priority, severity, caller);
        } else if constexpr (detail::Text<M>) {
            std::string_view text = detail::TextOf(message);
            if (!logger) return WriteDirect(text, severity);
            withContext ? logger->Log(text, priority, severity, context, caller)
                        : logger->Log(text, priority, severity, caller);
        } else {
            // Captures the message by reference, which may be a temporary of the caller, so the
            // lambda must not be used after this call returns.
            auto toText = [&message] { return Utility::ToText(Utility::FormatArg(message)); };
            if (!logger) return WriteDirect(toText(), severity);
            FilteredLogger::MessageBuilder builder(toText);
            withContext ? logger->Log(builder, priority, severity, context, caller)
                        : logger->Log(builder, priority, severity, caller);
        }
    }

    template <class... A>
    static void WriteFormat(std::uint32_t priority, Severity severity, const engine::Object* context,
                            bool withContext, const detail::FormatString& format, const A&... args) {
        FilteredLogger::Logger* logger = GetLogger();
        // The shared last step of the three branches below. The location comes from the format
        // object, since WriteFormat has no caller parameter. Only the path without a logger
        // formats the text here.
        auto send = [&](const FilteredLogger::MessageArgs& messageArgs) {
            if (!logger) return WriteDirect(messageArgs.GetMessage(), severity);
            withContext ? logger->LogFormat(messageArgs, priority, severity, context, format.location)
                        : logger->LogFormat(messageArgs, priority, severity, format.location);
        };
        // A single argument that converts to a span of FormatArg is the argument list itself, not
        // one value to print. The utility sink in the source file passes its arguments this way.
        if constexpr (sizeof...(A) == 1 &&
                      (std::is_convertible_v<const A&, std::span<const Utility::FormatArg>> && ...)) {
            send(FilteredLogger::MessageArgs(format.text, std::span<const Utility::FormatArg>(args...)));
        } else if constexpr (sizeof...(A) <= 3) {
            send(FilteredLogger::MessageArgs(format.text, Utility::FormatArg(args)...));
        } else {
            // Four or more values go through a local array, so five values make an array of five.
            // MessageArgs gets a span over it, so send must run while the array is in scope.
            const std::array<Utility::FormatArg, sizeof...(A)> all{Utility::FormatArg(args)...};
            send(FilteredLogger::MessageArgs(format.text, std::span<const Utility::FormatArg>(all)));
        }
    }

    // Used only when GetLogger gives null. It writes to the engine log by severity and bypasses
    // every output, configuration and category rule.
    static void WriteDirect(std::string_view text, Severity severity);
};

}  // namespace Lumenor
