/*
 * Compiles an expression once and uses it for global replacement. A failed compile leaves code_
 * null, which ReplaceAll checks first, and any failure there hands back a copy of the subject.
 */
#include "sdk/utility/Pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace Lumenor::Utility {

Pattern::Pattern(const char* expression) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression), PCRE2_ZERO_TERMINATED, 0, &error, &offset,
                          nullptr);
}

Pattern::~Pattern() {
    pcre2_code_free(code_);
}

std::string Pattern::ReplaceAll(std::string_view subject, std::string_view replacement) const {
    if (!code_) return std::string(subject);
    // The spare 16 bytes leave room for the terminating zero PCRE2 also writes, even when both
    // texts are empty.
    std::string out(subject.size() + replacement.size() + 16, '\0');
    PCRE2_SIZE length = out.size();
    // A first try with a guess at the size; the library then says how much the result needs.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int rc = pcre2_substitute(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                  PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr,
                                  nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()),
                                  replacement.size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        if (rc >= 0) {
            out.resize(length);
            return out;
        }
        if (rc != PCRE2_ERROR_NOMEMORY) break;
        // `length` now holds the size needed, terminating zero included, so the second try fits.
        out.assign(length, '\0');
    }
    return std::string(subject);
}

}  // namespace Lumenor::Utility
