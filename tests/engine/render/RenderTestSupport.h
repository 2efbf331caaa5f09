/*
 * Gives rendering tests a fixture that makes a fresh runtime for each test, and a way to judge the
 * result by pixels. A test builds its scene with the Make helpers, then calls Grab, which runs one
 * frame and hands back a copy of the screen as a Frame. Frame's searches and counts all go through
 * At, so they share one coordinate system with y pointing up. Pixel supplies the colour tests
 * passed to them as predicates. The runtime must exist before objects are made, which SetUp
 * ensures.
 */
#pragma once
// A small headless world for rendering tests: a 128 × 128 screen, a runtime with the render
// system, a camera looking down +Z, and helpers that read the frame back and measure it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace engine::test {

constexpr int kSize = 128;

// The colour classes leave gaps between them, so a blended edge pixel such as (100, 0, 0) is
// neither Black nor Reddish.
struct Pixel {
    int r, g, b;
    bool Black() const { return r < 8 && g < 8 && b < 8; }
    bool Reddish() const { return r > 150 && g < 60 && b < 60; }
    bool Greenish() const { return g > 150 && r < 60 && b < 60; }
    bool White() const { return r > 200 && g > 200 && b > 200; }
};

class Frame {
public:
    explicit Frame(ScreenImage img) : img_(std::move(img)) {}
    // (x, y) from the bottom left, as screen points are.
    Pixel At(int x, int y) const {
        // Rows are stored from the top, so y is flipped: in a 128 × 128 image, (0, 0) is in row
        // 127 and starts at byte 65024. The caller must keep x and y inside the image.
        std::size_t i = (std::size_t(img_.height - 1 - y) * img_.width + x) * 4;
        return {img_.rgba[i], img_.rgba[i + 1], img_.rgba[i + 2]};
    }
    int Count(const std::function<bool(Pixel)>& pred) const {
        int n = 0;
        for (int y = 0; y < img_.height; ++y)
            for (int x = 0; x < img_.width; ++x) n += pred(At(x, y));
        return n;
    }
    // Highest row in column x whose pixel matches, or -1.
    int TopRow(int x, const std::function<bool(Pixel)>& pred) const {
        for (int y = img_.height - 1; y >= 0; --y)
            if (pred(At(x, y))) return y;
        return -1;
    }
    // Mean x of the matching pixels, or -1.
    double MeanX(const std::function<bool(Pixel)>& pred) const {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < img_.height; ++y)
            for (int x = 0; x < img_.width; ++x)
                if (pred(At(x, y))) sum += x, ++n;
        // Columns start at 0, so -1 cannot be a real mean. Matches spread evenly over columns 63
        // and 64 give 63.5.
        return n ? sum / n : -1;
    }
    int width() const { return img_.width; }
    int height() const { return img_.height; }

private:
    ScreenImage img_;
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LP_NUM_THREADS", "2", 0);
        // The size is set before the runtime is made, so that the render system starts with it. A
        // skip here leaves out the test body, but TearDown still runs.
        Screen::SetResolution(kSize, kSize);
        rt_ = std::make_unique<Runtime>();
        if (!rt_->RequireSystem<RenderSystem>().available()) GTEST_SKIP() << "no GL context on this machine";
    }
    void TearDown() override {
        // The runtime goes first, so the size change does not reach a live render system.
        rt_.reset();
        Screen::SetResolution(1280, 720);
    }

    // A camera at (0, 0, -5) looking down +Z that clears to black.
    Camera* MakeCamera(const char* name = "Camera") {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition({0, 0, -5});
        auto* cam = go->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color(0, 0, 0, 1);
        return cam;
    }

    MeshRenderer* MakeObject(const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                             Vector3 pos = Vector3::zero()) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(std::move(mat));
        return r;
    }

    // Unlit colours do not depend on a light, so tests can compare them with fixed thresholds in a
    // scene that has none.
    static std::shared_ptr<Material> Unlit(Color c) {
        auto m = Material::Create("Unlit");
        m->SetColor(c);
        return m;
    }

    Frame Grab() {
        // Every call moves the simulation on by a frame, so two grabs do not show the same moment.
        rt_->Frame();
        ScreenImage img;
        EXPECT_TRUE(Graphics::ReadScreenPixels(img));
        return Frame(std::move(img));
    }

    std::unique_ptr<Runtime> rt_;
};

}  // namespace engine::test
