#pragma once
// Stand-ins for the crash-reporting and push-messaging services of the service registry. They
// record what they are given; the messaging service never receives a token on this platform.

#include <string>

#include "engine/core/Event.h"

namespace Outside {

class ICrashReportingService {
public:
    virtual ~ICrashReportingService() = default;
    virtual void SetCustomKey(const std::string& key, const std::string& value) = 0;
    virtual void LogMessage(const std::string& message) = 0;
    virtual void SetUserId(const std::string& identifier) = 0;
    virtual void LogException(const std::string& exception) = 0;
    virtual void SetCollectionEnabled(bool enabled) = 0;
};

class IMessagingService {
public:
    virtual ~IMessagingService() = default;
    // Empty until a token arrived.
    virtual const std::string& PushToken() const = 0;
    virtual engine::Event<const std::string&>& TokenReceived() = 0;
};

}  // namespace Outside
