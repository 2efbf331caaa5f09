/*
 * Fills placeholders such as "{0}", "{1,8}" and "{2:F1}" in a format string with typed arguments.
 * FormatTo scans the string once, copies the literal runs and hands each placeholder to
 * FormatArg::AppendTo, which picks a conversion from the argument's kind and the format text. A
 * malformed placeholder or an index out of range does not throw; the format string itself is put
 * out instead. Numbers go through to_chars, so the locale has no effect.
 */
#include "sdk/utility/Format.h"

#include "sdk/utility/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Lumenor::Utility {
namespace {

void AppendInt(std::string& out, std::int64_t v) {
    // Large enough: the longest value, -9223372036854775808, takes 20 characters.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendUInt(std::string& out, std::uint64_t v, int base = 10, bool upper = true) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v, base);
    if (upper)
        for (char* c = buf; c != r.ptr; ++c)
            if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    out.append(buf, r.ptr);
}

void AppendDouble(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-Infinity" : "Infinity";
        return;
    }
    char buf[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same value, so
    // 0.1 stays "0.1".
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendFixed(std::string& out, double v, int decimals) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    // A fixed form too long for the buffer, such as 1e300 with its 301 integer digits, falls back
    // to the shortest form.
    if (r.ec != std::errc()) {
        AppendDouble(out, v);
        return;
    }
    out.append(buf, r.ptr);
}

// Digits grouped by thousands with ',' ("N2": 1234.5 -> "1,234.50").
void AppendGrouped(std::string& out, double v, int decimals) {
    std::string fixed;
    AppendFixed(fixed, v, decimals);
    // The sign is set aside so that it does not count as a digit: -123456 gives "-123,456", not
    // "-,123,456".
    std::size_t start = fixed[0] == '-' ? 1 : 0;
    std::size_t dot = fixed.find('.');
    std::size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
    out.append(fixed, 0, start);
    std::size_t digits = intEnd - start;
    for (std::size_t i = 0; i < digits; ++i) {
        // A comma goes where the number of digits still to write is a multiple of three. For
        // 1234567 that is before the second and the fifth digit, giving "1,234,567". The i > 0
        // test prevents a leading comma for 123456.
        if (i > 0 && (digits - i) % 3 == 0) out += ',';
        out += fixed[start + i];
    }
    out.append(fixed, intEnd, std::string::npos);
}


// Takes the whole text or fails: "5x" and "100" are refused. The value may have been overwritten
// even then, so callers test the result before using it.
bool ParseCount(std::string_view s, int& value) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && value >= 0 && value <= 99;
}

}  // namespace

void FormatArg::AppendTo(std::string& out, std::string_view formatText) const {
    if (formatText.empty()) {
        switch (kind_) {
            case Kind::Int:
                AppendInt(out, u_.i);
                return;
            case Kind::Text:
                out.append(text_.data(), text_.size());
                return;
            default:
                break;
        }
    }
    char letter = formatText.empty() ? 0 : formatText[0];
    int precision = -1;
    // A precision that does not parse, as in "F2x", drops the letter too, and the value is written
    // in its plain form.
    if (formatText.size() > 1 && !ParseCount(formatText.substr(1), precision)) letter = 0;
    bool isNumber = kind_ == Kind::Int || kind_ == Kind::UInt || kind_ == Kind::Double;
    if (isNumber && letter) {
        double asDouble = kind_ == Kind::Int    ? static_cast<double>(u_.i)
                          : kind_ == Kind::UInt ? static_cast<double>(u_.u)
                                                : u_.d;
        switch (letter) {
            case 'F':
            case 'f':
                AppendFixed(out, asDouble, precision < 0 ? 2 : precision);
                return;
            case 'N':
            case 'n':
                AppendGrouped(out, asDouble, precision < 0 ? 2 : precision);
                return;
            case 'D':
            case 'd':
                if (kind_ != Kind::Double) {
                    std::string digits;
                    bool negative = kind_ == Kind::Int && u_.i < 0;
                    // Negating in unsigned arithmetic gives the right magnitude even for the
                    // smallest 64-bit value, whose negation does not fit the signed type.
                    AppendUInt(digits, negative ? 0 - static_cast<std::uint64_t>(u_.i) : u_.u);
                    // The sign goes before the zeros and does not count towards the precision: -7
                    // with "D4" gives "-0007".
                    if (negative) out += '-';
                    if (precision > 0 && digits.size() < static_cast<std::size_t>(precision))
                        out.append(static_cast<std::size_t>(precision) - digits.size(), '0');
                    out += digits;
                    return;
                }
                break;
            case 'X':
            case 'x':
                if (kind_ != Kind::Double) {
                    std::string digits;
                    AppendUInt(digits, u_.u, 16, letter == 'X');
                    // 255 with "X4" gives "00FF". A number longer than the precision is not cut.
                    if (precision > 0 && digits.size() < static_cast<std::size_t>(precision))
                        out.append(static_cast<std::size_t>(precision) - digits.size(), '0');
                    out += digits;
                    return;
                }
                break;
            default:
                break;
        }
    }
    // Reached by kinds that take no format and by numbers whose format was not used, so an unknown
    // format text is ignored.
    switch (kind_) {
        case Kind::Null:
            break;
        case Kind::Bool:
            out += u_.i ? "True" : "False";
            break;
        case Kind::Int:
            AppendInt(out, u_.i);
            break;
        case Kind::UInt:
            AppendUInt(out, u_.u);
            break;
        case Kind::Double:
            AppendDouble(out, u_.d);
            break;
        case Kind::Char:
            AppendUtf8(out, static_cast<char32_t>(u_.i));
            break;
        case Kind::Text:
            out += text_;
            break;
        case Kind::Custom:
            // inline_ tells where the value lives: in the union itself, whose address is then
            // passed, or behind the stored pointer.
            custom_(inline_ ? static_cast<const void*>(&u_) : u_.p, out);
            break;
    }
}

