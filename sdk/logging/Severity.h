#pragma once
// Severity of a log message and the masks that filter by it. A message carries exactly one of
// Info, Warning and Error; a mask (type filter) may hold any combination of bits.

#include <cstdint>

namespace Lumenor::FilteredLogger {

enum class Severity : std::int32_t {
    None = 0,
    Info = 1,
    Warning = 2,
    Error = 4,
    All = 7,
};

constexpr Severity operator|(Severity a, Severity b) {
    return static_cast<Severity>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr std::int32_t operator&(Severity a, std::int32_t mask) {
    return static_cast<std::int32_t>(a) & mask;
}

// Priority of a message: a rule lets a message through only at or above its minimum.
constexpr std::uint32_t DefaultPriority = 0;
// A mask with every bit set: lets every severity through.
constexpr std::int32_t EverySeverity = 2147483647;

}  // namespace Lumenor::FilteredLogger
