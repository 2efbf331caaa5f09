#pragma once
// Reading configuration values that arrive as text: a whole number or a decimal number in the
// invariant format (surrounding blanks allowed, nothing else); nothing when the text is not one.

#include <optional>
#include <string_view>

namespace Quarrow::HyperCasual {

std::optional<int> ParseInt(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

}  // namespace Quarrow::HyperCasual
