/*
 * Turns a POSIX locale text into a culture and a region. Initialize picks the text from the
 * environment, FromLocale splits it and checks both parts against the code tables, and the results
 * land in two static values that the getters return. Those values are written without a lock and
 * returned by reference, so Initialize must not run while another thread reads them.
 */
#include "sdk/privacy/SystemLocaleProvider.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace Lumenor::Privacy {
namespace {

// ISO 639-1 language codes.
constexpr std::string_view kLanguages =
    "aa ab ae af ak am an ar as av ay az ba be bg bh bi bm bn bo br bs ca ce ch co cr cs cu cv cy da de dv "
    "dz "
    "ee el en eo es et eu fa ff fi fj fo fr fy ga gd gl gn gu gv ha he hi ho hr ht hu hy hz ia id ie ig ii "
    "ik "
    "io is it iu ja jv ka kg ki kj kk kl km kn ko kr ks ku kv kw ky la lb lg li ln lo lt lu lv mg mh mi mk "
    "ml "
    "mn mr ms mt my na nb nd ne ng nl nn no nr nv ny oc oj om or os pa pi pl ps pt qu rm rn ro ru rw sa sc "
    "sd "
    "se sg si sk sl sm sn so sq sr ss st su sv sw ta te tg th ti tk tl tn to tr ts tt tw ty ug uk ur uz ve "
    "vi "
    "vo wa wo xh yi yo za zh zu";
// ISO 3166-1 alpha-2 region codes.
constexpr std::string_view kRegions =
    "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV "
    "BW "
    "BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET "
    "FI "
    "FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM "
    "IN "
    "IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD "
    "ME "
    "MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE "
    "PF "
    "PG PH PK PL PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST "
    "SV "
    "SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS "
    "YE "
    "YT ZA ZM ZW";

// Entries are two letters and one space, so they start at every third position: "aa" at 0, "ab" at
// 3. An extra or missing space in a table would put all later entries out of step. Case matters,
// so callers pass language codes in lower case and regions in upper case.
bool InList(std::string_view list, const std::string& code) {
    if (code.size() != 2) return false;
    for (std::size_t i = 0; i + 2 <= list.size(); i += 3)
        if (list.substr(i, 2) == code) return true;
    return false;
}

}  // namespace

engine::ClassState SystemLocaleProvider::resetStatics{[] {
    cultureInfo_ = CultureInfo::InvariantCulture();
    regionInfo_ = RegionInfo::CurrentRegion();
}};

bool SystemLocaleProvider::IsKnownLanguage(const std::string& code) {
    return InList(kLanguages, code);
}
bool SystemLocaleProvider::IsKnownRegion(const std::string& code) {
    return InList(kRegions, code);
}

bool SystemLocaleProvider::FromLocale(const std::string& locale, CultureInfo& culture, RegionInfo& region) {
    // Cuts off codeset and modifier: "de_DE.UTF-8" becomes "de_DE", which then splits into "de"
    // and "DE". A text without either is kept whole.
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    // On this path neither output is touched.
    if (name.empty() || name == "C" || name == "POSIX") return false;
    std::string language = name.substr(0, name.find_first_of("_-"));
    // A shorter language means a separator was found, and the extra 1 skips it. Plain "de" gives
    // an empty country, which no table entry matches.
    std::string country = language.size() < name.size() ? name.substr(language.size() + 1) : "";
    // The cast to unsigned char is needed because tolower and toupper are undefined for negative
    // values.
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // The region is judged apart from the language: "xx_DE" gives region "DE" with the invariant
    // culture, while "de_XX" gives culture "de" with the invariant region.
    region = IsKnownRegion(country) ? RegionInfo{country} : RegionInfo::CurrentRegion();
    if (!IsKnownLanguage(language))
        culture = CultureInfo::InvariantCulture();
    else if (IsKnownRegion(country))
        culture = {language + "-" + country, language};
    else
        culture = {language, language};
    return true;
}

void SystemLocaleProvider::Initialize() {
    const char* locale = nullptr;
    // An empty variable counts as unset and the search goes on. LC_ALL set to "C" ends it, though,
    // so LANG is not consulted and the invariant values apply.
    for (const char* variable : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    CultureInfo culture;
    RegionInfo region;
    if (locale && FromLocale(locale, culture, region)) {
        cultureInfo_ = culture;
        regionInfo_ = region;
        return;
    }
    // Also replaces the values of an earlier call, so a repeated Initialize keeps nothing stale.
    cultureInfo_ = CultureInfo::InvariantCulture();
    regionInfo_ = RegionInfo::CurrentRegion();
}

}  // namespace Lumenor::Privacy
