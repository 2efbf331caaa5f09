// The cross-promotion sample scene against the development server's handlers: the embedded
// square plays its video into the screen's texture, the picture changes as it plays, and the
// video loops past its end.

#include <cstdlib>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Texture.h"
#include "engine/video/VideoPlayer.h"
#include "sdk/core/Core.h"
#include "sdk/crosspromo/CrossPromoSample.h"
#include "tests/sdk/crosspromo/CrossPromoFixture.h"
#include "tools/devserver/CrossPromoHandlers.h"
#include "tools/devserver/DevServer.h"

namespace cptest {
namespace {

// Runs the cross-promotion sample scene from start to finish against a development server in the
// same process. SetUp starts the server and makes the shipped SDK configuration current, and the
// test then points the sample at the server's waterfalls address. From there everything advances
// by pumping frames: first until the square shows, then until its texture changes twice, then past
// the end of the video. The texture is the evidence for playback, since rendering is switched off.
class SampleTest : public CrossPromoFixture {
protected:
    void SetUp() override {
        ::setenv("CRASHCAR_CONSENT_ANSWER", "granted", 1);
        ::setenv("CRASHCAR_RENDER", "none", 1);  // the pictures are checked in the texture
        CrossPromoFixture::SetUp();
        // Port 0 lets the system pick a free port, so the address is known only after the server
        // has started and the test has to ask the server for it.
        server = std::make_unique<devserver::DevServer>(devserver::Options{.port = 0});
        handlers = std::make_unique<devserver::CrossPromoHandlers>(CRASHCAR_SOURCE_DIR "/content/remote/crosspromo");
        handlers->Mount(server->server());
        ASSERT_GT(server->Start(), 0);
        std::ifstream in(CRASHCAR_SOURCE_DIR "/content/Core/config.json");
        Lumenor::Configuration::SdkConfiguration::SetCurrent(
            Lumenor::Configuration::SdkConfiguration::FromText(std::string(std::istreambuf_iterator<char>(in), {}),
                                                                "config.json"));
    }
    // The SDK goes down before the handlers and the server, so it is no longer running when the
    // server it talks to disappears.
    void TearDown() override {
        Lumenor::Core::Deinitialize();
        handlers->Stop();
        server->Stop();
        CrossPromoFixture::TearDown();
        ::unsetenv("CRASHCAR_CONSENT_ANSWER");
        ::unsetenv("CRASHCAR_RENDER");
    }
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<devserver::CrossPromoHandlers> handlers;
};

TEST_F(SampleTest, TheEmbeddedSquarePlaysALoopingVideoIntoTheScreen) {
    std::string error;
    ASSERT_NE(engine::SceneManager::LoadSceneNow("crosspromo_sample", engine::LoadSceneMode::Single, &error), nullptr)
        << error;
    auto* object = engine::GameObject::Find("CrossPromoSample");
    ASSERT_NE(object, nullptr);
    auto* sample = object->GetComponent<Lumenor::CrossPromo::CrossPromoSample>();
    ASSERT_NE(sample, nullptr);
    // The address can only be filled in after the scene is loaded, because the component comes
    // from the scene, and it has to be there before the first frames are pumped.
    sample->waterfallsUrl = server->Url("/crosspromo/waterfalls");
    ASSERT_TRUE(PumpUntil([&] { return sample->squareShowing() && sample->squareTexture(); }));
    auto texture = sample->squareTexture();
    // A copy of the pixels from before playback; the waits below compare the live texture with
    // such copies.
    const auto blank = texture->GetPixels32();
    auto* player = engine::GameObject::Find("Square")->GetComponent<engine::VideoPlayer>();
    ASSERT_NE(player, nullptr);
    int ends = 0;
    player->loopPointReached.Add([&](engine::VideoPlayer*) { ++ends; });
    ASSERT_TRUE(PumpUntil([&] { return texture->GetPixels32() != blank; }));
    const auto early = texture->GetPixels32();
    ASSERT_TRUE(PumpUntil([&] { return texture->GetPixels32() != early; }));
    // Past the end of the video it starts over and goes on.
    ASSERT_TRUE(PumpUntil([&] { return ends >= 1; }));
    // Playback has to get more than five frames beyond the count at the loop point, so a player
    // that stops on its last frame fails here.
    const long shown = player->frameCount();
    ASSERT_TRUE(PumpUntil([&] { return player->frameCount() > shown + 5; }));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(sample->squareShowing());
    EXPECT_EQ(handlers->Impressions().size(), 1u);
}

}  // namespace
}  // namespace cptest
