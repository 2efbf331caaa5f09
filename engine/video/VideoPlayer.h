#pragma once
// Plays a video file into a texture, without sound. Decoding runs on a worker thread of the
// player's own a few frames ahead; each frame the player takes the newest frame that is due
// (real time since Play) and uploads it into `targetTexture` on the main thread. At the end of
// the video loopPointReached is raised; a looping player starts over, another one stops on its
// last frame. A file that cannot be played (missing, not a video, truncated before its first
// frame, corrupt) raises errorReceived once and stops; the main thread never waits for the
// decoder.

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace engine {

class Texture2D;

enum class VideoSource { VideoClip = 0, Url = 1 };
enum class VideoRenderMode { Texture = 0 };
enum class VideoAudioOutputMode { None = 0 };

class VideoPlayer : public Behaviour {
public:
    VideoSource source = VideoSource::Url;
    std::string url;  // a file path
    VideoRenderMode renderMode = VideoRenderMode::Texture;
    VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::None;
    std::shared_ptr<Texture2D> targetTexture;
    bool isLooping = false;
    bool playOnAwake = false;

    Event<VideoPlayer*> loopPointReached;
    Event<VideoPlayer*, std::string> errorReceived;

    ~VideoPlayer() override;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds of the video shown now, and frames shown since Play.
    double time() const { return shownTime_; }
    long frameCount() const { return framesShown_; }

    void Start() override;
    void Update() override;
    void OnDisable() override { Stop(); }

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
    bool playing_ = false;
    double clock_ = 0;       // seconds since Play
    double loopOffset_ = 0;  // the clock at the start of the current pass
    double shownTime_ = 0;
    double lastStep_ = 1.0 / 30;  // time between the last two frames
    long passFrames_ = 0;
    long framesShown_ = 0;
};

}  // namespace engine
