#pragma once
// The platform's advertising identifier and the user's ad-tracking choice. A desktop has no
// advertising-ID service, so the choice is a stored setting of the device: "ad_tracking_enabled"
// (1 enabled, 0 disabled) with the identifier in "advertising_id"; without the setting the
// platform cannot provide an identifier. Tests replace the request.

#include <functional>
#include <string>

#include "engine/core/ClassState.h"

namespace Lumenor::Privacy {

class AdvertisingIdentifierPlatform {
public:
    static constexpr const char* TrackingEnabledKey = "ad_tracking_enabled";
    static constexpr const char* IdentifierKey = "advertising_id";

    using Callback =
        std::function<void(const std::string& advertisingId, bool trackingEnabled, const std::string& error)>;
    // Answers false when no identifier can be had; otherwise calls `callback` once, later, on
    // the main thread.
    using Request = std::function<bool(Callback callback)>;

    static bool RequestAdvertisingIdentifier(Callback callback);
    // Replaces the platform (null restores the stored-setting one). Reset with the runtime.
    static void SetRequest(Request request);

private:
    static inline Request request_;
    static engine::ClassState resetStatics;
};

// Runs `work` on the main thread at the start of the next frame (at once without a runtime):
// answers that must not arrive inside the call that asked for them.
void RunNextFrame(std::function<void()> work);

}  // namespace Lumenor::Privacy
