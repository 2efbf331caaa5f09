// The SDK's local configuration file: any bytes (XML or binary property lists) must be read or
// refused with a reason, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/facade/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto values = Quarrow::HyperCasual::PropertyList::ReadDictionary(
        std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!values && error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
}
