#pragma once
// Wall-clock measurements by name, logged when they end. Meant for the main thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Lumenor::Diagnostics {

class Performance {
public:
    static void StartExecution(std::string_view key);
    static void EndExecution(std::string_view key);
    // Start times in ticks (100 ns units of the local wall clock) by key.
    static std::map<std::string, std::int64_t, std::less<>>& RegisteredExecutions();
};

}  // namespace Lumenor::Diagnostics
