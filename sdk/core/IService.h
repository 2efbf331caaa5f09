#pragma once
// The two kinds of core service the registry (Core.h) creates and initializes: services that
// set up at once, and services that report later whether they succeeded.

#include <functional>

namespace Lumenor {

class IService {
public:
    virtual ~IService() = default;
    // Throwing means the service failed to initialize.
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
};

class IAsyncService {
public:
    virtual ~IAsyncService() = default;
    // Calls `callback(success)` once, now or later, on the main thread.
    virtual void Initialize(std::function<void(bool)> callback) = 0;
    // Calls `callback()` once the service has shut down.
    virtual void Deinitialize(std::function<void()> callback) = 0;
};

}  // namespace Lumenor
