// The sample UI scene run through the runtime with scripted input: the taps land on the button
// found by name, and the trace shows the clicks and the animation events in order.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Trace.h"
#include "engine/data/Content.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Screen.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISample.h"

namespace engine {
namespace {

// "type/detail" of the trace lines that tell the story (clicks, sample events, anim events).
std::vector<std::string> Story() {
    std::vector<std::string> out;
    for (const auto& l : Trace::captured()) {
        const std::string type = l.value("type", "");
        if (type == "ui_click") out.push_back("click " + l.value("object", ""));
        if (type == "anim_event") out.push_back("anim " + l.value("function", ""));
        if (type == "ui_sample") out.push_back("sample " + l.value("event", ""));
    }
    return out;
}

TEST(UISampleScene, ScriptedTapsClickTheButtonAndTheAnimationsReport) {
    Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
    // Rendering is not needed for what the trace shows.
    setenv("CRASHCAR_RENDER", "none", 1);
    Screen::SetResolution(1280, 720);
    {
        Runtime rt;
        Trace::StartCapture();
        auto script = std::make_unique<InputScript>();
        InputScript::SetScreenSize([] { return Vector2(1280, 720); });
        std::string error;
        // A tap beside the button does nothing; one on the button (found by name) counts and
        // brings the popup; when the popup is up, tap again to hide it. A name that is not on
        // screen is skipped with a warning.
        ASSERT_TRUE(script->Parse(R"({"at":0.7,"do":"tap","x":0.02,"y":0.02}
{"at":0.8,"do":"tap","target":"PlayButton"}
{"on":"popup_shown","delay":0.1,"do":"tap","target":"PlayButton"}
{"at":0.9,"do":"tap","target":"NoSuchButton"})",
                                  "script", &error))
            << error;
        rt.AddSystem(std::move(script));
        ASSERT_TRUE(SceneManager::LoadSceneNow("ui_sample", LoadSceneMode::Single, &error)) << error;
        rt.RunFor(2.0);

        const std::vector<std::string> expected = {
            "anim OnShowAnimationFinished",
            "sample shown",
            "click PlayButton",
            "sample pressed",
            "anim OnPopupShown",
            "sample popup_shown",
            "click PlayButton",
            "sample pressed",
            "anim OnPopupHidden",
            "sample popup_hidden",
        };
        EXPECT_EQ(Story(), expected);
        bool warned = false;
        for (const auto& l : Trace::captured())
            if (l.value("type", "") == "log" && l.dump().find("NoSuchButton") != std::string::npos)
                warned = true;
        EXPECT_TRUE(warned);
        Trace::StopCapture();

        // The screen shows what happened: two presses, the bar at two fifths, twelve rows.
        auto* sample = GameObject::Find("Canvas/Screen")->GetComponent<UISample>();
        EXPECT_EQ(sample->presses(), 2);
        EXPECT_EQ(GameObject::Find("Canvas/Screen/Card/Counter")->GetComponent<Text>()->text, "Presses: 2");
        EXPECT_FLOAT_EQ(GameObject::Find("Canvas/Screen/Card/Bar/Fill")->GetComponent<Image>()->fillAmount,
                        0.4f);
        EXPECT_EQ(GameObject::Find("Canvas/Screen/ListPanel/List/Content")->transform()->childCount(), 12);
        // The popup is back in its hidden pose.
        EXPECT_NEAR(GameObject::Find("Canvas/Screen/Popup")->transform()->localScale().x, 0.f, 1e-4f);
    }
    unsetenv("CRASHCAR_RENDER");
}

// The sample's panels in both orientations of a phone, read back from the screen: nothing of
// them reaches the screen's left or right edge, both panels and the button are there.
TEST(UISampleScene, NothingIsCutOffInLandscapeOrPortrait) {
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
