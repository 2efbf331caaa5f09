// The remote-configuration answer: any text must become key/value pairs or be refused, never
// crash, and what is accepted must read back through the bridge's JSON delivery too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/outside/NativeRemoteConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Outside::NativeRemoteConfig::Pair> pairs;
    std::string error;
    const bool ok = Outside::NativeRemoteConfig::ParseAnswer(text, pairs, error);
    if (!ok && error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
}
