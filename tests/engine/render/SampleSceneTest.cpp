// The sample scene of the renderer, loaded from content/ and drawn headless.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/data/Content.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// Loads the scene, lets it run, then checks three things in turn: the frame statistics, the
// preview camera's texture and the screen image.
TEST(SampleScene, LoadsAndDrawsItsCarsEffectsAndPreview) {
    setenv("LP_NUM_THREADS", "2", 0);
    Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
    Screen::SetResolution(160, 90);
    {
        Runtime rt;
        std::string error;
        // Loading is checked before the GL context, so a broken scene fails even on a machine that
        // cannot draw.
        ASSERT_TRUE(SceneManager::LoadSceneNow("render_sample", LoadSceneMode::Single, &error)) << error;
        if (!Graphics::available()) GTEST_SKIP() << "no GL context on this machine";
        rt.RunFor(0.5);
        FrameStats s = Graphics::lastFrameStats();
        // One camera is the preview camera, which draws into its own texture; the other draws the
        // screen.
        EXPECT_EQ(s.cameras, 2);
        EXPECT_GT(s.instances, 15);
        auto* fire = GameObject::Find("Car Blue/Fire")->GetComponent<ParticleSystem>();
        EXPECT_GT(fire->particleCount(), 5);

        // The preview target holds the display car on its own background.
        auto* preview = GameObject::Find("Showroom/Preview Camera")->GetComponent<Camera>();
        ASSERT_TRUE(preview->targetTexture);
        // ReadPixels takes its data from the active target, so the preview is made active for the
        // read and released straight after.
        RenderTexture::SetActive(preview->targetTexture);
        Texture2D shot(preview->targetTexture->width(), preview->targetTexture->height(),
                       TextureFormat::RGBA32, false);
        shot.ReadPixels(Rect(0, 0, float(shot.width()), float(shot.height())), 0, 0);
        RenderTexture::SetActive(nullptr);
        Color mid = shot.GetPixel(shot.width() / 2, shot.height() / 2),
              corner = shot.GetPixel(2, shot.height() - 3);
        // Comparing green with red, not with a fixed level, leaves room for the shading of the
        // car.
        EXPECT_GT(mid.g, mid.r + 0.15f) << "the green display car";
        EXPECT_NEAR(corner.b, 0.28f, 0.03f) << "the preview background";

        ScreenImage img;
        ASSERT_TRUE(Graphics::ReadScreenPixels(img));
        if (const char* out = std::getenv("RENDER_SAMPLE_SHOT")) Graphics::SaveScreenshot(out);
        // Sky at the top, ground at the bottom, and some colour in between.
        auto px = [&](int x, int y) { return &img.rgba[(std::size_t(y) * img.width + x) * 4]; };
        EXPECT_GT(px(img.width / 2, 1)[2], 150) << "sky blue at the top";
        int saturated = 0;
        for (int i = 0; i < img.width * img.height; ++i) {
            const unsigned char* p = &img.rgba[std::size_t(i) * 4];
            // The gap between the strongest and weakest channel measures colourfulness: grey (120,
            // 120, 120) gives 0, while (200, 40, 30) gives 170 and counts.
            int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
            saturated += mx - mn > 100;
        }
        // At 160 × 90 this asks for more than 480 of the 14400 pixels.
        EXPECT_GT(saturated, img.width * img.height / 30) << "painted cars";
    }
    Screen::SetResolution(1280, 720);
    Content::SetDirectory("");
}

}  // namespace
}  // namespace engine
