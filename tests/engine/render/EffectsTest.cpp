// Particles, trails, lines and screenshots.

#include <stb_image.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/Time.h"
#include "engine/platform/Display.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace engine::test {
namespace {

// Each test sets up an effect, advances the runtime by a chosen time or number of frames, then
// checks live counts or the pixels read back. Tests that look at pixels call MakeCamera first; the
// others need only the simulation.
class EffectsTest : public RenderTest {
protected:
    // A particle system set up before its object is switched on, as scene data is.
    ParticleSystem* Inactive(const char* name) {
        GameObject* go = GameObject::Create(name);
        // The object is off while the component is added, so playOnAwake is already false when
        // activation comes. After that a test gets particles only by asking for them with Emit or
        // Play.
        go->SetActive(false);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        go->SetActive(true);
        return ps;
    }
};

TEST_F(EffectsTest, ParticlesAreEmittedDrawnAndDieAfterTheirLifetime) {
    MakeCamera();
    ParticleSystem* ps = Inactive("Sparks");
    // With no emission rate, the twelve particles of Emit are the only ones, so the count can be
    // compared exactly. Zero speed keeps them where they spawned, in front of the middle pixel.
    ps->rateOverTime = 0;
    ps->startSpeed = 0;
    ps->startLifetime = 0.5f;
    ps->startSize = 1.5f;
    ps->startColor = Color(1, 0.5f, 0.1f);
    ps->Emit(12);
    EXPECT_EQ(ps->particleCount(), 12);
    Frame f = Grab();
    EXPECT_GT(f.At(kSize / 2, kSize / 2).r, 60) << "billboards cover the middle";
    // 0.55 s is just longer than the 0.5 s lifetime, so the whole batch has expired.
    rt_->RunFor(0.55);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(Grab().At(kSize / 2, kSize / 2).Black());
}

TEST_F(EffectsTest, EmissionRateBurstAndStop) {
    ParticleSystem* ps = Inactive("Smoke");
    ps->rateOverTime = 30;
    ps->burstCount = 5;
    // Ten seconds outlast the 1.5 s simulated here, so no particle dies and the counts show
    // emission alone.
    ps->startLifetime = 10;
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 5);
    rt_->RunFor(1.0);
    // The burst of 5 plus 30 per second for one second gives 35; the tolerance of 2 allows for how
    // the time divides into frames.
    EXPECT_NEAR(ps->particleCount(), 35, 2);
    ps->Stop();
    int n = ps->particleCount();
    rt_->RunFor(0.5);
    EXPECT_EQ(ps->particleCount(), n) << "stopping ends emission, not the live particles";
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop(true);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(EffectsTest, GravityPullsWorldSpaceParticlesDown) {
    ParticleSystem* ps = Inactive("Debris");
    ps->simulationSpace = ParticleSystemSimulationSpace::World;
    ps->startSpeed = 0;
    ps->gravityModifier = 1;
    // A zero radius and zero speed leave gravity as the only cause of movement, so the centre of
    // the bounds is the distance fallen.
    ps->shapeRadius = 0;
    ps->startLifetime = 5;
    ps->Emit(1);
    // The fall is computed from the time that really passed, which need not be exactly one second.
    // For t = 1 the expected height is -4.905.
    double t0 = Time::timeAsDouble();
    rt_->RunFor(1.0);
    double t = Time::timeAsDouble() - t0;
    // A very small t would make the expected fall nearly zero, and a particle that never moved
    // would pass the check below.
    ASSERT_GT(t, 0.5);
    Bounds b = ps->bounds();
    EXPECT_NEAR(b.center.y, -0.5 * 9.81 * t * t, 0.35);
}

TEST_F(EffectsTest, TrailFollowsItsObjectAndForgetsOldPoints) {
    MakeCamera();
    GameObject* go = GameObject::Create("Skid");
    go->transform()->SetPosition({-3, 0, 0});
    auto* trail = go->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->startWidth = trail->endWidth = 0.5f;
    trail->startColor = trail->endColor = Color::white();
    trail->minVertexDistance = 0.05f;
    for (int i = 0; i < 20; ++i) {
        // Each step of 0.3 is well above minVertexDistance, so the moves are long enough to leave
        // new points. The last position is x = 2.7.
        go->transform()->SetPosition({-3 + i * 0.3f, 0, 0});
        rt_->Frame();
    }
    EXPECT_GT(trail->positionCount(), 10);
    EXPECT_LE(trail->positionCount(), 32);
    Frame f = Grab();
    EXPECT_GT(f.Count([](Pixel p) { return !p.Black(); }), 200) << "the strip is drawn";
    // With emission off no new point can join, and 0.6 s is longer than the trail's 0.5 s, so even
    // the newest point expires.
    trail->emitting = false;
    rt_->RunFor(0.6);
    EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(EffectsTest, LineIsDrawnBetweenItsPoints) {
    MakeCamera();
    GameObject* go = GameObject::Create("Band");
    auto* line = go->AddComponent<LineRenderer>();
    line->SetPositions({{-2, 1, 0}, {2, 1, 0}});
    line->startWidth = line->endWidth = 0.3f;
    line->SetSharedMaterial(Unlit(Color::red()));
    Frame f = Grab();
    // The projected point counts from the bottom left, as Frame::At does, so it can be used
    // directly. The line lies above the centre, so a read-back flipped vertically would miss it.
    Vector3 mid = Camera::main()->WorldToScreenPoint({0, 1, 0});
    EXPECT_TRUE(f.At(int(mid.x), int(mid.y)).Reddish());
    EXPECT_TRUE(f.At(int(mid.x), int(mid.y) - 12).Black());
}

TEST_F(EffectsTest, ScreenshotWritesThePngOfTheFrame) {
    // The background has zero alpha on purpose: the alpha check below then shows that the saved
    // file does not take it over.
    MakeCamera()->backgroundColor = Color(0, 0, 1, 0);
    MakeObject("Box", Mesh::CreateBox(), Unlit(Color::red()));
    rt_->Frame();
    auto path =
        std::filesystem::temp_directory_path() / ("render_shot_" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(Graphics::SaveScreenshot(path.string(), &error)) << error;
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, which is why the offsets
    // below step by 4. The file's own channel count goes to n.
    unsigned char* px = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, kSize);
    EXPECT_EQ(h, kSize);
    unsigned char* mid = px + (std::size_t(h / 2) * w + w / 2) * 4;
    unsigned char* top = px + 2 * 4;  // first row is the top of the frame
    EXPECT_GT(mid[0], 200);
    EXPECT_GT(top[2], 200);
    EXPECT_EQ(top[3], 255) << "screenshots are opaque";
    stbi_image_free(px);
    std::filesystem::remove(path);
    EXPECT_FALSE(Graphics::SaveScreenshot("/nonexistent-dir/x.png", &error));
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// The window back end, run on SDL's offscreen video driver: same drawing, same read-back.
TEST(WindowBackEnd, DrawsThroughTheSameCodePathAsHeadless) {
    setenv("LP_NUM_THREADS", "2", 0);
    // The value is copied into a string because the pointer from getenv may not stay valid after
    // setenv changes the variable.
    const char* before = std::getenv("SDL_VIDEODRIVER");
    std::string saved = before ? before : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Screen::SetResolution(kSize, kSize);
    {
        // The runtime lives in its own block so that it is destroyed before the lines after it
        // change the video driver and the resolution back.
        RuntimeOptions o;
        o.headless = false;
        Runtime rt(o);
        RenderSystem& rs = rt.RequireSystem<RenderSystem>();
        if (!rs.available()) GTEST_SKIP() << "no GL context on this machine";
        EXPECT_EQ(rs.display()->kind(), Display::Kind::Window);
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetPosition({0, 0, -5});
        auto* c = cam->AddComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = Color::green();
        rt.Frames(2);
        ScreenImage img;
        ASSERT_TRUE(Graphics::ReadScreenPixels(img));
        EXPECT_EQ(img.width, kSize);
        // Nothing but the background is in view, so the green byte of the very first pixel is
        // enough.
        EXPECT_GT(img.rgba[1], 200);
    }
    if (saved.empty())
        unsetenv("SDL_VIDEODRIVER");
    else
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    Screen::SetResolution(1280, 720);
}

}  // namespace
}  // namespace engine::test
