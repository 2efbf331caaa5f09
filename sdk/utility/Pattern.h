#pragma once
// A compiled regular expression (PCRE2: the SDK's paths and type names need look-behind) with
// replace-all. Compiled once; an expression that does not compile leaves texts unchanged.

#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace Lumenor::Utility {

class Pattern {
public:
    explicit Pattern(const char* expression);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    bool valid() const { return code_ != nullptr; }
    // `subject` with every match replaced by `replacement`; `subject` itself when the pattern
    // is not valid or the replacement fails.
    std::string ReplaceAll(std::string_view subject, std::string_view replacement) const;

private:
    pcre2_real_code_8* code_ = nullptr;
};

}  // namespace Lumenor::Utility
