#pragma once
// The device's package manager as far as the SDK asks it: whether an app can be launched,
// i.e. is installed. On the desktop the stored setting "platform.installed_packages" (a
// comma-separated list of package names) stands in for the installed apps.

#include <string_view>

namespace Outside {

class PackageManager {
public:
    static constexpr const char* InstalledPackagesKey = "platform.installed_packages";
    // Whether `package` has a launch intent (is installed).
    static bool HasLaunchIntentForPackage(std::string_view package);
};

}  // namespace Outside
