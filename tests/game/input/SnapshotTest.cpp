/*
 * Renders a red camera into a small off-screen target and checks that the snapshot copies its size
 * and colour and puts the previously active target back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "game/input/Snapshot.h"

using namespace engine;

TEST(Snapshot, CopiesWhatTheCameraSeesAndRestoresTheActiveTarget) {
    // Limits the threads of Mesa's software renderer. The last argument 0 keeps a value already
    // set outside.
    setenv("LP_NUM_THREADS", "2", 0);
    Runtime rt;
    if (!rt.RequireSystem<RenderSystem>().available()) GTEST_SKIP() << "no GL context on this machine";
    auto* cam = GameObject::Create("PreviewCamera")->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(1, 0, 0, 1);
    // Width and height differ, so swapping them would be noticed.
    cam->targetTexture = std::make_shared<RenderTexture>(32, 16, 0);
    auto other = std::make_shared<RenderTexture>(8, 8, 0);
    RenderTexture::SetActive(other);

    auto image = Snapshot::RTImage(cam);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 32);
    EXPECT_EQ(image->height(), 16);
    Color c = image->GetPixel(5, 5);
    EXPECT_NEAR(c.r, 1, 0.02);
    EXPECT_NEAR(c.g, 0, 0.02);
    EXPECT_EQ(RenderTexture::active(), other.get());
    RenderTexture::SetActive(nullptr);

    // Without a target texture there is nothing to copy, and the result is null.
    cam->targetTexture = nullptr;
    EXPECT_EQ(Snapshot::RTImage(cam), nullptr);
}
