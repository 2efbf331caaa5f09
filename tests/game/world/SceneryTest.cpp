/*
 * Checks scenery components by the state they leave in the engine: property blocks, light values,
 * material colours and offsets, and whether an object is active. Where a component has fields to
 * set, it is added to an inactive object, filled in and only then activated, so its start-up code
 * sees the final values. Curves and cell choices are also tested by direct calls, without running
 * frames. The lighting test has a fixture with a sun and three levels, and is driven by switching
 * levels and raising game events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/storage/Settings.h"
#include "game/core/GameEvents.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"
#include "game/world/BackWall.h"
#include "game/world/CurbColor.h"
#include "game/world/LightFlashing.h"
#include "game/world/LightingManager.h"
#include "game/world/MaterialAlphaPulse.h"
#include "game/world/SidewalkUV.h"
#include "game/world/Tiled_Texture_Animation.h"

namespace {

using engine::Vector2;

// Returns the renderer with its object still inactive, so the caller must activate it once the
// component under test has its fields. Two materials let a test tell an override on one index from
// an override on the whole renderer.
engine::MeshRenderer* MakeRenderer(const char* name) {
    auto* go = engine::GameObject::Create(name);
    go->SetActive(false);  // fields first, as scene data sets them
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->SetSharedMaterials({std::make_shared<engine::Material>("Standard"), std::make_shared<engine::Material>("Standard")});
    return r;
}

TEST(Scenery, CurbsPickTheirAtlasCellThroughOverrides) {
    engine::Runtime rt;
    auto* red = MakeRenderer("Red curb");
    red->gameObject()->AddComponent<CurbColor>()->curbColor = CurbColor::Color::Red;
    red->gameObject()->SetActive(true);
    engine::MaterialPropertyBlock block;
    red->GetPropertyBlock(block, 1);
    EXPECT_EQ(block.GetVector("_Offset").x, 0.8f);
    engine::MaterialPropertyBlock first;
    red->GetPropertyBlock(first, 0);
    EXPECT_FALSE(first.HasProperty("_Offset")) << "only material 1 is overridden";

    // Gray may land on three cells, so draws are collected until each has turned up. If the cells
    // are equally likely, 40 draws miss one with a chance of about 3 * (2/3)^40, or 3 in 10
    // million.
    std::set<float> greys;
    for (int i = 0; i < 40; ++i) greys.insert(CurbColor::OffsetFor(CurbColor::Color::Gray));
    EXPECT_EQ(greys, (std::set<float>{0.f, 0.2f, 0.4f}));
    EXPECT_EQ(CurbColor::OffsetFor(CurbColor::Color::Yellow), 0.6f);
}

TEST(Scenery, PavementSlabsTakeACellAndTheirWorldSize) {
    engine::Runtime rt;
    auto* slab = MakeRenderer("Slab");
    slab->transform()->SetLocalScale({4, 1, 2.5f});
    auto* uv = slab->gameObject()->AddComponent<SidewalkUV>();
    uv->includeScale = true;
    slab->gameObject()->SetActive(true);
    engine::MaterialPropertyBlock block;
    slab->GetPropertyBlock(block, 0);
    const engine::Vector4 offset = block.GetVector("_Offset");
    // Each offset must be a whole number of fifteenths from 0 to 14: 0.2 gives cell 3, while 0.25
    // gives 3.75 and fails. The tolerance absorbs fifteenths that a float cannot hold exactly.
    for (float v : {offset.x, offset.y}) {
        const float cell = v * 15;
        EXPECT_NEAR(cell, std::round(cell), 1e-4);
        EXPECT_GE(cell, -1e-4);
        EXPECT_LE(cell, 14 + 1e-4);
    }
    // With includeScale the tiling takes the slab's x and z scale, 4 and 2.5; the y scale of 1 is
    // left out.
    EXPECT_EQ(block.GetVector("_Tiling"), engine::Vector4(4, 2.5f, 0, 0));
}

TEST(Scenery, FlickerGlowFollowsTheIntensity) {
    LightFlashing f;
    // The three points lie on a line from 0.5 at intensity 0.5 to 1 at intensity 5. Halfway, 2.75
    // gives 0.5 + 0.5 * 2.25 / 4.5 = 0.75.
    EXPECT_FLOAT_EQ(f.GlowAlpha(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(f.GlowAlpha(5.f), 1.f);
    EXPECT_FLOAT_EQ(f.GlowAlpha(2.75f), 0.75f);

    engine::Runtime rt;
    auto* go = engine::GameObject::Create("Street light");
    auto* light = go->AddComponent<engine::Light>();
    go->AddComponent<LightFlashing>();
    std::set<float> seen;
    for (int i = 0; i < 120; ++i) {
        rt.Frame();
        seen.insert(light->intensity);
        EXPECT_GE(light->intensity, 0.5f);
        EXPECT_LE(light->intensity, 5.f);
    }
    // Two seconds at one change per 0.2 s.
    EXPECT_GE(seen.size(), 9u);
    // The upper bound catches a light that takes a new value on every frame, which would give far
    // more than the ten or so expected.
    EXPECT_LE(seen.size(), 12u);
}

TEST(Scenery, FlipbookStepsAtItsRateAndLoopsFromItsLoopFrame) {
    engine::Runtime rt;
    auto* r = MakeRenderer("Fire");
    auto* book = r->gameObject()->AddComponent<Tiled_Texture_Animation>();
    book->_uvTieX = 4;
    book->_uvTieY = 4;
    book->_fps = 10;
    r->gameObject()->SetActive(true);
    std::vector<Vector2> shown;
    // (-1, -1) matches no tile offset, so the first frame is recorded; after that only changes
    // are.
    Vector2 last(-1, -1);
    for (int i = 0; i < 180; ++i) {  // three seconds
        rt.Frame();
        const Vector2 o = r->material()->mainTextureOffset();
        if (o != last) shown.push_back(o);
        last = o;
    }
    EXPECT_EQ(r->material()->mainTextureScale(), Vector2(0.25f, 0.25f));
    // Ten tiles a second (the first change lands on the top-left tile the start already showed).
    EXPECT_GE(shown.size(), 28u);
    EXPECT_LE(shown.size(), 31u);
    // After the 16th tile the 17th shown is tile 3 again.
    std::vector<Vector2> order;
    for (int f = 0; f < 16; ++f) order.push_back(book->OffsetOf(f));
    ASSERT_GE(shown.size(), 18u);
    // shown[0] to shown[15] hold tiles 0 to 15, so index 16 is the first tile after the wrap.
    // Playback resumes at tile 3, not at tile 0.
    EXPECT_EQ(shown[16], book->OffsetOf(3));
    // Tiles count left to right from the top row, while v grows upwards. Tile 5 of a 4 by 4 sheet
    // is column 1, row 1, so u = 1 / 4 and v = 1 - 2 / 4 = 0.5.
    EXPECT_EQ(book->OffsetOf(0), Vector2(0, 0.75f));
    EXPECT_EQ(book->OffsetOf(5), Vector2(0.25f, 0.5f));
}

TEST(Scenery, PulseKeepsItsRhythmInSlowMotion) {
    MaterialAlphaPulse p;
    p.minimumAlpha = 0.2f;
    p.maximumAlpha = 0.8f;
    p.duration = 2;
    // One duration is a full swing around the midpoint 0.5 with an amplitude of 0.3: the peak
    // comes at 0.5 s, the trough at 1.5 s, and 2.5 s repeats 0.5 s.
    EXPECT_NEAR(p.AlphaAt(0), 0.5f, 1e-5);
    EXPECT_NEAR(p.AlphaAt(0.5f), 0.8f, 1e-5);
    EXPECT_NEAR(p.AlphaAt(1.5f), 0.2f, 1e-5);
    EXPECT_NEAR(p.AlphaAt(2.5f), 0.8f, 1e-5);

    engine::Runtime rt;
    auto* r = MakeRenderer("Marker");
    auto* pulse = r->gameObject()->AddComponent<MaterialAlphaPulse>();
    pulse->minimumAlpha = 0.2f;
    pulse->maximumAlpha = 0.8f;
    pulse->duration = 2;
    r->gameObject()->SetActive(true);
    engine::Time::SetTimeScale(0.2f);
    rt.RunFor(0.5);
    EXPECT_NEAR(pulse->material->color().a, p.AlphaAt(engine::Time::unscaledTime()), 1e-5);
    // After half a second of unscaled time the alpha is near its 0.8 peak. A pulse on scaled time
    // would have reached only 0.1 s, about 0.5 + 0.3 * sin(0.1 * pi) = 0.59, and would fail here.
    EXPECT_GT(pulse->material->color().a, 0.75f);
}

// rt is the first member, so the runtime exists before SetUp creates objects in it. lighting and
// sun are plain pointers to components on those objects and own nothing.
class LightingTest : public ::testing::Test {
protected:
    engine::Runtime rt;
    LightingManager* lighting = nullptr;
    engine::Light* sun = nullptr;

    void SetUp() override {
        auto* sunGo = engine::GameObject::Create("Sun");
        sun = sunGo->AddComponent<engine::Light>();
        auto* levels = engine::GameObject::Create("Levels");
        levels->SetActive(false);
        auto* manager = levels->AddComponent<LevelManager>();
        for (int i = 0; i < 3; ++i) {
            auto* lgo = engine::GameObject::Create("Level", levels->transform());
            auto* level = lgo->AddComponent<Level>();
            level->number = i;
            level->isUnlocked = true;
            // Levels 0, 1 and 2 get the enum values 0, 1 and 2, so choosing a level index also
            // chooses one of the three configurations below.
            level->timeOfDay = static_cast<Level::TimeOfDay>(i);
            manager->levels.emplace_back(level);
        }
        levels->SetActive(true);
        auto* go = engine::GameObject::Create("Lighting");
        go->SetActive(false);
        lighting = go->AddComponent<LightingManager>();
        lighting->lightSource = sun;
        lighting->daytimeConfig = {nullptr, {1, 0.95f, 0.8f, 1}, 1.2f, {50, 30, 0}};
        lighting->sunsetConfig = {nullptr, {1, 0.55f, 0.3f, 1}, 0.8f, {12, 60, 0}};
        lighting->nightConfig = {nullptr, {0.4f, 0.5f, 0.9f, 1}, 0.3f, {40, 200, 0}};
        go->SetActive(true);
    }
};

TEST_F(LightingTest, EachTimeOfDayHasItsLightAndCrashEndingsCountDays) {
    struct Case {
        int level;
        float intensity;
        float yaw;
    } cases[] = {{0, 1.2f, 30}, {1, 0.8f, 60}, {2, 0.3f, 200}, {0, 1.2f, 30}};
    // The level is set first because the reset event is what makes the light follow it. Level 0
    // comes round again after night to show that the day values are restored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        LevelManager::SetCurrentLevelIndex(c.level);
        GameEvents::EnterReset(true);
        EXPECT_FLOAT_EQ(sun->intensity, c.intensity);
        EXPECT_NEAR(sun->transform()->eulerAngles().y, c.yaw, 1e-3);
    }
    EXPECT_EQ(LightingManager::timeOfDayIndex(), 0);
    // One run from gameplay to the crash ending moves the index from 0 to 1, and the new value
    // also lands in the settings.
    GameEvents::EnterGameplay();
    GameEvents::EnterInitialCrash();
    GameEvents::EnterCrashEnding();
    EXPECT_EQ(LightingManager::timeOfDayIndex(), 1);
    EXPECT_EQ(engine::Settings::GetInt("timeOfDay"), 1);
}

TEST(Scenery, BackWallIsThereOnlyFromTheInitialCrash) {
    engine::Runtime rt;
    auto* wall = engine::GameObject::Create("Back wall");
    wall->AddComponent<BackWall>();
    GameEvents::EnterLevelLoaded();
    EXPECT_FALSE(wall->activeSelf());
    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();
    // The wall's object is inactive by now, so BackWall must keep hearing game events while
    // inactive, or nothing would bring it back.
    GameEvents::EnterInitialCrash();
    EXPECT_TRUE(wall->activeSelf());
}

}  // namespace
