// crosspromogen: writes the development server's cross-promotion catalogue (the promoted apps,
// their pictures and videos, the host page) into a folder:
//   crosspromogen <content/remote/crosspromo>
// Deterministic: the same generator writes the same bytes (pictures through stb, videos with
// FFmpeg's MPEG-4 encoder in bit-exact mode). scripts/crosspromogen.sh builds and runs it.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Channels nominally run from 0 to 1; Blend clamps them and scales to bytes.
struct Rgb {
    float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// file is a stem, not a full name: "tower_stack" becomes tower_stack.png and tower_stack.mp4. Two
// apps sharing a stem would overwrite each other's creatives.
struct App {
    const char* id;
    const char* name;
    const char* tagline;
    const char* file;
    Rgb top, bottom, accent;
};

// Made-up games of the same maker, each with its own colours.
const App kApps[] = {
    {"com.crashcar.promo.towerstack", "Tower Stack", "Stack it to the clouds!", "tower_stack",
     {0.30f, 0.62f, 1.00f}, {0.55f, 0.30f, 0.95f}, {1.00f, 0.82f, 0.15f}},
    {"com.crashcar.promo.jellyjump", "Jelly Jump", "Bounce higher every day", "jelly_jump",
     {1.00f, 0.45f, 0.62f}, {1.00f, 0.70f, 0.30f}, {0.35f, 0.90f, 0.55f}},
    {"com.crashcar.promo.rallyrush", "Rally Rush", "Drift past the finish line", "rally_rush",
     {0.18f, 0.80f, 0.55f}, {0.10f, 0.45f, 0.60f}, {1.00f, 0.40f, 0.25f}},
};

// An RGB image starting out black, rows from the top, three bytes a pixel without padding. With a
// width of 960, pixel (2, 1) starts at byte (960 + 2) * 3 = 2886. The PNG writer and the video
// scaler are both given a stride of width * 3, so padding must not be added here alone.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h * 3, 0) {}
    int w() const { return w_; }
    int h() const { return h_; }
    const std::vector<std::uint8_t>& pixels() const { return px_; }

    // The shapes and the text all reach the pixels through here, and pixels outside the canvas are
    // dropped, so callers may draw partly or wholly off screen.
    void Blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
        a = std::min(a, 1.f);
        auto* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 3];
        const float v[3] = {c.r, c.g, c.b};
        // Rounds to the nearest byte: white at alpha 0.14 over 100 gives 86 + 35.7 = 121.7, stored
        // as 122.
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<std::uint8_t>(std::lround(p[i] * (1 - a) + std::clamp(v[i], 0.f, 1.f) * 255 * a));
    }
    // Dividing by height - 1 makes the last row exactly the bottom colour, so the canvas must be
    // at least two rows high.
    void Gradient(Rgb top, Rgb bottom) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) Blend(x, y, Mix(top, bottom, static_cast<float>(y) / (h_ - 1)), 1);
    }
    // The loops reach one pixel beyond the radius so that the soft edge is not cut off.
    void Circle(float cx, float cy, float r, Rgb c, float alpha = 1) {
        for (int y = static_cast<int>(cy - r - 1); y <= cy + r + 1; ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= cx + r + 1; ++x) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                // Coverage falls from 1 to 0 over one pixel around the edge: for radius 34,
                // distance 33.5 gives 1, 34 gives 0.5 and 34.5 gives 0.
                Blend(x, y, c, alpha * std::clamp(r - d + 0.5f, 0.f, 1.f));
            }
    }
    // The radius must not exceed half the shorter side, or the inner rectangle that the corners
    // are measured from turns inside out.
    void RoundRect(float x0, float y0, float x1, float y1, float radius, Rgb c, float alpha = 1) {
        for (int y = static_cast<int>(y0); y < y1; ++y)
            for (int x = static_cast<int>(x0); x < x1; ++x) {
                // qx and qy measure how far the pixel centre lies outside the rectangle shrunk by
                // the radius, and are 0 inside it. For the button at (370, 350) with radius 32,
                // the corner pixel gets 31.5 on both axes, a length of about 44.5, so its coverage
                // clamps to 0.
                const float qx = std::max({x0 + radius - (x + 0.5f), (x + 0.5f) - (x1 - radius), 0.f});
                const float qy = std::max({y0 + radius - (y + 0.5f), (y + 0.5f) - (y1 - radius), 0.f});
                Blend(x, y, c, alpha * std::clamp(radius - std::hypot(qx, qy) + 0.5f, 0.f, 1.f));
            }
    }

private:
    int w_, h_;
    std::vector<std::uint8_t> px_;
};

