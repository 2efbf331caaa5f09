/*
 * Turns doubles into decimal text and back. General and Grouped both start from RoundedDigits,
 * which reduces a value to rounded digits and an exponent, and then differ only in how they lay
 * these out. They answer zero and non-finite values before that step, and add the minus sign
 * themselves because the digits carry none. RoundTrip joins the two directions by reading
 * General's text back with Parse.
 */
#include "game/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Significant decimal digits of |value| (no leading zeros) and the exponent of the first one:
// |value| = d0.d1d2... x 10^exponent.
struct Digits {
    std::string digits;
    int exponent = 0;
};

// The decimal digits of |value| rounded half up to `precision` significant digits. The
// expansion is taken far beyond any double's precision first, so the rounding decision sees
// the exact value.
Digits RoundedDigits(double value, int precision) {
    // The value must be finite: the text of an infinity or NaN has no exponent to find. The
    // longest text is 67 characters (one digit, the point, 60 decimals, "e+308"), so the buffer
    // holds it.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.60e", std::fabs(value));
    std::string text(buf);
    const auto ePos = text.find('e');
    Digits d;
    d.exponent = std::stoi(text.substr(ePos + 1));
    std::string all;
    for (size_t i = 0; i < ePos; ++i)
        if (text[i] != '.') all.push_back(text[i]);
    d.digits = all.substr(0, static_cast<size_t>(precision));
    if (static_cast<size_t>(precision) < all.size() && all[static_cast<size_t>(precision)] >= '5') {
        int i = precision - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            d.digits[static_cast<size_t>(i)]++;
        } else {
            // Every kept digit was 9. For 9.96 at precision 2, "99" has become "00"; it turns into
            // "10" with the exponent raised from 0 to 1, and trimming leaves "1", which stands for
            // 10.
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            d.exponent++;
        }
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

const char* NonFinite(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "Infinity" : "-Infinity";
}

}  // namespace

std::string NumberText::General(double value, int significantDigits) {
    if (!std::isfinite(value)) return NonFinite(value);
    // Negative zero also compares equal to 0, so it gets no sign.
    if (value == 0) return "0";
    Digits d = RoundedDigits(value, significantDigits);
    std::string out = value < 0 ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent >= significantDigits || d.exponent <= -5) {
        out += d.digits[0];
        if (n > 1) out += "." + d.digits.substr(1);
        const int e = std::abs(d.exponent);
        out += d.exponent < 0 ? "E-" : "E+";
        if (e < 10) out += '0';
        out += std::to_string(e);
    } else if (d.exponent >= 0) {
        const int intDigits = d.exponent + 1;
        if (n <= intDigits) {
            // Trimming removed the zeros before the decimal point as well, so they are put back:
            // 1500 arrives as "15" with exponent 3 and needs two.
            out += d.digits + std::string(static_cast<size_t>(intDigits - n), '0');
        } else {
            out += d.digits.substr(0, static_cast<size_t>(intDigits)) + "." +
                   d.digits.substr(static_cast<size_t>(intDigits));
        }
    } else {
        // 0.00012 has exponent -4, which gives three zeros after the point and then "12".
        out += "0." + std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    }
    return out;
}

std::string NumberText::RoundTrip(double value) {
    std::string text = General(value, 15);
    double back = 0;
    // 0.1 + 0.2 gives "0.3" at 15 digits, which reads back as a different double, so it is written
    // as "0.30000000000000004".
    if (Parse(text, back) && back == value) return text;
    return General(value, 17);
}

std::string NumberText::Grouped(double value) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (value == 0) return "0";
    Digits d = RoundedDigits(value, 15);
    // Whole-number digits of the 15-digit value, then half away from zero on the first decimal.
    std::string whole;
    char firstDecimal = '0';
    if (d.exponent >= 0) {
        const size_t intDigits = static_cast<size_t>(d.exponent) + 1;
        whole = d.digits.substr(0, std::min(intDigits, d.digits.size()));
        if (whole.size() < intDigits) whole += std::string(intDigits - whole.size(), '0');
        if (d.digits.size() > intDigits) firstDecimal = d.digits[intDigits];
    } else if (d.exponent == -1) {
        // Below 0.1 the first decimal is 0, so only exponent -1 can round up to 1.
        firstDecimal = d.digits[0];
    }
    if (whole.empty()) whole = "0";
    if (firstDecimal >= '5') {
        // The carry runs left through the nines and may lengthen the number: 999.5 goes from "999"
        // to "000" to "1000".
        int i = static_cast<int>(whole.size()) - 1;
        while (i >= 0 && whole[static_cast<size_t>(i)] == '9') whole[static_cast<size_t>(i--)] = '0';
        if (i >= 0)
            whole[static_cast<size_t>(i)]++;
        else
            whole.insert(whole.begin(), '1');
    }
    // Tested before the sign is added, so -0.4 gives "0" and not "-0".
    if (whole == "0") return "0";
    std::string out = value < 0 ? "-" : "";
    const size_t n = whole.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes wherever the digits still to come are a multiple of three: in "5000" that
        // is before index 1.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    return out;
}

bool NumberText::Parse(std::string_view text, double& out) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return false;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
        // The sign is taken off here because from_chars accepts no "+". It would accept a second
        // "-", so "--5" has to be refused first.
        if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    }
    if (text == "Infinity") {
        out = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (text == "NaN") {
        out = std::nan("");
        return true;
    }
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // Trailing characters ("12abc") and values outside a double's range ("1E+400") both fail, and
    // `out` keeps its old value on every failure.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // Only plain numbers: from_chars would also take "inf" and "nan" spellings.
    if (!std::isfinite(v)) return false;
    out = negative ? -v : v;
    return true;
}
