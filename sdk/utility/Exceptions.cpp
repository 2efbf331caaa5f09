/*
 * Keeps the raise-or-report flag in step with a configuration property. Watch subscribes to the
 * property, and each change goes through Apply, which sets the flag that Throw reads. The mutex
 * guards the property and its subscription as a pair; the flag itself is atomic, so Throw takes no
 * lock.
 */
#include "sdk/utility/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/core/Debug.h"
#include "sdk/utility/ConfigProperty.h"

namespace Lumenor {
namespace {

std::mutex g_mutex;
std::shared_ptr<Configuration::ConfigProperty> g_property;
engine::Subscription g_subscription;

// Callers hold g_mutex. The subscription is removed before the property is released, because it is
// taken off that property's own event.
void Unwatch() {
    if (g_property) g_property->ValueChanged().Remove(g_subscription);
    g_property.reset();
    g_subscription = {};
}

}  // namespace

engine::ClassState Exceptions::resetStatics{[] {
    std::lock_guard lock(g_mutex);
    Unwatch();
    throwExceptions_ = false;
    WouldThrow().Clear();
}};

engine::Event<const std::exception&>& Exceptions::WouldThrow() {
    static engine::Event<const std::exception&> event;
    return event;
}

void Exceptions::Apply(const std::string& value) {
    std::string lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    throwExceptions_ = lower == "true";
}

void Exceptions::Watch(std::shared_ptr<Configuration::ConfigProperty> property) {
    std::lock_guard lock(g_mutex);
    Unwatch();
    if (!property) {
        Apply("true");
        return;
    }
    g_property = std::move(property);
    g_subscription = g_property->ValueChanged().Add([](const std::string& value) { Apply(value); });
    Apply(g_property->Value());
}

void Exceptions::Deinitialize() {
    std::lock_guard lock(g_mutex);
    // The flag keeps its last value here; the class reset above is what turns it off.
    Unwatch();
}

void Exceptions::Report(const std::exception& exception) {
    WouldThrow().Invoke(exception);
    engine::Debug::LogError(std::string("Exception has not been thrown! ") + exception.what());
}

}  // namespace Lumenor
