#pragma once
// Moves a car's rigid body directly, without wheel physics: a constant forward acceleration
// along the world's +Z up to `maxSpeed`, sideways moves from `steeringInput` and a small yaw
// toward the steering side. A camera mounted on `cameraPivot` keeps a level, forward-looking
// rotation. In the menu state the car drives an endless straight: x stays 0 and z wraps from
// past 55 back by 45, with the main camera snapped along (the camera manager's forced update).

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/CarController.h"
#include "game/vehicles/CarData.h"

class ArcadeCarController : public engine::Behaviour {
public:
    using AxleInfo = CarController::AxleInfo;

    float maxSpeed = 50;
    float acceleration = 50;
    engine::Ref<engine::Transform> cameraPivot;
    float steeringInput = 0;
    // While set the owner plays a bounce-back and the controller moves nothing.
    bool isBouncing = false;
    std::vector<AxleInfo> axleInfos;
    engine::Ref<engine::Rigidbody> body;
    engine::Ref<CarData> carData;
    float cameraDirection = 0;

    // The menu backdrop's wrap distance and where it lands.
    static constexpr float kMenuWrapZ = 55.f;
    static constexpr float kMenuWrapBack = 45.f;


    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void LevelCameraPivot();
};
