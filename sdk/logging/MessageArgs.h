#pragma once
// A message whose text is made only when an output accepts it: a format with up to three
// single arguments or an array of them. It refers to its arguments (see Format.h), so it is
// built and used within one log call.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sdk/utility/Format.h"

namespace Lumenor::FilteredLogger {

struct MessageArgs {
    static constexpr std::int16_t UseParameters = 32767;

    std::string_view format;
    Utility::FormatArg arg1, arg2, arg3;
    // 0: the format alone; 1 to 3: that many single arguments; 32767: `parameters`.
    std::int16_t argsCount = 0;
    std::span<const Utility::FormatArg> parameters;

    explicit MessageArgs(std::string_view format) : format(format) {}
    MessageArgs(std::string_view format, std::span<const Utility::FormatArg> parameters)
        : format(format), argsCount(UseParameters), parameters(parameters) {}
    MessageArgs(std::string_view format, Utility::FormatArg arg1)
        : format(format), arg1(arg1), argsCount(1) {}
    MessageArgs(std::string_view format, Utility::FormatArg arg1, Utility::FormatArg arg2)
        : format(format), arg1(arg1), arg2(arg2), argsCount(2) {}
    MessageArgs(std::string_view format, Utility::FormatArg arg1, Utility::FormatArg arg2,
                Utility::FormatArg arg3)
        : format(format), arg1(arg1), arg2(arg2), arg3(arg3), argsCount(3) {}

    std::string GetMessage() const;
    // Appends the text to `out` (the logger formats into a reused buffer).
    void AppendMessage(std::string& out) const;
};

}  // namespace Lumenor::FilteredLogger
