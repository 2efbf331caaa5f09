// The video reader: any file (downloaded creatives come from outside) must decode or end with
// an error text, never crash or hang; every frame it hands out is as large as it says.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/video/VideoDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader opens files: one temporary file per process, rewritten for each input.
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/fuzz_video_decoder." + std::to_string(::getpid());
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    engine::VideoDecoder decoder;
    if (decoder.Open(path)) {
        engine::VideoFrame frame;
        for (int i = 0; i < 64; ++i) {
            const auto result = decoder.Next(frame);
            if (result == engine::VideoDecoder::Result::Error && decoder.error().empty()) __builtin_trap();
            if (result != engine::VideoDecoder::Result::Frame) break;
            if (frame.rgba.size() != static_cast<std::size_t>(frame.width) * frame.height * 4) __builtin_trap();
        }
    } else if (decoder.error().empty()) {
        __builtin_trap();
    }
    std::remove(path.c_str());
    return 0;
}
