/*
 * Plays a video into a texture, decoding on a worker thread and showing frames on the thread that
 * calls Update. The worker pushes frames, end marks and errors into a short queue; Update takes
 * out what is due by its own clock, uploads it and raises the events. The queue and the stop and
 * loop flags are shared under the worker's mutex. Stop joins the thread before the worker is
 * released.
 */
#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Texture.h"
#include "engine/video/VideoDecoder.h"

ENGINE_COMPONENT_NAMED(engine::VideoPlayer, engine::Behaviour, "VideoPlayer") {
    ENGINE_FIELD(url);
    ENGINE_FIELD(isLooping);
    ENGINE_FIELD(playOnAwake);
}

namespace engine {

// The decoding thread and what it hands over: decoded frames a few ahead, then an end mark
// (one per pass through the video) or an error.
struct VideoPlayer::Worker {
    static constexpr std::size_t Ahead = 3;
    struct Item {
        enum class Kind { Frame, End, Error } kind = Kind::Frame;
        VideoFrame frame;
        std::string error;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Item> items;
    bool stop = false;
    bool loop = false;
    std::thread thread;

    void Run(std::string path) {
        VideoDecoder decoder;
        if (!decoder.Open(path)) return (void)Push({Item::Kind::Error, {}, decoder.error()});
        bool anyFrame = false;
        for (;;) {
            Item item;
            const auto result = decoder.Next(item.frame);
            if (result == VideoDecoder::Result::Error) return (void)Push({Item::Kind::Error, {}, decoder.error()});
            if (result == VideoDecoder::Result::End) {
                if (!anyFrame) return (void)Push({Item::Kind::Error, {}, "'" + path + "' holds no frame"});
                if (!Push({Item::Kind::End, {}, {}})) return;
                {
                    // Update refreshes this flag each frame, so a change to isLooping during
                    // playback counts when the pass ends.
                    std::lock_guard lock(mutex);
                    if (!loop) return;
                }
                if (!decoder.Rewind()) return (void)Push({Item::Kind::Error, {}, decoder.error()});
                continue;
            }
            anyFrame = true;
            if (!Push(std::move(item))) return;
        }
    }
    // Waits for room; false once asked to stop.
    bool Push(Item item) {
        std::unique_lock lock(mutex);
        // A full queue holds the decoder back, which bounds memory to a few frames. End marks and
        // errors take up places too.
        wake.wait(lock, [&] { return stop || items.size() < Ahead; });
        if (stop) return false;
        items.push_back(std::move(item));
        return true;
    }
    void Shutdown() {
        {
            std::lock_guard lock(mutex);
            // Set under the lock so that a Push between its check and its sleep cannot miss the
            // wake-up and leave join waiting forever.
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }
};

VideoPlayer::~VideoPlayer() {
    if (worker_) worker_->Shutdown();
}

void VideoPlayer::Start() {
    if (playOnAwake && !playing_) Play();
}

void VideoPlayer::Play() {
    Stop();
    worker_ = std::make_shared<Worker>();
    worker_->loop = isLooping;
    // The thread gets its own copy of the path, so later changes to url do not reach it. The raw
    // pointer stays valid because Shutdown joins before the worker goes away.
    worker_->thread = std::thread([w = worker_.get(), path = url] { w->Run(path); });
    playing_ = true;
    clock_ = loopOffset_ = shownTime_ = 0;
    lastStep_ = 1.0 / 30;
    framesShown_ = passFrames_ = 0;
}

void VideoPlayer::Stop() {
    playing_ = false;
    if (worker_) {
        worker_->Shutdown();
        worker_.reset();
    }
}

void VideoPlayer::Update() {
    if (!playing_ || !worker_) return;
    clock_ += Time::unscaledDeltaTime();
    Worker& w = *worker_;
    std::optional<VideoFrame> due;
    bool ended = false;
    std::string error;
    {
        std::lock_guard lock(w.mutex);
        w.loop = isLooping;
        while (!w.items.empty()) {
            auto& item = w.items.front();
            if (item.kind == Worker::Item::Kind::Error) {
                error = item.error;
                w.items.pop_front();
                break;
            }
            if (item.kind == Worker::Item::Kind::End) {
                // A pass ends once its last frame has had its time on screen.
                const double endsAt = loopOffset_ + shownTime_ + lastStep_;
                if (clock_ < endsAt) break;
                loopOffset_ = endsAt;
                passFrames_ = 0;
                ended = true;
                w.items.pop_front();
                break;
            }
            // The first frame of a pass shows at once; later ones at their time.
            if (passFrames_ > 0 && loopOffset_ + item.frame.time > clock_) break;
            // Remembers the latest gap between frames, which serves as the display time of the
            // last one.
            if (passFrames_ > 0 && item.frame.time > shownTime_) lastStep_ = item.frame.time - shownTime_;
            shownTime_ = item.frame.time;
            ++passFrames_;
            // When several frames are due, each replaces the one before, so a slow update skips to
            // the newest and uploads just that.
            due = std::move(item.frame);
            w.items.pop_front();
        }
    }
    // Room may have opened in the queue, so a waiting Push checks again. The lock is already
    // released, so it can go on at once.
    w.wake.notify_all();
    if (due && targetTexture) {
        if (targetTexture->width() != due->width || targetTexture->height() != due->height)
            targetTexture->Resize(due->width, due->height);
        std::vector<Color32> pixels(static_cast<std::size_t>(due->width) * static_cast<std::size_t>(due->height));
        std::memcpy(pixels.data(), due->rgba.data(), std::min(due->rgba.size(), pixels.size() * sizeof(Color32)));
        targetTexture->SetPixels32(std::move(pixels));
        targetTexture->Apply(false);
    }
    if (due) ++framesShown_;
    if (!error.empty()) {
        // Stopped before the event is raised, so a handler may call Play again without its new
        // worker being shut down here.
        Stop();
        Debug::LogWarning("VideoPlayer: " + error);
        errorReceived.Invoke(this, error);
        return;
    }
    if (ended) {
        if (!isLooping) Stop();
        loopPointReached.Invoke(this);
    }
}

}  // namespace engine
