/*
 * Builds the message text; AppendMessage does the work and GetMessage runs it on an empty string.
 */
#include "sdk/logging/MessageArgs.h"

namespace Lumenor::FilteredLogger {

std::string MessageArgs::GetMessage() const {
    std::string out;
    AppendMessage(out);
    return out;
}

void MessageArgs::AppendMessage(std::string& out) const {
    switch (argsCount) {
        case 1:
        case 2:
        case 3: {
            // arg1..arg3 are consecutive members but not an array: copy them into one.
            const Utility::FormatArg args[] = {arg1, arg2, arg3};
            // The span covers just the arguments given: with argsCount 2 it holds arg1 and arg2.
            Utility::FormatTo(out, format,
                              std::span<const Utility::FormatArg>(args, static_cast<std::size_t>(argsCount)));
            return;
        }
        case UseParameters:
            Utility::FormatTo(out, format, parameters);
            return;
        // Without arguments the format is appended as it is, bypassing FormatTo.
        default:
            out += format;
            return;
    }
}

}  // namespace Lumenor::FilteredLogger
