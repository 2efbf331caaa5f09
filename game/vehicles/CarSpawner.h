#pragma once
// Places and releases the traffic of one lane: a car from the shared template list whenever
// the lane has a free slot and `frequency` seconds of game time have passed since the last
// one, at the spawner's pose and already moving at `carSpeed`. A truck leaves a longer gap
// behind it. The road is pre-warmed at level load; after the slingshot launch the lane spawns
// every 0.9 s, and a few real seconds after the initial crash (more with the traffic upgrade)
// it stops for the rest of the attempt.
//
// Trace: "spawn" {"spawner": name, "car": name, "prewarm": bool} for every car.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/vehicles/CarData.h"

class AICar;

class CarSpawner : public engine::Behaviour {
public:
    static constexpr float kLaunchFrequency = 0.9f;
    static constexpr float kTruckGap = 0.2f;

    engine::Ref<engine::GameObject> damageDisplayTemplate;
    std::vector<engine::Ref<CarData>> carTemplates;
    int maxCars = 1;
    float frequency = 1;
    float startFrequency = 1;
    float initialDelay = 0;
    float carSpeed = 10;
    bool isActive = true;
    float distanceToRoadEnd = 1;
    float lastSpawn = 0;
    std::vector<engine::Ref<AICar>> spawnedCars;

    // Spawns one car now (no checks); null when there is no template to pick from.
    AICar* SpawnCar();
    void PreWarm();
    // The spacing and count of the pre-warm.
    float PreWarmSpacing() const { return carSpeed * frequency + 2; }
    int PreWarmCount() const;
    void OnCarDestroyed(AICar* car);
    int liveCars() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    AICar* Spawn(bool prewarm);
    void OnReset();
    void OnInitialCrash();
    void OnSlingshotLaunch();
    // Real time counts (slow motion does not stretch the stop); reset cancels it.
    unsigned attempt_ = 0;
};
