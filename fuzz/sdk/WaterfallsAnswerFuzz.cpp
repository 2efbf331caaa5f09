// The cross-promotion waterfall answer: any text must be read or refused, never crash; a
// refusal says why, and every entry that is accepted has a package name, only http(s)
// addresses and no control characters.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/crosspromo/WaterfallsAnswer.h"

namespace {
bool Clean(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}
bool WebOrEmpty(const std::string& s) {
    std::string head = s.substr(0, 8);
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s.empty() || head.rfind("http://", 0) == 0 || head == "https://";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Lumenor::CrossPromo::WaterfallsAnswer;
    WaterfallsAnswer answer;
    std::string error;
    const bool ok = WaterfallsAnswer::Parse(std::string_view(reinterpret_cast<const char*>(data), size), answer, error);
    if (!ok && error.empty()) __builtin_trap();
    for (const auto& [unit, entries] : answer.waterfalls) {
        for (const auto& e : entries) {
            if (e.internalId.empty() || !Clean(e.internalId) || !Clean(e.displayName)) __builtin_trap();
            if (!WebOrEmpty(e.clickUrl) || !WebOrEmpty(e.impressionUrl) || !WebOrEmpty(e.hostAssetUrl)) __builtin_trap();
            for (const auto& [kind, url] : e.contentAssetsUrl)
                if (!WebOrEmpty(url) || !Clean(url)) __builtin_trap();
        }
    }
    return 0;
}
