#pragma once
// The one text format of money amounts: "$950", "$1.23k", "$2.5M", "$1000k", "$-5,000".
// Amounts of 1000 and more are divided by the largest power of 1000 they reach and shown with
// that power's suffix and up to `decimalPlaces` decimals (halves to the even neighbour); smaller
// and negative amounts are shown whole with thousands separators.

#include <array>
#include <string>
#include <string_view>

class Currency {
public:
    // Entry k stands for 10^(3(k+1)).
    static constexpr std::array<std::string_view, 20> suffixes{"k",   "M",   "B",   "T",   "Qd",  "Qi", "Sx",
                                                               "Sp",  "Oc",  "No",  "Dc",  "Ud",  "Dd", "Td",
                                                               "Qud", "Qid", "Sxd", "Spd", "Ocd", "Nod"};

    static std::string Format(double value, double decimalPlaces = 2, bool useSymbol = true);
    // The suffix Format would use for `value`; empty below 1000.
    static std::string GetSuffix(double value);
    // 10^(3(k+1)) for the suffix of entry k; 1 for a text that is no suffix.
    static double GetSuffixMultiplier(std::string_view suffix);
};
