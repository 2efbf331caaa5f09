/*
 * Turns a video file into a run of RGBA frames through FFmpeg functions looked up at run time.
 * Open builds the demuxer and codec state, Next pulls one converted frame per call, and Rewind
 * prepares the same state for another pass. Calls into FFmpeg go through the table returned by
 * Av(), so Open checks that table before it creates a State. A failed Open drops the State again,
 * while failures in Next and Rewind leave it in place and set the error text.
 */
#include "engine/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <utility>

#include "engine/platform/SharedLibrary.h"

namespace engine {
namespace {

// The FFmpeg libraries bring some 130 shared libraries with them (codecs, containers, their
// own dependencies). Linked into the program, they cost every start tens of milliseconds in
// the dynamic loader, though most runs never play a video; so they are opened with the first
// video instead, by the sonames of the headers we compile against, and stay open.
#define CRASHCAR_AV_FUNCTIONS(X)              \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_log_set_level)               \
    X(avutil, av_strerror)                    \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_unref)               \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_flush_buffers)         \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, avcodec_send_packet)           \
    X(avformat, av_find_best_stream)          \
    X(avformat, av_guess_frame_rate)          \
    X(avformat, av_read_frame)                \
    X(avformat, av_seek_frame)                \
    X(avformat, avformat_close_input)         \
    X(avformat, avformat_find_stream_info)    \
    X(avformat, avformat_open_input)          \
    X(swscale, sws_freeContext)               \
    X(swscale, sws_getCachedContext)          \
    X(swscale, sws_scale)

// Holds one function pointer per list entry, with the name and exact type the FFmpeg header
// declares. A function added to the list gets its pointer and its lookup together.
struct AvLibraries {
#define CRASHCAR_AV_POINTER(lib, name) decltype(&::name) name = nullptr;
    CRASHCAR_AV_FUNCTIONS(CRASHCAR_AV_POINTER)
#undef CRASHCAR_AV_POINTER
    std::string error;  // empty once every function was found
};

