#pragma once
// Drives a car through its four wheel colliders. Whoever owns the car writes the three inputs
// (SetInput) and may change the limits at any time; every physics step the controller turns
// them into steering angles (steering axle), motor and brake torque (motor axles only: the rear
// axle, and the front one on four-wheel drive), and moves each wheel's visible child to the
// wheel's simulated pose. A display car (shop, garage) is never driven, and its wheel colliders
// are switched off when it wakes: it costs the physics nothing.
//
// Inputs are not clamped: an owner that writes braking 2 brakes twice as hard.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/physics/WheelCollider.h"
#include "game/vehicles/CarData.h"

class CarController : public engine::Behaviour {
public:
    struct AxleInfo {
        engine::Ref<engine::WheelCollider> leftWheel;
        engine::Ref<engine::WheelCollider> rightWheel;
        bool motor = false;
        bool steering = false;
    };

    std::vector<AxleInfo> axleInfos;
    float maxMotorTorque = 0;
    float maxSteeringAngle = 0;
    float maxBrakingTorque = 5000;
    bool isFourWheelDrive = false;
    bool isDisplayCar = false;
    engine::Ref<CarData> carData;
    float inputForward = 0;
    float inputSteering = 0;
    float inputBraking = 0;

    // Takes effect at the next physics step.
    void SetInput(float forward, float steering, float braking);

    // The wheel collider of a wheel part: on its object or below it; null when it has none.
    static engine::WheelCollider* WheelOf(const CarData::ObjectPart& wheel);
    // The front axle (steering, motor on four-wheel drive) and the rear axle (motor), in order.
    static std::vector<AxleInfo> CollectAxles(const CarData& car, bool frontIsMotor);

    void Awake() override;
    void FixedUpdate() override;
};
