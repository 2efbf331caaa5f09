/*
 * Looks a package name up in a comma-separated stored setting.
 */
#include "sdk/outside/PackageManager.h"

#include <string>

#include "engine/storage/Settings.h"

namespace Outside {

bool PackageManager::HasLaunchIntentForPackage(std::string_view package) {
    if (package.empty()) return false;
    const std::string installed = engine::Settings::GetString(InstalledPackagesKey);
    std::string_view rest = installed;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        // Whole entries must match, spaces included: "a.b" is not found in "a.bc". For the last
        // entry, npos takes the remaining text.
        if (rest.substr(0, comma) == package) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace Outside
