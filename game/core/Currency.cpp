/*
 * Shortens large amounts to a number with a suffix and maps suffixes back to multipliers. The
 * lookups walk from the largest power down and pair suffixes[k] with kPowers[k], so both tables
 * must keep the same length and order.
 */
#include "game/core/Currency.h"

#include <cmath>

#include "game/core/NumberText.h"

namespace {
// Exact decimal literals, so every power is the nearest double to the true value.
constexpr double kPowers[20] = {1e3,  1e6,  1e9,  1e12, 1e15, 1e18, 1e21, 1e24, 1e27, 1e30,
                                1e33, 1e36, 1e39, 1e42, 1e45, 1e48, 1e51, 1e54, 1e57, 1e60};

// Whole number nearest to x, halves to the even neighbour, whatever the FPU rounding mode.
double RoundHalfEven(double x) {
    if (!std::isfinite(x)) return x;
    double lower = std::floor(x);
    double diff = x - lower;
    if (diff > 0.5) return lower + 1;
    if (diff < 0.5) return lower;
    // An exact half goes to the even side: 2.5 becomes 2 and 3.5 becomes 4.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}
}  // namespace

std::string Currency::Format(double value, double decimalPlaces, bool useSymbol) {
    std::string out = useSymbol ? "$" : "";
    for (int k = static_cast<int>(suffixes.size()) - 1; k >= 0; --k) {
        const double p = kPowers[k];
        if (value / p >= 1) {
            const double scale = std::pow(10.0, decimalPlaces);
            // 1234567 with two decimals is divided by 10000, rounded from 123.4567 to 123 and
            // shown as 1.23M. The suffix is chosen before rounding, so 999999 becomes 1000k and
            // not 1M.
            const double r = RoundHalfEven(value / (p / scale));
            out += NumberText::FromDouble(r / scale);
            out += suffixes[static_cast<size_t>(k)];
            return out;
        }
    }
    return out + NumberText::Grouped(value);
}

std::string Currency::GetSuffix(double value) {
    for (int k = static_cast<int>(suffixes.size()) - 1; k >= 0; --k)
        if (value / kPowers[k] >= 1) return std::string(suffixes[static_cast<size_t>(k)]);
    return "";
}

double Currency::GetSuffixMultiplier(std::string_view suffix) {
    for (int k = static_cast<int>(suffixes.size()) - 1; k >= 0; --k)
        if (suffixes[static_cast<size_t>(k)] == suffix) return kPowers[k];
    return 1;
}
