/*
 * Keeps a table of running measurements: a start adds an entry, an end removes it and logs the
 * time. A key can run only once at a time: a second start keeps the first start time, and an end
 * without a start is only logged.
 */
#include "sdk/utility/Performance.h"

#include <chrono>

#include "sdk/utility/UtilityLog.h"

namespace Lumenor::Diagnostics {
namespace {
std::int64_t NowTicks() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}
}  // namespace

std::map<std::string, std::int64_t, std::less<>>& Performance::RegisteredExecutions() {
    static std::map<std::string, std::int64_t, std::less<>> executions;
    return executions;
}

void Performance::StartExecution(std::string_view key) {
    auto& executions = RegisteredExecutions();
    if (executions.contains(key)) {
        Utility::LogInfoFormat("The key {0} already is measured. ignoring", key);
        return;
    }
    executions.emplace(std::string(key), NowTicks());
}

void Performance::EndExecution(std::string_view key) {
    auto& executions = RegisteredExecutions();
    auto it = executions.find(key);
    if (it == executions.end()) {
        Utility::LogInfoFormat("The key {0} already not being currently measured. ignoring", key);
        return;
    }
    // 10,000,000 ticks make a second: a difference of 5,000,000 gives 0.5 s, logged as about 30
    // frames.
    double seconds = static_cast<double>(NowTicks() - it->second) / 1e7;
    executions.erase(it);
    Utility::LogInfoFormat("Execution of {0} ended. Measured time: {1}. Approx: {2} 60FPS frames", key, seconds,
                    seconds / static_cast<double>(1.0f / 60.0f));
}

}  // namespace Lumenor::Diagnostics
