// Balances on screen: the money format in every label, the count towards the balance in game
// time per direction, and the instant refresh on the balance's change event.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "game/core/Currencies.h"
#include "game/ui/UIBaseCurrencyDisplay.h"
#include "game/ui/UICarDamageMoneyDisplay.h"

namespace {

using engine::GameObject;
using Behaviour = UIBaseCurrencyDisplay::NumberBehaviour;

// The label pointers belong to the display made last: each MakeDisplay call overwrites them, so
// read them only for the newest one.
struct DisplayFixture : ::testing::Test {
    engine::Runtime rt;
    engine::Text* amount = nullptr;
    engine::Text* shadow = nullptr;

    template <class D = UIMoneyDisplay>
    D* MakeDisplay(Behaviour behaviour) {
        GameObject* go = GameObject::Create("Money");
        // Kept inactive until both labels exist and the behaviour is set, so the display never
        // becomes active half built.
        go->SetActive(false);
        amount = GameObject::Create("Amount", go->transform())->AddComponent<engine::Text>();
        shadow = GameObject::Create("Shadow", go->transform())->AddComponent<engine::Text>();
        D* d = go->AddComponent<D>();
        d->numberBehaviour = behaviour;
        go->SetActive(true);
        rt.Frame();  // Start
        return d;
    }
    // The shown numbers, frame by frame.
    std::vector<double> Run(UIBaseCurrencyDisplay* d, int frames) {
        // Sampled after each frame, so out[0] is the number after one step and not the starting
        // value.
        std::vector<double> out;
        for (int i = 0; i < frames; ++i) {
            rt.Frame();
            out.push_back(d->displayMoney);
        }
        return out;
    }
};

TEST_F(DisplayFixture, CountsUpTowardsARiseAndJumpsOnADrop) {
    Currencies::money().Set(100);
    UIMoneyDisplay* d = MakeDisplay(Behaviour::COUNT_WHEN_ADDING);
    EXPECT_EQ(amount->text, "$100");
    EXPECT_EQ(shadow->text, "$100");  // every label under the display
    Currencies::money().Add(1134);    // 1234
    // The gap of 1134 shrinks to 11/12 of itself each frame. One frame gives 194.5, and 120 frames
    // leave about 0.03, so the number is near 1233.97: over 1233 but still short of the balance.
    // That is why the checks below bound it and do not ask for 1234.
    const std::vector<double> shown = Run(d, 120);
    // Each frame closes dt x countSpeed = 1/60 x 5 of the gap.
    EXPECT_NEAR(shown[0], 100 + 1134.0 * 5 / 60, 1e-4);  // dt is a 32-bit float
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);
    EXPECT_LT(shown.back(), 1234);
    EXPECT_GT(shown.back(), 1233);
    EXPECT_EQ(amount->text, "$1.23k");
    Currencies::money().Set(50);
    rt.Frame();
    EXPECT_EQ(d->displayMoney, 50);  // a drop shows at once
    EXPECT_EQ(amount->text, "$50");
}

TEST_F(DisplayFixture, CountsPerDirectionByBehaviour) {
    struct Case {
        Behaviour behaviour;
        bool countsUp, countsDown;
    } cases[] = {
        {Behaviour::INSTANT, false, false},
        {Behaviour::COUNT_WHEN_ADDING, true, false},
        {Behaviour::COUNT_WHEN_SPENDING, false, true},
        {Behaviour::COUNT_BOTH, true, true},
    };
    // The rise from 500 and the drop from 1500 are judged after a single frame. A jump lands
    // exactly on the balance, while a count has closed only a twelfth of the gap, giving about 583
    // on the way up and 1392 on the way down.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.behaviour));
        Currencies::money().Set(500);
        UIMoneyDisplay* d = MakeDisplay(c.behaviour);
        Currencies::money().Set(1500);
        rt.Frame();
        EXPECT_EQ(d->displayMoney == 1500, !c.countsUp);
        // Ten seconds are about 600 steps, enough to shrink the gap of 1000 far below the
        // tolerance, so the drop starts from 1500 whichever way the rise was shown.
        rt.RunFor(10);
        EXPECT_NEAR(d->displayMoney, 1500, 1e-6);
        Currencies::money().Set(200);
        rt.Frame();
        EXPECT_EQ(d->displayMoney == 200, !c.countsDown);
        if (c.countsDown) {
            EXPECT_LT(d->displayMoney, 1500);
        }
        // Removed before the next case makes its own, so no earlier display reacts to the shared
        // balance.
        engine::Object::Destroy(d->gameObject());
        rt.Frame();
    }
}

TEST_F(DisplayFixture, CountingFollowsGameTime) {
    Currencies::money().Set(0);
    UIMoneyDisplay* d = MakeDisplay(Behaviour::COUNT_BOTH);
    Currencies::money().Add(1000);
    engine::Time::SetTimeScale(0);
    rt.Frame();  // the change takes effect on the next frame
    Run(d, 30);
    // One step closes 1000 / 12, about 83, and a second would bring the number to about 160, so
    // the bound of 100 tells one step from two.
    EXPECT_LT(d->displayMoney, 100);  // paused: at most the first frame's step
    const double paused = d->displayMoney;
    Run(d, 30);
    EXPECT_EQ(d->displayMoney, paused);
    engine::Time::SetTimeScale(1);
    // More than one frame, because the restored time scale also needs a frame to take effect.
    Run(d, 3);
    EXPECT_GT(d->displayMoney, paused);
}

TEST_F(DisplayFixture, InstantDisplayRefreshesOnTheChangeEventAndStopsWhenDestroyed) {
    Currencies::gems().Set(3);
    UIGemDisplay* d = MakeDisplay<UIGemDisplay>(Behaviour::INSTANT);
    EXPECT_EQ(amount->text, "$3");
    Currencies::gems().Add(2500000);
    EXPECT_EQ(amount->text, "$2.5M");  // within the change, before any frame
    engine::Object::Destroy(d->gameObject());
    rt.Frame();
    Currencies::gems().Add(1);  // the subscription went with the display
    // 3 + 2500000 + 1: the balance itself goes on changing with no display listening. The labels
    // are not read here, as they were destroyed with their parent.
    EXPECT_EQ(Currencies::gems().amount(), 2500004);
}

TEST(CarDamageMoneyDisplay, BothLabelsShowTheSameText) {
    engine::Runtime rt;
    GameObject* go = GameObject::Create("Label");
    auto* d = go->AddComponent<UICarDamageMoneyDisplay>();
    d->dummyText = GameObject::Create("Dummy", go->transform())->AddComponent<engine::Text>();
    d->moneyText = GameObject::Create("Money", go->transform())->AddComponent<engine::Text>();
    d->SetMoney(1234);
    EXPECT_EQ(d->dummyText->text, "$1.23k");
    EXPECT_EQ(d->moneyText->text, "$1.23k");
    // SetText passes its words through unformatted, unlike SetMoney, yet it must reach both labels
    // too.
    d->SetText("Wrecked!");
    EXPECT_EQ(d->dummyText->text, "Wrecked!");
    EXPECT_EQ(d->moneyText->text, "Wrecked!");
}

}  // namespace
