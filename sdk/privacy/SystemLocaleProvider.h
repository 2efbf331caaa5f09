#pragma once
// The device's language and region. On the desktop the locale comes from the environment:
// LC_ALL, then LANG, in the POSIX form language[_COUNTRY][.codeset][@modifier] ("de_DE.UTF-8").
// "C", "POSIX" or nothing means no locale. Before Initialize, and without a locale, the
// culture is the invariant one and the region the current (invariant) one.

#include <string>

#include "engine/core/ClassState.h"

namespace Lumenor::Privacy {

struct CultureInfo {
    std::string Name;                      // "de-DE", "de", "" for the invariant culture
    std::string TwoLetterISOLanguageName;  // "de"; "iv" for the invariant culture
    static CultureInfo InvariantCulture() { return {"", "iv"}; }
    bool operator==(const CultureInfo&) const = default;
};

struct RegionInfo {
    std::string TwoLetterISORegionName;  // "DE"; "IV" for the invariant region
    static RegionInfo CurrentRegion() { return {"IV"}; }
    bool operator==(const RegionInfo&) const = default;
};

class SystemLocaleProvider {
public:
    static void Initialize();
    static const CultureInfo& GetCultureInfo() { return cultureInfo_; }
    static const RegionInfo& GetRegionInfo() { return regionInfo_; }

    // The culture and region of a POSIX locale text (what Initialize does with the
    // environment's); false when the text names no locale.
    static bool FromLocale(const std::string& locale, CultureInfo& culture, RegionInfo& region);
    static bool IsKnownLanguage(const std::string& code);
    static bool IsKnownRegion(const std::string& code);

private:
    static inline CultureInfo cultureInfo_ = CultureInfo::InvariantCulture();
    static inline RegionInfo regionInfo_ = RegionInfo::CurrentRegion();
    static engine::ClassState resetStatics;
};

}  // namespace Lumenor::Privacy
