#pragma once
// Positional text formatting ("{0} of {1}", "{0,5}", "{0:F2}", "{{" for a brace) over
// arguments that are only referred to, never copied, so that a message that nobody displays
// costs nothing to describe. Values without a built-in text form get one by defining
// `std::string ToString(const T&)` next to the type (found by argument-dependent lookup) or
// an `operator<<` for std::ostream.
//
// A FormatArg refers to its value: build it and use it within one call.

#include <concepts>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace Lumenor::Utility {

namespace detail {
template <class T>
concept HasToString = requires(const T& v) {
    { ToString(v) } -> std::convertible_to<std::string>;
};
template <class T>
concept Streamable = requires(std::ostream& os, const T& v) {
    os << v;
};
}  // namespace detail

class FormatArg {
public:
    enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Double, Char, Text, Custom };

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    // A template so that pointers do not turn into bools.
    template <class T>
    requires std::same_as<T, bool> FormatArg(T v) : kind_(Kind::Bool) { u_.i = v; }
    FormatArg(char c) : kind_(Kind::Char) { u_.i = static_cast<unsigned char>(c); }
    FormatArg(char32_t c) : kind_(Kind::Char) { u_.i = static_cast<std::int64_t>(c); }
    template <std::signed_integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>) FormatArg(T v) : kind_(Kind::Int) { u_.i = v; }
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char32_t> && !std::same_as<T, char>) FormatArg(T v)
        : kind_(Kind::UInt) {
        u_.u = v;
    }
    template <std::floating_point T>
    FormatArg(T v) : kind_(Kind::Double) {
        u_.d = static_cast<double>(v);
    }
    FormatArg(const char* s) : kind_(s ? Kind::Text : Kind::Null) {
        if (s) text_ = s;
    }
    FormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
    FormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
    // Anything else with a text form (enumerations without one print their number).
    template <class T>
    requires(!std::is_arithmetic_v<T> && !std::is_convertible_v<const T&, std::string_view> &&
             !std::is_same_v<T, std::nullptr_t> && !std::is_same_v<T, FormatArg> && !std::is_pointer_v<T> &&
             !std::is_array_v<T> && (detail::HasToString<T> || detail::Streamable<T> || std::is_enum_v<T>))
        FormatArg(const T& v) {
        if constexpr (detail::HasToString<T> || detail::Streamable<T>) {
            kind_ = Kind::Custom;
            // Small plain values (enumerations, ids) are copied, so that a temporary may be
            // passed; anything else is referred to.
            constexpr bool copied = std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(u_) &&
                                    alignof(T) <= alignof(std::uint64_t);
            if constexpr (copied) {
                std::memcpy(&u_, &v, sizeof(T));
                inline_ = true;
            } else {
                u_.p = &v;
            }
            custom_ = [](const void* p, std::string& out) {
                const T& value = *static_cast<const T*>(p);
                if constexpr (detail::HasToString<T>) {
                    out += ToString(value);
                } else {
                    std::ostringstream os;
                    os << value;
                    out += os.str();
                }
            };
        } else {
            using U = std::underlying_type_t<T>;
            if constexpr (std::is_signed_v<U>) {
                kind_ = Kind::Int;
                u_.i = static_cast<std::int64_t>(v);
            } else {
                kind_ = Kind::UInt;
                u_.u = static_cast<std::uint64_t>(v);
            }
        }
    }

    Kind kind() const { return kind_; }
    // Appends the value's text, shaped by a format specifier ("F2", "D3", "X", "N0"; empty for
    // the default form).
    void AppendTo(std::string& out, std::string_view formatText = {}) const;

private:
    Kind kind_ = Kind::Null;
    union {
        std::int64_t i;
        std::uint64_t u;
        double d;
        const void* p;
    } u_{};
    std::string_view text_;
    void (*custom_)(const void*, std::string&) = nullptr;
    bool inline_ = false;  // a Custom value held in u_ itself
};

// Fills the placeholders {index[,alignment][:format]} of `format`. A format that does not
// parse, or names an argument that is not there, is returned unchanged: text formatting
// never fails its caller.
std::string Format(std::string_view format, std::span<const FormatArg> args);
inline std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
    return Format(format, std::span<const FormatArg>(args.begin(), args.size()));
}
// Appends instead of returning.
void FormatTo(std::string& out, std::string_view format, std::span<const FormatArg> args);

// The text form of one value (as a placeholder without format would show it).
std::string ToText(const FormatArg& value);

}  // namespace Lumenor::Utility
