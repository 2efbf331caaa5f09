#pragma once
// Keeps the player's car in the slingshot and fires it. While the band is pulled the car hangs
// where the sling says, 3 units ahead of the hold point; the car's follow camera watches from
// behind and above. On the shot the camera swings in behind the flying car over half a second
// and then rides with it; the car leaves at 40 units per second at full pull.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Camera.h"
#include "game/vehicles/CarData.h"

class Slingshot;

class CarLauncher : public engine::Behaviour {
public:
    static constexpr float kLaunchSpeed = 40;

    engine::Ref<Slingshot> slingshot;
    engine::Ref<CarData> carData;
    engine::Ref<engine::Camera> camera;

    void Start() override;
    void OnDestroy() override;

private:
    void OnWound(engine::Vector3 position, engine::Vector3 direction);
    void OnShoot(engine::Vector3 direction, float speed);
    void PlaceCar(const engine::Vector3& position, const engine::Vector3& direction);
};
