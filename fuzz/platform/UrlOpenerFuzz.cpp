// Addresses handed to the URL opener and locale texts from the environment: any text is
// judged without crashing, and whatever is let through to the opener is a web address (or a
// store page where those are allowed) without spaces or control characters, passed on as one
// argument.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/platform/UrlOpener.h"
#include "sdk/privacy/SystemLocaleProvider.h"

namespace {
bool StartsNoCase(const std::string& s, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Debug::SetEcho(false);
    engine::Runtime rt;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::vector<std::string>> launched;
    engine::UrlOpener::SetLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    for (bool store : {false, true}) {
        launched.clear();
        bool opened = engine::UrlOpener::Open(text, store);
        if (opened != engine::UrlOpener::IsAllowed(text, store)) std::abort();
        if (!opened) {
            if (!launched.empty()) std::abort();
            continue;
        }
        if (launched.size() != 1 || launched[0].size() != 2 || launched[0][1] != text) std::abort();
        if (!StartsNoCase(text, "http://") && !StartsNoCase(text, "https://") &&
            !(store && StartsNoCase(text, "market://")))
            std::abort();
        for (unsigned char c : text)
            if (c <= 0x20 || c == 0x7f) std::abort();
    }
    Lumenor::Privacy::CultureInfo culture;
    Lumenor::Privacy::RegionInfo region;
    if (Lumenor::Privacy::SystemLocaleProvider::FromLocale(text, culture, region) &&
        culture.TwoLetterISOLanguageName.size() != 2)
        std::abort();
    return 0;
}
