/*
 * Stores driver input and applies it to the wheel colliders in each physics step, scaled by the
 * car's torque and steering limits. Awake builds the two axles from the car's wheel parts, and
 * their flags decide which wheels steer and which are driven. The same step then copies each
 * collider's pose to its visible wheel. Display cars skip all of this.
 */
#include "game/vehicles/CarController.h"

#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(CarController, engine::Behaviour) {
    type.Field("maxMotorTorque", &CarController::maxMotorTorque);
    type.Field("maxSteeringAngle", &CarController::maxSteeringAngle);
    type.Field("maxBrakingTorque", &CarController::maxBrakingTorque);
    type.Field("isFourWheelDrive", &CarController::isFourWheelDrive);
    type.Field("isDisplayCar", &CarController::isDisplayCar);
    type.Field("inputForward", &CarController::inputForward);
    type.Field("inputSteering", &CarController::inputSteering);
    type.Field("inputBraking", &CarController::inputBraking);
}

engine::WheelCollider* CarController::WheelOf(const CarData::ObjectPart& wheel) {
    // A part without an object gives null, so code that walks the axles has to test each wheel.
    return wheel.obj ? wheel.obj->GetComponentInChildren<engine::WheelCollider>(true) : nullptr;
}

// The result is always two axles, front first. The front one steers and the back one drives; the
// caller decides only whether the front drives as well.
std::vector<CarController::AxleInfo> CarController::CollectAxles(const CarData& car, bool frontIsMotor) {
    std::vector<AxleInfo> axles(2);
    axles[0].leftWheel = WheelOf(car.wheelFrontLeft);
    axles[0].rightWheel = WheelOf(car.wheelFrontRight);
    axles[0].steering = true;
    axles[0].motor = frontIsMotor;
    axles[1].leftWheel = WheelOf(car.wheelBackLeft);
    axles[1].rightWheel = WheelOf(car.wheelBackRight);
    axles[1].steering = false;
    axles[1].motor = true;
    return axles;
}

void CarController::Awake() {
    carData = GetComponent<CarData>();
    if (carData) axleInfos = CollectAxles(*carData, isFourWheelDrive);
    // A display car stands still and is never driven: its wheels have nothing to simulate, and
    // their rays would only hit the other display cars parked on the same spot.
    if (isDisplayCar)
        for (engine::WheelCollider* w : GetComponentsInChildren<engine::WheelCollider>(true)) w->SetEnabled(false);
}

// Only stores the values. They stay in force for every later physics step, so a driver that stops
// calling this leaves the car with its last throttle, steering and brake.
void CarController::SetInput(float forward, float steering, float braking) {
    inputForward = forward;
    inputSteering = steering;
    inputBraking = braking;
}

void CarController::FixedUpdate() {
    if (isDisplayCar) return;
    for (const AxleInfo& axle : axleInfos) {
        engine::WheelCollider* wheels[2] = {axle.leftWheel.get(), axle.rightWheel.get()};
        // Input is a share of the limit: 0.5 with a limit of 30 turns the wheels by 15 degrees.
        if (axle.steering)
            for (auto* w : wheels)
                if (w) w->steerAngle = inputSteering * maxSteeringAngle;
        // Braking sits inside this branch, so it reaches driven axles only: without four-wheel
        // drive the back wheels do all of it.
        if (axle.motor) {
            for (auto* w : wheels)
                if (w) w->motorTorque = inputForward * maxMotorTorque;
            for (auto* w : wheels)
                if (w) w->brakeTorque = inputBraking * maxBrakingTorque;
        }
        // The visible wheel is the collider's first child; it follows suspension and spin.
        for (auto* w : wheels) {
            // A wheel with no child has nothing to display, and GetChild(0) needs one to exist.
            if (!w || w->transform()->childCount() == 0) continue;
            engine::Vector3 pos;
            engine::Quaternion rot;
            w->GetWorldPose(pos, rot);
            engine::Transform* visual = w->transform()->GetChild(0);
            visual->SetPositionAndRotation(pos, rot.normalized());
        }
    }
}
