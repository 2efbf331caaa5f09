/*
 * Implements the crash-reporting and messaging interfaces as registered services: the first turns
 * each report into a trace record, the second offers a token and an event.
 */
#include "sdk/outside/CrashReporting.h"

#include "sdk/core/Core.h"
#include "sdk/outside/Outside.h"

namespace Outside {

// Defined here and not in the header, so other code reaches it through ICrashReportingService.
class CrashReportingService : public ICrashReportingService, public Lumenor::IService {
public:
    void Initialize() override {}
    void Deinitialize() override {}
    void SetCustomKey(const std::string& key, const std::string& value) override {
        Record("crashreporting", "setCustomKey", {{"key", key}, {"value", value}});
    }
    void LogMessage(const std::string& message) override { Record("crashreporting", "log", {{"message", message}}); }
    void SetUserId(const std::string& identifier) override {
        Record("crashreporting", "setUserId", {{"id", identifier}});
    }
    void LogException(const std::string& exception) override {
        Record("crashreporting", "logException", {{"exception", exception}});
    }
    void SetCollectionEnabled(bool enabled) override {
        Record("crashreporting", "setCollectionEnabled", {{"enabled", enabled}});
    }
};

// Nothing in this class assigns `token_` or raises `tokenReceived_`, so PushToken keeps returning
// the empty string. Both getters return references to members, which are valid only while the
// service lives.
class MessagingService : public IMessagingService, public Lumenor::IService {
public:
    void Initialize() override {}
    void Deinitialize() override {}
    const std::string& PushToken() const override { return token_; }
    engine::Event<const std::string&>& TokenReceived() override { return tokenReceived_; }

private:
    std::string token_;
    engine::Event<const std::string&> tokenReceived_;
};

namespace {
// Each registration pairs the concrete class with the interface it is offered under, and takes
// effect during static initialisation.
const Lumenor::ServiceRegistration<CrashReportingService, ICrashReportingService> crashReporting{};
const Lumenor::ServiceRegistration<MessagingService, IMessagingService> messaging{};
}  // namespace

}  // namespace Outside
