// The tap meter: presses note the multipliers of the section under the needle, the last press
// stops the needle and reports their average, and enabling the meter starts it over.

#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "game/ui/UIPowerBarCircle.h"

namespace {

using Sections = UIPowerBarCircle::Sections;

// Builds a tap meter in code with its needle on a child object and drives it through its public
// entry points. A press is simulated in two steps: the needle is told which section it is over,
// then the meter receives the click, so the section must be set first. Each finished round arrives
// through onComplete and is appended to completions, which lets the tests tell a second result
// from the first.
struct PowerBarFixture : ::testing::Test {
    engine::Runtime rt;
    UIPowerBarCircle* bar = nullptr;
    UIPowerBarIndicator* needle = nullptr;
    std::vector<float> completions;

    void SetUp() override {
        engine::GameObject* go = engine::GameObject::Create("PowerBar");
        // Kept inactive while it is assembled, so the click count, speed and multipliers are in
        // place before the meter is first enabled.
        go->SetActive(false);
        bar = go->AddComponent<UIPowerBarCircle>();
        bar->numberOfClicksNeeded = 3;
        bar->moveSpeed = 2.5f;
        // GREEN is listed twice on purpose: a single press there notes both 3 and 5.
        bar->multipliers = {{Sections::YELLOW, 2}, {Sections::GREEN, 3}, {Sections::GREEN, 5}};
        engine::GameObject* n = engine::GameObject::Create("Needle", go->transform());
        bar->animator = n->AddComponent<engine::Animator>();
        needle = n->AddComponent<UIPowerBarIndicator>();
        bar->onComplete = [this](float v) { completions.push_back(v); };
        go->SetActive(true);
        rt.Frame();  // Start
    }
    void PressAt(Sections s) {
        needle->SetSection(static_cast<int>(s));
        bar->OnClick();
    }
};

TEST_F(PowerBarFixture, AveragesTheMultipliersOfThePressedSections) {
    EXPECT_EQ(bar->clickNumber, 3);
    EXPECT_EQ(bar->animator->speed, 2.5f);
    PressAt(Sections::GREEN);  // both GREEN entries: 3 and 5
    PressAt(Sections::RED);    // none listed
    EXPECT_TRUE(completions.empty());
    PressAt(Sections::YELLOW);  // 2
    ASSERT_EQ(completions.size(), 1u);
    // GREEN adds 3 and 5, RED adds nothing and YELLOW adds 2, so the result is 10 / 3, about 3.33.
    EXPECT_FLOAT_EQ(completions[0], (3 + 5 + 2) / 3.f);
    EXPECT_TRUE(bar->completed);
    EXPECT_EQ(bar->animator->speed, 0.f);
    PressAt(Sections::GREEN);  // completed: ignored
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(PowerBarFixture, EnablingStartsOverAndNoListedPressIsNeutral) {
    // A full first round, so there is a finished state and noted multipliers for the re-enable to
    // clear.
    for (int i = 0; i < 3; ++i) PressAt(Sections::GREEN);
    bar->SetEnabled(false);
    bar->SetEnabled(true);
    EXPECT_FALSE(bar->completed);
    EXPECT_EQ(bar->clickNumber, 3);
    EXPECT_TRUE(bar->clickedMultipliers.empty());
    for (int i = 0; i < 3; ++i) PressAt(Sections::ORANGE);
    // The first entry belongs to the GREEN round. ORANGE has no multiplier in the list, so the
    // second round has nothing to average and reports 1 instead of 0.
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[1], 1.f);
}

TEST_F(PowerBarFixture, PowerTextPerSection) {
    const std::pair<Sections, const char*> cases[] = {{Sections::RED, "OK!"},
                                                      {Sections::ORANGE, "GOOD!"},
                                                      {Sections::YELLOW, "GREAT!"},
                                                      {Sections::GREEN, "PERFECT!"}};
    for (auto [section, text] : cases) {
        needle->SetSection(static_cast<int>(section));
        EXPECT_EQ(bar->GetPowerText(), text);
    }
    // 7 matches none of the four sections above, and the text falls back to empty.
    needle->SetSection(7);
    EXPECT_EQ(bar->GetPowerText(), "");
}

}  // namespace
