#pragma once
// Reads the frames of one video file (any container and codec the FFmpeg libraries on the
// machine know) as RGBA pixels, bottom row first like textures, without sound. Synchronous and
// single-threaded: the video player runs one on a worker thread. A file that cannot be read,
// or is truncated or corrupt partway, ends with an error text rather than a crash; a picture
// larger than MaxDimension on a side is refused. The FFmpeg libraries are opened by the first
// Open of the process; without them every Open fails with an error text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct VideoFrame {
    int width = 0, height = 0;
    double time = 0;  // seconds from the start of the video
    std::vector<std::uint8_t> rgba;  // width * height * 4, bottom row first
};

class VideoDecoder {
public:
    static constexpr int MaxDimension = 4096;
    enum class Result { Frame, End, Error };

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // False with error() set when the file holds no decodable video stream.
    bool Open(const std::string& path);
    Result Next(VideoFrame& frame);
    // Back to the first frame; false with error() set when the file cannot seek.
    bool Rewind();

    int width() const;
    int height() const;
    // Frames per second as the file announces it (0 when unknown).
    double frameRate() const;
    const std::string& error() const { return error_; }

private:
    struct State;
    std::unique_ptr<State> s_;
    std::string error_;
};

}  // namespace engine
