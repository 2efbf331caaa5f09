#pragma once
// Reads the SDK's local configuration, a property list (XML or binary) whose root is a
// dictionary of simple values, into a map of texts. Values keep their text form: strings as
// written, integers in decimal, reals in the shortest form that reads back, booleans as "True"
// or "False". Nested dictionaries, arrays, dates and data have no text form and are left out.
// Never throws; what it could not use is described in `error` (empty when all was read).

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Quarrow::HyperCasual {

class PropertyList {
public:
    // Nothing when the text is not a property list or its root is not a dictionary.
    static std::optional<std::map<std::string, std::string>> ReadDictionary(std::string_view text,
                                                                            std::string* error);
    // Bigger inputs are refused before parsing.
    static constexpr std::size_t MaxBytes = 4u << 20;
};

}  // namespace Quarrow::HyperCasual
