// The small widgets: the car and frame-rate counters and the mini-game progress indicators,
// which the tests drive by raising the mini-game manager's class-wide events themselves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/minigames/MiniGameManager.h"
#include "game/ui/UICarCounter.h"
#include "game/ui/UIFpsCounter.h"
#include "game/ui/UIMiniGameProgressBar.h"
#include "game/ui/UIMiniGameProgressDots.h"
#include "game/vehicles/CarData.h"

namespace {

using engine::GameObject;

TEST(CarCounterTest, CountsLiveCarsEveryFrame) {
    engine::Runtime rt;
    auto* go = GameObject::Create("Counter");
    auto* text = go->AddComponent<engine::Text>();
    go->AddComponent<UICarCounter>();
    rt.Frame();
    EXPECT_EQ(text->text, "0 Cars");
    GameObject* a = GameObject::Create("CarA");
    a->AddComponent<CarData>();
    GameObject::Create("CarB")->AddComponent<CarData>();
    rt.Frame();
    EXPECT_EQ(text->text, "2 Cars");
    engine::Object::Destroy(a);
    rt.Frame();  // destroyed at the end of that frame
    rt.Frame();
    EXPECT_EQ(text->text, "1 Cars");
}

TEST(FpsCounterTest, SamplesOncePerRefreshAndKeepsTheSampleBetween) {
    engine::Runtime rt;
    auto* go = GameObject::Create("Fps");
    auto* text = go->AddComponent<engine::Text>();
    auto* fps = go->AddComponent<UIFpsCounter>();
    fps->refresh = 0.5f;
    struct Step {
        float dt;
        const char* shown;
    };
    // The timer restarts at 0.5 on the first frame, then counts down; the frame at which it
    // reaches 0 samples 1/dt (whole part).
    const Step steps[] = {
        {0.1f, "0 FPS"},    // timer 0 -> restarts at 0.5
        {0.2f, "0 FPS"},    // 0.3
        {0.2f, "0 FPS"},    // 0.1
        {0.03f, "0 FPS"},   // 0.07
        {0.3f, "3 FPS"},    // -0.23: sample 1/0.3 = 3.33
        {0.016f, "3 FPS"},  // restarts at 0.5, keeps the sample
        {0.5f, "2 FPS"},    // 0: sample
    };
    for (const auto& s : steps) {
        fps->Tick(s.dt);
        EXPECT_EQ(text->text, s.shown) << "dt " << s.dt << " timer " << fps->timer;
    }
    fps->Tick(0.5f);  // restart
    fps->Tick(0.f);   // a frame without time reaches no sample
    fps->Tick(0.f);
    EXPECT_EQ(text->text, "2 FPS");
}

TEST(FpsCounterTest, CountsRealFramesWhileGameTimeStands) {
    engine::Runtime rt;  // 60 frames a second of real time
    auto* go = GameObject::Create("Fps");
    auto* text = go->AddComponent<engine::Text>();
    go->AddComponent<UIFpsCounter>()->display = "{0}";
    engine::Time::SetTimeScale(0.f);
    rt.Frames(3);
    EXPECT_EQ(text->text, "59");  // 1 / (1/60 in 32-bit floats) truncates to 59 or 60
}

// A progress dots indicator with a template dot that has both marks.
struct DotsFixture {
    engine::Runtime rt;
    GameObject* row = GameObject::Create("Row");
    UIMiniGameProgressDots* dots = nullptr;
    UIMiniGameProgressionDot* templateDot = nullptr;