// stb_truetype keeps a pointer into data_ instead of copying the file, so data_ must stay
// unchanged while info_ is in use. Pass a Font by reference, since a copy's info_ would still
// point into the original's bytes.
class Font {
public:
    explicit Font(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        data_.assign(std::istreambuf_iterator<char>(in), {});
        // An unreadable file leaves data_ empty, and the check stops stb from parsing nothing.
        ok_ = !data_.empty() && stbtt_InitFont(&info_, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0));
    }
    bool ok() const { return ok_; }
    // Sums the same advances, without kerning, that Draw steps by; the two must change together or
    // text is no longer centred. Each byte counts as one code point, so text should stay ASCII.
    float Width(const std::string& text, float size) const {
        const float scale = stbtt_ScaleForPixelHeight(&info_, size);
        float w = 0;
        for (unsigned char ch : text) {
            int advance, bearing;
            stbtt_GetCodepointHMetrics(&info_, ch, &advance, &bearing);
            w += advance * scale;
        }
        return w;
    }
    // Centred on cx, baseline at y (pixels from the top); a soft shadow underneath.
    void Draw(Canvas& c, const std::string& text, float cx, float y, float size, Rgb colour) const {
        // The whole shadow goes down before the first letter, so that no letter's shadow darkens
        // its neighbour.
        for (int pass = 0; pass < 2; ++pass) {
            const float scale = stbtt_ScaleForPixelHeight(&info_, size);
            float x = cx - Width(text, size) / 2;
            const float off = pass == 0 ? size * 0.06f : 0;
            for (unsigned char ch : text) {
                int w, h, xo, yo, advance, bearing;
                unsigned char* bmp = stbtt_GetCodepointBitmap(&info_, scale, scale, ch, &w, &h, &xo, &yo);
                // xo and yo lead from the pen position on the baseline to the bitmap's top left
                // corner. A space has an empty bitmap, so only its advance counts.
                for (int j = 0; j < h; ++j)
                    for (int i = 0; i < w; ++i)
                        c.Blend(static_cast<int>(x + off) + xo + i, static_cast<int>(y + off) + yo + j,
                                pass == 0 ? Rgb{0.05f, 0.05f, 0.15f} : colour, bmp[j * w + i] / 255.f * (pass == 0 ? 0.45f : 1));
                stbtt_FreeBitmap(bmp, nullptr);
                stbtt_GetCodepointHMetrics(&info_, ch, &advance, &bearing);
                x += advance * scale;
            }
        }
    }

private:
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
    bool ok_ = false;
};

// The interstitial picture: title, tagline, a "PLAY" pill and toy shapes.
Canvas Picture(const App& app, const Font& font) {
    Canvas c(960, 540);
    c.Gradient(app.top, app.bottom);
    for (int i = 0; i < 14; ++i) {
        // Multiples wrapped by fmod scatter the circles without a random source, so each run
        // places them alike. For i = 5, 865 wraps to 45, 485 to 65 and 115 to 35: centre (125,
        // 125), radius 53.
        const float t = static_cast<float>(i);
        c.Circle(80 + std::fmod(t * 173.f, 820.f), 60 + std::fmod(t * 97.f, 420.f), 18 + std::fmod(t * 23.f, 40.f),
                 {1, 1, 1}, 0.14f);
    }
    c.RoundRect(150, 110, 810, 430, 48, {1, 1, 1}, 0.2f);
    font.Draw(c, app.name, 480, 250, 110, {1, 1, 1});
    font.Draw(c, app.tagline, 480, 320, 40, {1, 1, 1});
    // A radius of 32 on a height of 64 turns the ends into half circles.
    c.RoundRect(370, 350, 590, 414, 32, app.accent);
    font.Draw(c, "PLAY FREE", 480, 396, 34, {0.08f, 0.08f, 0.18f});
    return c;
}

// One video frame: a ball bouncing over a moving stripe, with the title.
Canvas VideoFrame(const App& app, const Font& font, int frame, int frames) {
    Canvas c(320, 320);
    // t stays below 1, and the motions below complete whole cycles as t goes from 0 to 1, so the
    // last frame leads back into the first.
    const float t = static_cast<float>(frame) / frames;
    c.Gradient(Mix(app.top, app.bottom, 0.5f + 0.5f * std::sin(t * 6.2832f)), app.bottom);
    // Six bars 70 apart fill the wrap length of 420 evenly. A bar's left edge runs from -60 to
    // 360, so its jump back happens off the 320 pixel canvas.
    for (int i = 0; i < 6; ++i)
        c.RoundRect(std::fmod(i * 70.f + t * 420.f, 420.f) - 60, 236, std::fmod(i * 70.f + t * 420.f, 420.f) - 20, 256,
                    6, {1, 1, 1}, 0.35f);
    // The absolute sine makes four hops per loop: with 48 frames the ball is at y 210 in frame 0,
    // at 100 in frame 6 and down again in frame 12.
    const float bounce = std::fabs(std::sin(t * 6.2832f * 2));
    c.Circle(160, 210 - 110 * bounce, 34, app.accent);
    c.Circle(150, 200 - 110 * bounce, 10, {1, 1, 1}, 0.6f);
    font.Draw(c, app.name, 160, 56, 40, {1, 1, 1});
    font.Draw(c, "TAP TO PLAY", 160, 300, 24, {1, 1, 1});
    return c;
}

