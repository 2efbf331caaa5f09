// The SDK configuration file and its nodes: any text must load (with defaults where it does not
// fit) or be refused, never crash; a reload of other text must not crash either.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "sdk/core/SdkConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Debug::SetEcho(false);
    engine::Runtime rt;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto config = Lumenor::Configuration::SdkConfiguration::FromText(text, "fuzz.json");
    if (config) {
        for (const auto& key : config->Keys()) (void)config->GetNode(key);
        config->ReloadFromText(text.substr(size / 2));
    }
    return 0;
}
