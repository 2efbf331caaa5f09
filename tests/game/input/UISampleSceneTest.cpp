// The shipped sample UI scene (content/scenes/ui_sample.json), which is data alone: engine UI
// components, a button bound to the screen's animator, and a controller built from the game's
// screen animations. Run through the runtime with scripted input, the taps land on the button
// found by name and toggle the popup; read back from the screen, nothing is cut off in either
// orientation.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/data/Content.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Screen.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// The scene loaded in a fresh runtime with a script of taps, rendering off (the trace and the
// objects tell what happened).
class UISampleScene : public ::testing::Test {
protected:
    void SetUp() override {
        Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
        setenv("CRASHCAR_RENDER", "none", 1);
        Screen::SetResolution(1280, 720);
        InputScript::SetScreenSize([] { return Vector2(1280, 720); });
    }
    void TearDown() override {
        Trace::StopCapture();
        unsetenv("CRASHCAR_RENDER");
    }
    void Load(const char* script) {
        auto input = std::make_unique<InputScript>();
        std::string error;
        ASSERT_TRUE(input->Parse(script, "script", &error)) << error;
        rt_->AddSystem(std::move(input));
        Trace::StartCapture();
        ASSERT_TRUE(SceneManager::LoadSceneNow("ui_sample", LoadSceneMode::Single, &error)) << error;
        animator_ = GameObject::Find("Canvas/Screen")->GetComponent<Animator>();
        ASSERT_NE(animator_, nullptr);
    }
    int Clicks() const {
        int n = 0;
        for (const auto& l : Trace::captured())
            if (l.value("type", "") == "ui_click" && l.value("object", "") == "PlayButton") ++n;
        return n;
    }
    bool PopupIn(const char* state) const { return animator_->GetCurrentAnimatorStateInfo(1).IsName(state); }
    float PopupScale() const { return GameObject::Find("Canvas/Screen/Popup")->transform()->localScale().x; }

    std::unique_ptr<Runtime> rt_ = std::make_unique<Runtime>();
    Animator* animator_ = nullptr;
};

TEST_F(UISampleScene, TapsOnTheButtonShowAndHideThePopup) {
    // A tap beside the button does nothing; one on the button (found by name) brings the
    // popup, and the next, set off by the first click, hides it again. A name that is not on
    // screen is skipped with a warning.
    Load(R"({"at":0.7,"do":"tap","x":0.02,"y":0.02}
{"at":0.8,"do":"tap","target":"PlayButton"}
{"on":"ui_click","times":1,"delay":0.6,"do":"tap","target":"PlayButton"}
{"at":0.9,"do":"tap","target":"NoSuchButton"})");
    rt_->RunFor(0.7);
    // The screen has played its show animation and rests in its shown pose.
    EXPECT_TRUE(animator_->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_FLOAT_EQ(GameObject::Find("Canvas/Screen/Card")->transform()->localScale().x, 1.f);
    EXPECT_TRUE(PopupIn("Hidden"));
    EXPECT_FLOAT_EQ(PopupScale(), 0.f);

    rt_->RunFor(0.6);  // to 1.3 s: clicked at 0.8, shown after 0.35 s
    EXPECT_EQ(Clicks(), 1);
    EXPECT_TRUE(PopupIn("Shown"));
    EXPECT_FLOAT_EQ(PopupScale(), 1.f);

    rt_->RunFor(0.7);  // to 2 s: clicked again at 1.4, hidden after 0.2 s
    EXPECT_EQ(Clicks(), 2);
    EXPECT_TRUE(PopupIn("Hidden"));
    EXPECT_NEAR(PopupScale(), 0.f, 1e-4f);

    bool warned = false;
    for (const auto& l : Trace::captured())
        if (l.value("type", "") == "log" && l.dump().find("NoSuchButton") != std::string::npos) warned = true;
    EXPECT_TRUE(warned);
    // The garage list holds its twelve rows, each with its own car.
    Transform* rows = GameObject::Find("Canvas/Screen/ListPanel/List/Content")->transform();
    ASSERT_EQ(rows->childCount(), 12);
    EXPECT_EQ(
        GameObject::Find("Canvas/Screen/ListPanel/List/Content/Row 12/Label")->GetComponent<Text>()->text,
        "Rocket Car");
}

TEST_F(UISampleScene, APressDuringTheShowTurnsThePopupBack) {
    Load(R"({"at":1,"do":"tap","target":"PlayButton"}
{"at":1.15,"do":"tap","target":"PlayButton"})");
    rt_->RunFor(1.1);
    EXPECT_TRUE(PopupIn("Show"));
    rt_->RunFor(0.8);
    EXPECT_EQ(Clicks(), 2);
    EXPECT_TRUE(PopupIn("Hidden"));
    EXPECT_NEAR(PopupScale(), 0.f, 1e-4f);
}

// The sample's panels in both orientations of a phone, read back from the screen: nothing of
// them reaches the screen's left or right edge, both panels and the button are there.
TEST(UISampleSceneDrawn, NothingIsCutOffInLandscapeOrPortrait) {
    Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
    setenv("LP_NUM_THREADS", "2", 0);
    auto panel = [](const std::uint8_t* p) {  // the panels' slate, lighter than the backdrop
        return std::abs(p[0] - 43) < 12 && std::abs(p[1] - 50) < 12 && std::abs(p[2] - 67) < 12;
    };
    auto orange = [](const std::uint8_t* p) { return p[0] > 220 && p[1] > 110 && p[1] < 180 && p[2] < 80; };
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Screen::SetResolution(w, h);
        Runtime rt;
        if (!rt.RequireSystem<RenderSystem>().available()) GTEST_SKIP() << "no GL context on this machine";
        std::string error;
        ASSERT_TRUE(SceneManager::LoadSceneNow("ui_sample", LoadSceneMode::Single, &error)) << error;
        rt.RunFor(1.0);  // past the show animation
        ScreenImage img;
        ASSERT_TRUE(Graphics::ReadScreenPixels(img));
        ASSERT_EQ(img.width, w);
        int edge = 0, left = 0, right = 0, button = 0;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                const std::uint8_t* p = &img.rgba[(std::size_t(y) * img.width + x) * 4];
                if (panel(p)) {
                    (x < w / 2 ? left : right)++;
                    if (x < 4 || x >= w - 4) ++edge;
                }
                button += orange(p);
            }
        }
        EXPECT_EQ(edge, 0) << "a panel is cut off at a side";
        EXPECT_GT(left, w * h / 50);
        EXPECT_GT(right, w * h / 50);
        EXPECT_GT(button, w * h / 400);
    }
    Screen::SetResolution(1280, 720);
}

}  // namespace
}  // namespace engine
