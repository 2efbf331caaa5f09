#pragma once
// The density of the crash arena's traffic. The traffic upgrade's level sets it (0..1); the
// density re-tunes every spawner of the current level: their share of the total car cap, an
// interval from 4 s (no upgrade) down to 1 s (full), alternating head starts so that
// neighbouring lanes do not spawn in step, and a fresh random cruising speed each. At every
// level load the manager collects the level's spawners, hands them one shared list of car
// templates (its own cars, then the cars the levels so far unlock) and pre-warms the road.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "game/economy/Upgrade.h"
#include "game/vehicles/CarData.h"

class CarSpawner;

class TrafficManager : public engine::Behaviour {
public:
    static inline TrafficManager* instance = nullptr;

    std::vector<engine::Ref<CarData>> cars;
    std::vector<engine::Ref<CarSpawner>> carSpawners;
    int maxCars = 40;
    engine::Ref<Upgrade> upgrade;

    float trafficMultiplier() const { return trafficMultiplier_; }
    void SetTrafficMultiplier(float m);
    // The traffic upgrade's level over its maximum (0 without a manager, an upgrade or a
    // maximum).
    static float UpgradeShare();
    void RefreshUpgrade();

    void Awake() override;
    void OnDestroy() override;

private:
    void OnLevelLoaded();
    float trafficMultiplier_ = 0;
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