AvLibraries OpenAvLibraries() {
    AvLibraries av;
    // Dependencies first.
    SharedLibrary avutil, avcodec, avformat, swscale;
    // The major version comes from the headers, because struct layouts may differ between majors.
    // Headers with major 60 for avcodec ask for "libavcodec.so.60".
    const std::pair<SharedLibrary*, std::string> libs[] = {
        {&avutil, "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR)},
        {&avcodec, "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR)},
        {&avformat, "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR)},
        {&swscale, "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR)}};
    for (const auto& [library, file] : libs)
        if (!library->Open(file)) {
            av.error = "cannot load the video libraries (" + library->error() + ")";
            return av;
        }
// The return inside the macro leaves OpenAvLibraries at the first missing function, so later
// pointers stay null and only the error text tells that the table is unusable.
#define CRASHCAR_AV_LOOKUP(lib, name)                                       \
    av.name = reinterpret_cast<decltype(av.name)>(lib.Find(#name));         \
    if (!av.name) {                                                         \
        av.error = "cannot load the video libraries (" + lib.error() + ")"; \
        return av;                                                          \
    }
    CRASHCAR_AV_FUNCTIONS(CRASHCAR_AV_LOOKUP)
#undef CRASHCAR_AV_LOOKUP
    return av;
}

// Opened once, by the first decoder of the process (on whichever thread it runs).
const AvLibraries& Av() {
    // Initialising a local static is thread-safe, so decoders starting at once on several threads
    // share one load. A failure is kept as well: later calls get the same error without another
    // attempt.
    static const AvLibraries av = OpenAvLibraries();
    return av;
}

}  // namespace

// Owns every FFmpeg object of one open file. The pointers start as null and are filled step by
// step in Open.
struct VideoDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool draining = false;
    double timeBase = 0;
    // Time in seconds of the last frame delivered in this pass; negative means none yet.
    double lastTime = -1;
    double frameStep = 1.0 / 30;

    // These functions accept null objects, so a State that Open filled only partly can be
    // destroyed the same way as a complete one.
    ~State() {
        Av().sws_freeContext(scaler);
        Av().av_frame_free(&frame);
        Av().av_packet_free(&packet);
        Av().avcodec_free_context(&codec);
        Av().avformat_close_input(&format);
    }
};

namespace {
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    Av().av_strerror(code, text, sizeof text);
    return text;
}
}  // namespace

// Constructor and destructor are defined here because unique_ptr needs the complete State to
// delete it.
VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Open(const std::string& path) {
    s_.reset();
    if (!Av().error.empty()) {
        error_ = Av().error;
        return false;
    }
    s_ = std::make_unique<State>();
    Av().av_log_set_level(AV_LOG_QUIET);
    // On failure FFmpeg frees the context itself and nulls the pointer, so the reset below does
    // not free it twice.
    if (int r = Av().avformat_open_input(&s_->format, path.c_str(), nullptr, nullptr); r < 0) {
        error_ = "cannot open '" + path + "': " + AvError(r);
        s_.reset();
        return false;
    }
    if (int r = Av().avformat_find_stream_info(s_->format, nullptr); r < 0) {
        error_ = "no stream information in '" + path + "': " + AvError(r);
        s_.reset();
        return false;
    }
    const AVCodec* decoder = nullptr;
    s_->stream = Av().av_find_best_stream(s_->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s_->stream < 0 || !decoder) {
        error_ = "no video stream in '" + path + "'";
        s_.reset();
        return false;
    }
    AVStream* stream = s_->format->streams[s_->stream];
    s_->codec = Av().avcodec_alloc_context3(decoder);
    if (!s_->codec || Av().avcodec_parameters_to_context(s_->codec, stream->codecpar) < 0) {
        error_ = "cannot set up the decoder for '" + path + "'";
        s_.reset();
        return false;
    }
    // Must be set before avcodec_open2 to take effect; it keeps decoding on the calling thread.
    s_->codec->thread_count = 1;
    if (int r = Av().avcodec_open2(s_->codec, decoder, nullptr); r < 0) {
        error_ = "cannot open the decoder for '" + path + "': " + AvError(r);
        s_.reset();
        return false;
    }
    if (s_->codec->width <= 0 || s_->codec->height <= 0 || s_->codec->width > MaxDimension ||
        s_->codec->height > MaxDimension) {
        error_ = "unsupported picture size in '" + path + "'";
        s_.reset();
        return false;
    }
    s_->timeBase = av_q2d(stream->time_base);
    const AVRational rate = Av().av_guess_frame_rate(s_->format, stream, nullptr);
    // The step is the inverse of the rate: 25/1 gives 0.04 s. Without a usable rate the default of
    // 1/30 s stays.
    if (rate.num > 0 && rate.den > 0) s_->frameStep = av_q2d(av_inv_q(rate));
    s_->packet = Av().av_packet_alloc();
    s_->frame = Av().av_frame_alloc();
    if (!s_->packet || !s_->frame) {
        error_ = "out of memory";
        s_.reset();
        return false;
    }
    return true;
}

int VideoDecoder::width() const { return s_ && s_->codec ? s_->codec->width : 0; }
int VideoDecoder::height() const { return s_ && s_->codec ? s_->codec->height : 0; }
double VideoDecoder::frameRate() const { return s_ && s_->frameStep > 0 ? 1.0 / s_->frameStep : 0; }

VideoDecoder::Result VideoDecoder::Next(VideoFrame& out) {
    // The general message is set only when no text is stored, so the reason for a failed Open
    // survives later calls to Next.
    if (!s_) return error_.empty() ? (error_ = "no video open", Result::Error) : Result::Error;
    State& s = *s_;
    // Asks the codec for a frame first and reads the file only when it wants more input. One
    // packet may yield no frame or several, so packets and frames do not pair up.
    for (;;) {
        const int got = Av().avcodec_receive_frame(s.codec, s.frame);
        if (got == 0) {
            AVFrame* f = s.frame;
            // Checked per frame as well as in Open, since the picture size can change in the
            // middle of a stream.
            if (f->width <= 0 || f->height <= 0 || f->width > MaxDimension || f->height > MaxDimension) {
                error_ = "a frame of unsupported size";
                return Result::Error;
            }
            // Reuses the scaler while size and pixel format stay the same, and otherwise replaces
            // it and frees the old one.
            s.scaler = Av().sws_getCachedContext(s.scaler, f->width, f->height,
                                                 static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                                 AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!s.scaler) {
                error_ = "cannot convert the frame's pixel format";
                return Result::Error;
            }
            out.width = f->width;
            out.height = f->height;
            out.rgba.assign(static_cast<std::size_t>(f->width) * static_cast<std::size_t>(f->height) * 4, 0);
            // Write rows bottom first: start at the last row and step backwards.
            const int stride = f->width * 4;
            // For a 4 by 3 picture the stride is 16: the top row goes to byte 32, the next to 16
            // and the bottom row to 0.
            std::uint8_t* planes[4] = {out.rgba.data() + static_cast<std::size_t>(stride) * (f->height - 1), nullptr,
                                       nullptr, nullptr};
            int strides[4] = {-stride, 0, 0, 0};
            Av().sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides);
            const std::int64_t pts = f->best_effort_timestamp;
            double t = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * s.timeBase : s.lastTime + s.frameStep;
            // Keeps times strictly rising within a pass. With the last frame at 0.50 and a step of
            // 0.04, a frame stamped 0.48 is delivered as 0.54.
            if (s.lastTime >= 0 && t <= s.lastTime) t = s.lastTime + s.frameStep;
            s.lastTime = t;
            out.time = t;
            Av().av_frame_unref(f);
            return Result::Frame;
        }
        if (got == AVERROR_EOF) return Result::End;
        if (got != AVERROR(EAGAIN)) {
            error_ = "cannot decode: " + AvError(got);
            return Result::Error;
        }
        if (s.draining) return Result::End;
        const int read = Av().av_read_frame(s.format, s.packet);
        if (read == AVERROR_EOF) {
            s.draining = true;
            // A null packet tells the codec that the input is over. It then hands out the frames
            // it still holds back and reports AVERROR_EOF after them.
            Av().avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (read < 0) {
            error_ = "cannot read the file: " + AvError(read);
            return Result::Error;
        }
        if (s.packet->stream_index == s.stream) {
            const int sent = Av().avcodec_send_packet(s.codec, s.packet);
            // A packet with invalid data is passed over and reading goes on with the next one;
            // other codec errors end the decoding.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                Av().av_packet_unref(s.packet);
                error_ = "cannot decode: " + AvError(sent);
                return Result::Error;
            }
        }
        // Each packet read holds a reference to its data, including those of other streams, so it
        // is released before the next read.
        Av().av_packet_unref(s.packet);
    }
}

bool VideoDecoder::Rewind() {
    if (!s_) return false;
    State& s = *s_;
    if (int r = Av().av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD); r < 0) {
        error_ = "cannot seek to the start: " + AvError(r);
        return false;
    }
    // Drops frames buffered from the old position and takes the codec out of its drained state;
    // otherwise it would keep reporting the end after the seek.
    Av().avcodec_flush_buffers(s.codec);
    s.draining = false;
    // Without this, the first frames of the new pass would count as late and be stamped after the
    // end of the old one.
    s.lastTime = -1;
    return true;
}

}  // namespace engine