    DotsFixture() {
        GameObject* dot = GameObject::Create("Dot", row->transform());
        dot->SetActive(false);  // designer data first
        templateDot = dot->AddComponent<UIMiniGameProgressionDot>();
        templateDot->success = GameObject::Create("Success", dot->transform());
        templateDot->fail = GameObject::Create("Fail", dot->transform());
        dot->SetActive(true);
        GameObject* holder = GameObject::Create("Dots");
        holder->SetActive(false);
        dots = holder->AddComponent<UIMiniGameProgressDots>();
        dots->dotTemplate = templateDot;
        holder->SetActive(true);
    }
    // What each dot shows: '.' blank, '+' success, 'x' failure, '?' both marks.
    std::string Marks() const {
        std::string out;
        for (const auto& d : dots->dots) {
            const bool s = d->success->activeSelf(), f = d->fail->activeSelf();
            out += s && f ? '?' : s ? '+' : f ? 'x' : '.';
        }
        return out;
    }
};

TEST(MiniGameDotsTest, BeginMakesFreshDotsAndProgressMarksThemInTurn) {
    DotsFixture f;
    EXPECT_FALSE(f.templateDot->gameObject()->activeSelf());  // the template hides itself
    MiniGameManager::onGameBegin.Invoke();
    ASSERT_EQ(f.dots->dots.size(), 3u);
    for (const auto& d : f.dots->dots) {
        EXPECT_TRUE(d->gameObject()->activeSelf());
        EXPECT_EQ(d->transform()->parent(), f.row->transform());
        EXPECT_NE(d.get(), f.templateDot);
    }
    EXPECT_EQ(f.Marks(), "...");
    MiniGameManager::onGameProgress.Invoke(MiniGameEventContext(true));
    MiniGameManager::onGameProgress.Invoke(MiniGameEventContext(false));
    EXPECT_EQ(f.Marks(), "+x.");
    MiniGameManager::onGameProgress.Invoke(MiniGameEventContext(true));
    EXPECT_EQ(f.Marks(), "+x+");
    // A fourth send has no dot to mark: nothing changes.
    MiniGameManager::onGameProgress.Invoke(MiniGameEventContext(false));
    EXPECT_EQ(f.Marks(), "+x+");
    EXPECT_EQ(f.dots->currentDot, 3);

    // The next game starts over with new dots; the old ones go at the end of the frame.
    std::vector<engine::Ref<UIMiniGameProgressionDot>> old = f.dots->dots;
    f.dots->numStages = 2;
    MiniGameManager::onGameBegin.Invoke();
    EXPECT_EQ(f.Marks(), "..");
    EXPECT_EQ(f.dots->currentDot, 0);
    f.rt.Frame();
    for (const auto& d : old) EXPECT_FALSE(d);
    EXPECT_EQ(f.row->transform()->childCount(), 3);  // the template and two dots
}

TEST(MiniGameDotsTest, ADestroyedIndicatorNoLongerListens) {
    DotsFixture f;
    MiniGameManager::onGameBegin.Invoke();
    engine::Object::DestroyImmediate(f.dots->gameObject());
    MiniGameManager::onGameBegin.Invoke();  // would touch the destroyed indicator
    MiniGameManager::onGameProgress.Invoke(MiniGameEventContext(true));
    f.rt.Frame();
    EXPECT_EQ(f.row->transform()->childCount(), 4);  // the template and the first game's dots
}

TEST(MiniGameBarTest, EmptyAtBeginThenTheProgressShare) {
    engine::Runtime rt;
    GameObject* go = GameObject::Create("Bar");
    go->AddComponent<engine::RectTransform>();
    auto* slider = go->AddComponent<engine::Slider>();
    auto* bar = go->AddComponent<UIMiniGameProgressBar>();
    bar->slider = slider;
    slider->SetValue(0.8f);
    MiniGameManager::onGameBegin.Invoke();
    EXPECT_EQ(slider->value(), 0.f);
    MiniGameManager::onGameProgress.Invoke(MiniGameEventContext(0.25f));
    EXPECT_EQ(slider->value(), 0.25f);
    MiniGameManager::onGameProgress.Invoke(MiniGameEventContext(7));  // an int context: floatValue 0
    EXPECT_EQ(slider->value(), 0.f);
    engine::Object::DestroyImmediate(bar);
    MiniGameManager::onGameProgress.Invoke(MiniGameEventContext(0.5f));
    EXPECT_EQ(slider->value(), 0.f);
}

}  // namespace
