/*
 * Implements three helpers that share no state: an installed-app probe, a region lookup from the
 * process environment, and a revenue reporter. The first two work out their answer afresh on each
 * call. The reporter fixes its on/off switch at construction and hands revenue to the attribution
 * record only when on.
 */
#include "sdk/facade/Mechanisms.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "engine/core/TypeInfo.h"
#include "engine/storage/Settings.h"
#include "sdk/facade/Kavlo.h"
#include "sdk/outside/Outside.h"
#include "sdk/outside/PackageManager.h"

ENGINE_COMPONENT(Quarrow::HyperCasual::WhitelistMechanism, engine::Behaviour) {}
ENGINE_COMPONENT(Quarrow::HyperCasual::DeviceRegionMechanism, engine::Behaviour) {}

namespace Quarrow::HyperCasual {

bool WhitelistMechanism::IsFbInstalled() const {
    for (const char* fb : {"com.facebook.katana", "com.facebook.orca", "com.facebook.mlite", "com.facebook.lite"})
        if (Outside::PackageManager::HasLaunchIntentForPackage(fb)) return true;
    return false;
}

std::string DeviceRegionMechanism::RegionOfLocale(const std::string& locale) {
    // language[_TERRITORY][.codeset][@modifier]
    const auto underscore = locale.find('_');
    if (underscore == std::string::npos) return {};
    std::string region;
    // Stops at the first non-letter, so "en_us@euro" gives "US", while "es_419" collects nothing
    // and ends up empty.
    for (std::size_t i = underscore + 1; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i)
        region.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i]))));
    return region.size() == 2 ? region : std::string();
}

std::string DeviceRegionMechanism::GetDeviceRegion() const {
    // The first non-empty variable decides: LC_ALL="C" gives an empty region even if LANG names
    // one.
    for (const char* name : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return RegionOfLocale(value);
    }
    return {};
}

ConversionValueReporter::ConversionValueReporter(bool midCore)
    : midCore_(midCore), enabled_(Kavlo::GetLocalParameter("HC_USE_AF_SKADNETWORK") == "TRUE") {
    // The key check keeps the earliest date across launches; without it each construction would
    // overwrite it.
    if (enabled_ && !engine::Settings::HasKey("HC_FIRST_START_DATE")) {
        const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        engine::Settings::SetString("HC_FIRST_START_DATE", std::to_string(static_cast<long long>(now)));
    }
}

void ConversionValueReporter::OnLifetimeRevenue(double revenue) {
    if (enabled_) Outside::Record("attribution", "conversionValueRevenue", {{"revenue", revenue}, {"midCore", midCore_}});
}

}  // namespace Quarrow::HyperCasual
