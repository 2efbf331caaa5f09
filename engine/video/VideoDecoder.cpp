#include "engine/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace engine {

struct VideoDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool draining = false;
    double timeBase = 0;
    double lastTime = -1;
    double frameStep = 1.0 / 30;

    ~State() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

namespace {
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}
}  // namespace

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Open(const std::string& path) {
    s_ = std::make_unique<State>();
    av_log_set_level(AV_LOG_QUIET);
    if (int r = avformat_open_input(&s_->format, path.c_str(), nullptr, nullptr); r < 0) {
        error_ = "cannot open '" + path + "': " + AvError(r);
        s_.reset();
        return false;
    }
    if (int r = avformat_find_stream_info(s_->format, nullptr); r < 0) {
        error_ = "no stream information in '" + path + "': " + AvError(r);
        s_.reset();
        return false;
    }
    const AVCodec* decoder = nullptr;
    s_->stream = av_find_best_stream(s_->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s_->stream < 0 || !decoder) {
        error_ = "no video stream in '" + path + "'";
        s_.reset();
        return false;
    }
    AVStream* stream = s_->format->streams[s_->stream];
    s_->codec = avcodec_alloc_context3(decoder);
    if (!s_->codec || avcodec_parameters_to_context(s_->codec, stream->codecpar) < 0) {
        error_ = "cannot set up the decoder for '" + path + "'";
        s_.reset();
        return false;
    }
    s_->codec->thread_count = 1;
    if (int r = avcodec_open2(s_->codec, decoder, nullptr); r < 0) {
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
    const AVRational rate = av_guess_frame_rate(s_->format, stream, nullptr);
    if (rate.num > 0 && rate.den > 0) s_->frameStep = av_q2d(av_inv_q(rate));
    s_->packet = av_packet_alloc();
    s_->frame = av_frame_alloc();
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
    if (!s_) return error_.empty() ? (error_ = "no video open", Result::Error) : Result::Error;
    State& s = *s_;
    for (;;) {
        const int got = avcodec_receive_frame(s.codec, s.frame);
        if (got == 0) {
            AVFrame* f = s.frame;
            if (f->width <= 0 || f->height <= 0 || f->width > MaxDimension || f->height > MaxDimension) {
                error_ = "a frame of unsupported size";
                return Result::Error;
            }
            s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                            f->width, f->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                            nullptr);
            if (!s.scaler) {
                error_ = "cannot convert the frame's pixel format";
                return Result::Error;
            }
            out.width = f->width;
            out.height = f->height;
            out.rgba.assign(static_cast<std::size_t>(f->width) * static_cast<std::size_t>(f->height) * 4, 0);
            // Write rows bottom first: start at the last row and step backwards.
            const int stride = f->width * 4;
            std::uint8_t* planes[4] = {out.rgba.data() + static_cast<std::size_t>(stride) * (f->height - 1), nullptr,
                                       nullptr, nullptr};
            int strides[4] = {-stride, 0, 0, 0};
            sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides);
            const std::int64_t pts = f->best_effort_timestamp;
            double t = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * s.timeBase : s.lastTime + s.frameStep;
            if (s.lastTime >= 0 && t <= s.lastTime) t = s.lastTime + s.frameStep;
            s.lastTime = t;
            out.time = t;
            av_frame_unref(f);
            return Result::Frame;
        }
        if (got == AVERROR_EOF) return Result::End;
        if (got != AVERROR(EAGAIN)) {
            error_ = "cannot decode: " + AvError(got);
            return Result::Error;
        }
        if (s.draining) return Result::End;
        const int read = av_read_frame(s.format, s.packet);
        if (read == AVERROR_EOF) {
            s.draining = true;
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (read < 0) {
            error_ = "cannot read the file: " + AvError(read);
            return Result::Error;
        }
        if (s.packet->stream_index == s.stream) {
            const int sent = avcodec_send_packet(s.codec, s.packet);
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(s.packet);
                error_ = "cannot decode: " + AvError(sent);
                return Result::Error;
            }
        }
        av_packet_unref(s.packet);
    }
}

bool VideoDecoder::Rewind() {
    if (!s_) return false;
    State& s = *s_;
    if (int r = av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD); r < 0) {
        error_ = "cannot seek to the start: " + AvError(r);
        return false;
    }
    avcodec_flush_buffers(s.codec);
    s.draining = false;
    s.lastTime = -1;
    return true;
}

}  // namespace engine
