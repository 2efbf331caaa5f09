// Recordings come from players and bug reports: any bytes must replay or be refused, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Debug::SetEcho(false);
    engine::Runtime rt;
    std::string error;
    auto replay = engine::InputRecording::ReplayText(std::string(reinterpret_cast<const char*>(data), size), "fuzz",
                                                     &error);
    if (!replay) return 0;
    engine::InputRecording* r = replay.get();
    r->Start();
    rt.AddSystem(std::move(replay));
    // A handful of frames is enough to apply every kind of event; huge steps are the recording's.
    for (int i = 0; i < 8; ++i) {
        auto step = r->NextDelta();
        if (!step) break;
        rt.Frame(*step);
    }
    return 0;
}
