/*
 * Holds the SDK version as a compile-time string, readable without an instance.
 */
#pragma once

namespace Quarrow::HyperCasual {

struct KavloVersion {
    static constexpr const char* Version = "1.25.4";
};

}  // namespace Quarrow::HyperCasual
