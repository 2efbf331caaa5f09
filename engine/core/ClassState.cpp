/*
 * Keeps one process-wide list of reset callbacks, which constructors append to and ResetAll runs
 * in registration order.
 */
#include "engine/core/ClassState.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
std::mutex& ResetsMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

ClassState::ClassState(std::function<void()> reset) {
    std::lock_guard lock(ResetsMutex());
    Resets().push_back(std::move(reset));
}

void ClassState::ResetAll() {
    // Callbacks run from a copy, outside the lock, so one that constructs a ClassState does not
    // deadlock.
    std::vector<std::function<void()>> copy;
    {
        std::lock_guard lock(ResetsMutex());
        copy = Resets();
    }
    for (auto& r : copy) r();
}

}  // namespace engine