// Renders 48 frames, two seconds, and passes each through colour conversion, encoder and muxer.
// Once the output context exists there is no early return: ok carries a failure forward, and the
// frees at the end run either way.
bool WriteVideo(const std::string& path, const App& app, const Font& font) {
    constexpr int kFps = 24, kFrames = 48;
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mp4", path.c_str()) < 0) return false;
    out->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = 320;
    enc->height = 320;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = {1, kFps};
    enc->framerate = {kFps, 1};
    enc->gop_size = 12;
    enc->bit_rate = 600000;
    enc->thread_count = 1;
    enc->flags |= AV_CODEC_FLAG_BITEXACT;
    // Must be set before the encoder opens, because it moves the codec headers out of the packets
    // into the extradata, which the next step copies to the stream.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, enc) >= 0;
    // Only a hint: writing the header may replace it, which is why drain rescales the timestamps.
    stream->time_base = enc->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "fflags", "+bitexact", 0);
    ok = ok && avformat_write_header(out, &options) >= 0;
    av_dict_free(&options);
    SwsContext* sws = sws_getContext(320, 320, AV_PIX_FMT_RGB24, 320, 320, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
    AVFrame* frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = 320;
    frame->height = 320;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    AVPacket* packet = av_packet_alloc();
    // Hands over every packet that is ready; the loop ends both when the encoder wants more input
    // and when it is finished. If the muxer chose 1/12288 as its time base, timestamp 1 in 1/24
    // units becomes 512.
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    for (int i = 0; ok && i < kFrames; ++i) {
        Canvas c = VideoFrame(app, font, i, kFrames);
        // The encoder may still hold a reference to the previous picture; this gives the frame a
        // buffer of its own before sws_scale overwrites it.
        av_frame_make_writable(frame);
        const std::uint8_t* src[1] = {c.pixels().data()};
        const int stride[1] = {320 * 3};
        sws_scale(sws, src, stride, 0, 320, frame->data, frame->linesize);
        // Counts in units of 1/24 second, so frame 24 starts at one second.
        frame->pts = i;
        ok = avcodec_send_frame(enc, frame) >= 0;
        drain();
    }
    // A null frame tells the encoder that input has ended, so the drain that follows gets the
    // packets it held back. This has to come before the trailer.
    avcodec_send_frame(enc, nullptr);
    drain();
    if (ok) ok = av_write_trailer(out) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(sws);
    avcodec_free_context(&enc);
    // The file handle is reached through out, so it is closed before the context is freed.
    avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

// The page must not contain a closing parenthesis followed by a double quote, as that ends the raw
// string. Without a content object or key, the image source falls back to an empty string.
const char* kHostPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<style>html,body{margin:0;height:100%;background:#111}img{width:100%;height:100%;object-fit:contain}</style>
</head><body><img id="creative" alt=""><script>
// The web view hands the content creative's local path in as "$asset_path_0$".
var content = window.crossPromoContent || {};
document.getElementById("creative").src = content["$asset_path_0$"] || "";
</script></body></html>
)";

}  // namespace

// Returns 2 for wrong usage and 1 for a missing font or a failed creative. The catalogue is
// written after all creatives have succeeded, so a failed run does not list files it could not
// make.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: crosspromogen <output folder>\n");
        return 2;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    const char* fontDir = std::getenv("CRASHCAR_FONT_DIR");
    // The environment variable replaces only the folder; the file name is fixed.
    Font font(std::string(fontDir ? fontDir : "/usr/share/fonts/truetype/dejavu") + "/DejaVuSans-Bold.ttf");
    if (!font.ok()) {
        std::fprintf(stderr, "crosspromogen: cannot read DejaVuSans-Bold.ttf (fonts-dejavu-core)\n");
        return 1;
    }
    nlohmann::json catalog{{"apps", nlohmann::json::array()}};
    for (const App& app : kApps) {
        Canvas picture = Picture(app, font);
        const std::string png = std::string(app.file) + ".png", mp4 = std::string(app.file) + ".mp4";
        if (!stbi_write_png((dir / png).c_str(), picture.w(), picture.h(), 3, picture.pixels().data(), picture.w() * 3) ||
            !WriteVideo((dir / mp4).string(), app, font)) {
            std::fprintf(stderr, "crosspromogen: cannot write the creatives of %s\n", app.name);
            return 1;
        }
        // In these braces, pairs starting with a string become object members, while the four unit
        // names form an array. Pictures and videos are listed by bare file name, relative to the
        // output folder.
        catalog["apps"].push_back({{"id", app.id}, {"name", app.name}, {"picture", png}, {"video", mp4},
                                   {"units", {"Interstitial", "Rewarded", "Banner", "EmbeddedSquare"}}});
    }
    std::ofstream(dir / "catalog.json") << catalog.dump(2) << '\n';
    std::ofstream(dir / "host.html") << kHostPage;
    std::printf("crosspromogen: wrote %zu apps into %s\n", std::size(kApps), dir.c_str());
    return 0;
}
