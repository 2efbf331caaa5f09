// Input scripts come from the command line: any bytes must parse or be refused, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Debug::SetEcho(false);
    engine::Runtime rt;
    auto script = std::make_unique<engine::InputScript>();
    std::string error;
    if (script->Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &error)) {
        rt.AddSystem(std::move(script));
        rt.Frames(3);
    }
    return 0;
}
