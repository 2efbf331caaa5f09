#pragma once
// The bomb in the player's crash car. One real second after the initial crash it is armed (a
// marker shows its radius); the next tap anywhere sets it off: every car within the radius,
// the player's own included, is wrecked and thrown up with a spin, loose parts in range fly,
// and the scene drops into slow motion for a real second. For the blast's duration cars that
// come into range are thrown too (not wrecked). Radius, power and duration grow with the
// "bomb" upgrade. The crash ending disarms it.
//
// Trace: "bomb" {"action": "armed", "radius"} | {"action": "exploded", "cars": n, "message"}
// | {"action": "disarmed"}.

#include <array>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "game/economy/Upgrade.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"

class CarBomb : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> explosionIndicatorTemplate;
    float radius = 1;
    float power = 5;
    float explosionDuration = 1;
    engine::Ref<CarData> carData;
    engine::Ref<CarDestruction> carDestruction;
    std::array<engine::Collider*, 256> hits{};
    bool armed = false;
    bool exploded = false;
    float explosionTime = 0;
    engine::Vector3 explosionPosition;
    std::vector<engine::Ref<CarData>> hitCars;
    engine::Ref<Upgrade> upgrade;
    engine::Ref<engine::GameObject> explosionIndicator;

    // The result line: "1 Car Exploded!" for one other car or none, else n + " Cars Exploded!".
    static std::string Message(int otherCars);
    // The upgrade's level over its maximum (0 without either).
    float UpgradeShare() const;
    void Refresh();
    void Explode();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Arm();
    void Disarm();
    int CarsInRange(const engine::Vector3& at);
};
