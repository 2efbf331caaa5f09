/*
 * Keeps the level's car spawners in tune with the traffic upgrade. A loaded level and a bought
 * upgrade both lead through RefreshUpgrade to SetTrafficMultiplier, which writes the settings into
 * the spawners in carSpawners. A level load first rebuilds that list, and afterwards hands out car
 * templates and pre-warms.
 */
#include "game/vehicles/TrafficManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/core/math/Random.h"
#include "engine/data/FieldCodec.h"
#include "game/core/GameEvents.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"
#include "game/vehicles/CarSpawner.h"

ENGINE_COMPONENT(TrafficManager, engine::Behaviour) {
    type.Field("cars", &TrafficManager::cars);
    type.Field("maxCars", &TrafficManager::maxCars);
    type.Field("upgrade", &TrafficManager::upgrade);
}

void TrafficManager::Awake() {
    instance = this;
    if (upgrade) upgrade->onBuyUpgrade.Add(this, &TrafficManager::RefreshUpgrade);
    GameEvents::onLevelLoaded.Add(this, &TrafficManager::OnLevelLoaded);
}

void TrafficManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

float TrafficManager::UpgradeShare() {
    if (!instance || !instance->upgrade || instance->upgrade->maxLevel <= 0) return 0;
    return static_cast<float>(instance->upgrade->level) / static_cast<float>(instance->upgrade->maxLevel);
}

void TrafficManager::RefreshUpgrade() { SetTrafficMultiplier(UpgradeShare()); }

void TrafficManager::SetTrafficMultiplier(float m) {
    trafficMultiplier_ = m;
    const int n = static_cast<int>(carSpawners.size());
    for (int i = 0; i < n; ++i) {
        CarSpawner* s = carSpawners[static_cast<size_t>(i)].get();
        if (!s) continue;
        // Integer division rounds down: 40 cars over 12 spawners gives 3 each, 36 in all. With no
        // spawners the loop body, and so the division, is not reached.
        s->maxCars = maxCars / n;
        s->frequency = s->startFrequency = engine::Mathf::Lerp(4, 1, m);
        // At m = 0.5 the interval is 2.5 s, so spawners at odd indices get a delay of 1.25 s.
        s->initialDelay = i % 2 == 0 ? 0.f : s->frequency / 2;
        s->carSpeed = engine::Random::Range(6.f, 12.f);
    }
    engine::Trace::Write("traffic", {{"density", m}, {"spawners", n}});
}

void TrafficManager::OnLevelLoaded() {
    carSpawners.clear();
    Level* level = LevelManager::currentLevel();
    if (level && level->world)
        for (CarSpawner* s : level->world->GetComponentsInChildren<CarSpawner>()) carSpawners.emplace_back(s);
    RefreshUpgrade();
    // A copy, so the unlocked cars do not pile up in cars from one level load to the next.
    std::vector<engine::Ref<CarData>> templates = cars;
    for (auto& c : LevelManager::unlockedCars()) templates.push_back(c);
    for (auto& s : carSpawners)
        if (s) s->carTemplates = templates;
    // A separate pass, so no spawner pre-warms before all of them have their tuning and templates.
    for (auto& s : carSpawners)
        if (s) s->PreWarm();
}
