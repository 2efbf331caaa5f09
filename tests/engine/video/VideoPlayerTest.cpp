// The video player: frames of a real file reach the texture, the end is reported (then the
// video starts over or stops), and files that cannot be played report an error once instead
// of crashing or holding the frame.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libavformat/version_major.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Texture.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"

namespace {
namespace fs = std::filesystem;

const std::string kVideo = CRASHCAR_SOURCE_DIR "/content/remote/crosspromo/tower_stack.mp4";

// Each test gets a fresh instance, so the runtime, the texture and both counters start anew.
// Player() wires the events to `ends` and `errors`, Run() advances frames until a condition on
// them or on the texture holds, and the test then checks what was collected.
class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetEcho(false);
        // The process id keeps test processes that run side by side out of each other's files.
        dir = fs::temp_directory_path() / ("crashcar-video-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // With an error code, a failed removal doesn't throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Replaces `texture` with a new 4x4 one before playing. As the test video is 320 wide, the
    // width tells whether a frame has arrived: 4 means none yet.
    engine::VideoPlayer* Player(const std::string& path, bool loop) {
        auto* player = engine::GameObject::Create("Screen")->AddComponent<engine::VideoPlayer>();
        texture = std::make_shared<engine::Texture2D>(4, 4);
        player->targetTexture = texture;
        player->url = path;
        player->isLooping = loop;
        player->loopPointReached.Add([this](engine::VideoPlayer*) { ++ends; });
        player->errorReceived.Add([this](engine::VideoPlayer*, std::string e) { errors.push_back(e); });
        player->Play();
        return player;
    }
    // Frames until `done` (the decoder works on its own thread meanwhile; bounded).
    template <class P>
    bool Run(P done, int maxFrames = 5000) {
        // The condition is checked before each frame, so one that already holds costs no frame. At
        // the default limit the sleeps alone give the decoder at least 5000 * 300 µs = 1.5 s.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            rt.Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // Asked once more, so that a condition met by the very last frame still counts; false
        // means the limit ran out.
        return done();
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before its path is returned.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    engine::Runtime rt;
    fs::path dir;
    std::shared_ptr<engine::Texture2D> texture;
    int ends = 0;
    std::vector<std::string> errors;
};

// The decoding libraries are no part of the program's start: the first video opens them. (First
// in this file, so that it also holds when every test runs in one process.)
TEST_F(VideoPlayerTest, TheDecodingLibrariesLoadWithTheFirstVideo) {
    const std::string library = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
    // RTLD_NOLOAD yields a handle only for a library that is already loaded, so the check can't
    // load it by itself.
    EXPECT_EQ(dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
    engine::VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(kVideo)) << decoder.error();
    void* loaded = dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded) dlclose(loaded);  // drops only the reference taken just now
}

TEST_F(VideoPlayerTest, TheDecoderReadsEveryFrameInOrderAndStartsOverOnRewind) {
    engine::VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(kVideo)) << decoder.error();
    EXPECT_EQ(decoder.width(), 320);
    EXPECT_NEAR(decoder.frameRate(), 24, 0.01);
    engine::VideoFrame frame;
    int frames = 0;
    // Below any valid time, so that a first frame at 0 passes the strict comparison.
    double last = -1;
    // An error ends this loop just as the end of the video does; the frame count below tells them
    // apart.
    while (decoder.Next(frame) == engine::VideoDecoder::Result::Frame) {
        EXPECT_GT(frame.time, last);
        last = frame.time;
        ++frames;
    }
    // Two seconds at 24 frames a second.
    EXPECT_EQ(frames, 48);
    ASSERT_TRUE(decoder.Rewind());
    ASSERT_EQ(decoder.Next(frame), engine::VideoDecoder::Result::Frame);
    EXPECT_NEAR(frame.time, 0, 1e-6);
    // Four bytes a pixel without row padding, 409600 in all; this also pins the height to 320.
    EXPECT_EQ(frame.rgba.size(), 320u * 320u * 4u);
}

TEST_F(VideoPlayerTest, ALoopingVideoStartsOverAtItsEndAndKeepsChangingTheTexture) {
    auto* player = Player(kVideo, true);
    ASSERT_TRUE(Run([&] { return texture->width() == 320; }));
    const auto first = texture->GetPixels32();
    ASSERT_TRUE(Run([&] { return texture->GetPixels32() != first; }));
    ASSERT_TRUE(Run([&] { return ends >= 2; }));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(errors.empty());
    // Still playing after two passes: the picture keeps changing.
    const auto later = texture->GetPixels32();
    EXPECT_TRUE(Run([&] { return texture->GetPixels32() != later; }));
}

TEST_F(VideoPlayerTest, AVideoThatDoesNotLoopStopsOnItsLastFrame) {
    auto* player = Player(kVideo, false);
    ASSERT_TRUE(Run([&] { return ends == 1; }));
    EXPECT_FALSE(player->isPlaying());
    const auto last = texture->GetPixels32();
    // A restart or a second end report would show up during these extra frames.
    for (int i = 0; i < 30; ++i) rt.Frame();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(texture->GetPixels32(), last);
}

TEST_F(VideoPlayerTest, FilesThatCannotBePlayedReportOneErrorAndStop) {
    const std::string bytes = Read(kVideo);
    struct Case {
        const char* name;
        std::string path;
    };
    // The first path is never written; the other files are created here, before the loop starts.
    const Case cases[] = {
        {"missing", (dir / "missing.mp4").string()},
        {"not a video", Write("garbage.mp4", std::string(5000, 'g'))},
        {"empty", Write("empty.mp4", "")},
        {"cut before its index", Write("cut.mp4", bytes.substr(0, bytes.size() / 3))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, and earlier players still exist and stay subscribed, so the
        // counters must be cleared before the next one starts.
        errors.clear();
        ends = 0;
        auto* player = Player(c.path, true);
        // A reported end also stops the wait, so a file that unexpectedly plays fails the checks
        // below instead of using up all the frames.
        ASSERT_TRUE(Run([&] { return !errors.empty() || ends > 0; }));
        // Gives a repeated error the time to arrive before the count is checked.
        for (int i = 0; i < 10; ++i) rt.Frame();
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(texture->width(), 4);  // nothing was drawn
    }
}

TEST_F(VideoPlayerTest, DestroyingAPlayerWhileItDecodesEndsItsThread) {
    auto* player = Player(kVideo, true);
    rt.Frame();
    // `player` dangles from here on, so only the fixture's own members may be read. The frames
    // that follow would deliver a late error if the interrupted decoding were reported as a
    // failure.
    engine::Object::DestroyImmediate(player->gameObject());
    for (int i = 0; i < 5; ++i) rt.Frame();
    EXPECT_TRUE(errors.empty());
}

}  // namespace
