#pragma once
// One filtering rule of a log output: which severities and priorities a dotted category
// ("Lumenor.Assets") lets through.

#include <array>
#include <cstdint>
#include <string>

#include "sdk/logging/Severity.h"

namespace Lumenor::FilteredLogger {

struct CategoryConfig {
    std::string category;
    std::int32_t logTypeFilter = EverySeverity;
    std::uint32_t minimumPriority = 0;
    // Carried for configuration tools; the logger never reads it.
    bool readOnlyCategory = false;

    // A mask from three switches: info adds 1, warning 2, error 4.
    static std::int32_t EvaluateSeverityFilter(bool logInfo, bool logWarning, bool logError) {
        return (logInfo ? 1 : 0) | (logWarning ? 2 : 0) | (logError ? 4 : 0);
    }
    // The same from {info, warning, error}.
    static std::int32_t EvaluateSeverityFilter(const std::array<bool, 3>& severityStates) {
        return EvaluateSeverityFilter(severityStates[0], severityStates[1], severityStates[2]);
    }
};

}  // namespace Lumenor::FilteredLogger
