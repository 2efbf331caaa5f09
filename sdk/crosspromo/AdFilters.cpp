/*
 * Asks the package manager for a launch intent of the ad's bundleId and reverses the answer: an
 * app that can be launched here is not promoted.
 */
#include "sdk/crosspromo/AdFilters.h"

#include <exception>

#include "sdk/logging/Log.h"
#include "sdk/outside/PackageManager.h"

namespace Lumenor::CrossPromo {

bool LocalAdFilter::CanShowAd(const AdFilterArgs& args) {
    try {
        return !Outside::PackageManager::HasLaunchIntentForPackage(args.bundleId);
    } catch (const std::exception& e) {
        Log::WarningFormat("[CP] Could not ask whether {0} is installed: {1}", args.bundleId, e.what());
        return true;
    }
}

}  // namespace Lumenor::CrossPromo
