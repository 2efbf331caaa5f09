/*
 * Answers from the replacement request if one is set, else from the device's stored settings, and
 * passes the stored answer through RunNextFrame so that a running game gets it after the call has
 * returned.
 */
#include "sdk/privacy/AdvertisingIdentifierPlatform.h"

#include "engine/core/Runtime.h"
#include "engine/storage/Settings.h"

namespace Lumenor::Privacy {

engine::ClassState AdvertisingIdentifierPlatform::resetStatics{[] { request_ = nullptr; }};

void RunNextFrame(std::function<void()> work) {
    if (engine::Runtime::Exists())
        engine::Runtime::Current().QueueSceneOperation(std::move(work));
    else
        work();
}

bool AdvertisingIdentifierPlatform::RequestAdvertisingIdentifier(Callback callback) {
    if (request_) return request_(std::move(callback));
    // A missing choice means no answer at all, while a stored 0 still calls back, with tracking
    // disabled.
    if (!engine::Settings::HasKey(TrackingEnabledKey)) return false;
    bool enabled = engine::Settings::GetInt(TrackingEnabledKey, 0) != 0;
    std::string id = engine::Settings::GetString(IdentifierKey, "");
    RunNextFrame([callback = std::move(callback), enabled, id] { callback(id, enabled, ""); });
    return true;
}

void AdvertisingIdentifierPlatform::SetRequest(Request request) {
    request_ = std::move(request);
}

}  // namespace Lumenor::Privacy