void FormatTo(std::string& out, std::string_view format, std::span<const FormatArg> args) {
    // Marks where this call's output begins. On failure everything after it is cut away and the
    // raw format string is appended, so earlier text in out survives and no half-filled result
    // remains.
    const std::size_t mark = out.size();
    const std::size_t n = format.size();
    std::size_t i = 0;
    auto fail = [&] {
        out.resize(mark);
        out += format;
    };
    while (i < n) {
        char c = format[i];
        if (c == '{') {
            if (i + 1 < n && format[i + 1] == '{') {
                out += '{';
                i += 2;
                continue;
            }
            // The common case first: a single digit and '}'.
            if (i + 2 < n && format[i + 2] == '}' && format[i + 1] >= '0' && format[i + 1] <= '9') {
                auto index = static_cast<std::size_t>(format[i + 1] - '0');
                if (index >= args.size()) return fail();
                args[index].AppendTo(out);
                i += 3;
                continue;
            }
            std::size_t close = i + 1;
            while (close < n && format[close] != '}') ++close;
            if (close == n) return fail();
            std::string_view item = format.substr(i + 1, close - i - 1);
            std::string_view formatText;
            // The colon is split off before the comma is looked for, so a comma in the format text
            // is not taken for a width.
            if (auto colon = item.find(':'); colon != std::string_view::npos) {
                formatText = item.substr(colon + 1);
                item = item.substr(0, colon);
            }
            int width = 0;
            bool left = false;
            if (auto comma = item.find(','); comma != std::string_view::npos) {
                std::string_view w = item.substr(comma + 1);
                while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
                if (!w.empty() && w.front() == '-') {
                    left = true;
                    w.remove_prefix(1);
                }
                if (!ParseCount(w, width)) return fail();
                item = item.substr(0, comma);
            }
            while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
            int index = 0;
            if (!ParseCount(item, index) || static_cast<std::size_t>(index) >= args.size()) return fail();
            std::size_t before = out.size();
            args[static_cast<std::size_t>(index)].AppendTo(out, formatText);
            std::size_t written = out.size() - before;
            // 2.5 with "{0,-6:F1}" writes "2.5" and gets three spaces after it; without the minus
            // they are inserted before it. A missing width stays 0 and adds nothing, and longer
            // text is not cut.
            if (static_cast<std::size_t>(width) > written) {
                std::size_t pad = static_cast<std::size_t>(width) - written;
                if (left)
                    out.append(pad, ' ');
                else
                    out.insert(before, pad, ' ');
            }
            i = close + 1;
        } else if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            return fail();
        } else {
            std::size_t next = i + 1;
            while (next < n && format[next] != '{' && format[next] != '}') ++next;
            out.append(format.data() + i, next - i);
            i = next;
        }
    }
}

std::string Format(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    FormatTo(out, format, args);
    return out;
}

// Gives the same text that a bare "{0}" would produce for the value.
std::string ToText(const FormatArg& value) {
    std::string out;
    value.AppendTo(out);
    return out;
}

}  // namespace Lumenor::Utility
