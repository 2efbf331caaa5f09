#pragma once
// Number texts as the game's original runtime wrote them, in the invariant culture ("." for
// decimals, "," between thousands). Money labels, stored balances and upgrade effect lines are
// built from these, so the texts players see and the values kept in the settings stay the same
// as on the phone:
// - General(v, 15) is the default text of a 64-bit float and General(v, 7) that of a 32-bit
//   float: rounded half up to that many significant digits, no trailing zeros, scientific form
//   ("1.5E+15", "1E-05") when the exponent is 15 (7) or more, or -5 or less;
// - RoundTrip(v) is the 15-digit text when it reads back as the same value, else the 17-digit one;
// - Grouped(v) is the "n0" form: 15 significant digits, then rounded half away from zero to a
//   whole number, with thousands separators ("-5,000"); a value that rounds to 0 shows "0".
// Nothing here depends on the process locale.

#include <string>
#include <string_view>

class NumberText {
public:
    static std::string General(double value, int significantDigits = 15);
    static std::string FromDouble(double value) { return General(value, 15); }
    static std::string FromFloat(float value) { return General(static_cast<double>(value), 7); }
    static std::string RoundTrip(double value);
    static std::string Grouped(double value);

    // Reads a number text written by the functions above (or by hand: optional sign, digits,
    // decimals, exponent, surrounding blanks). False when the whole text is not one number.
    static bool Parse(std::string_view text, double& out);
};
