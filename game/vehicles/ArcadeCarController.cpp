/*
 * Drives the body in each physics step: forward by acceleration, sideways and in yaw by moves
 * worked out from `steeringInput`. The menu state uses the same step but pins x and wraps z. While
 * a bounce is playing or there is no body, only the camera pivot is kept level.
 */
#include "game/vehicles/ArcadeCarController.h"

#include "engine/core/Time.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "game/cameras/CameraManager.h"
#include "game/core/GameEvents.h"

ENGINE_COMPONENT(ArcadeCarController, engine::Behaviour) {
    type.Field("maxSpeed", &ArcadeCarController::maxSpeed);
    type.Field("acceleration", &ArcadeCarController::acceleration);
    type.Field("cameraPivot", &ArcadeCarController::cameraPivot);
    type.Field("steeringInput", &ArcadeCarController::steeringInput);
    type.Field("isBouncing", &ArcadeCarController::isBouncing);
}

using engine::Quaternion;
using engine::Vector3;

void ArcadeCarController::Awake() {
    carData = GetComponent<CarData>();
    if (!carData) return;
    body = carData->carBody;
    axleInfos = CarController::CollectAxles(*carData, false);
}

void ArcadeCarController::Update() {
    cameraDirection = engine::Mathf::Lerp(cameraDirection, steeringInput, engine::Time::deltaTime());
}

void ArcadeCarController::LevelCameraPivot() {
    if (cameraPivot) cameraPivot->SetRotation(Quaternion::identity());
}

void ArcadeCarController::FixedUpdate() {
    if (isBouncing || !body) {
        LevelCameraPivot();
        return;
    }
    const float dt = engine::Time::fixedDeltaTime();
    // The cap only stops the push and does not slow a car that is already faster. It compares the
    // whole velocity, so sideways and falling speed count too.
    if (body->velocity().magnitude() < maxSpeed)
        body->AddForce(Vector3(0, 0, acceleration), engine::ForceMode::Acceleration);

    cameraDirection = engine::Mathf::Lerp(cameraDirection, steeringInput, dt * 4);
    // Full steering of 1 leans the car toward 15 degrees, and the slerp below eases it there
    // instead of snapping.
    const Quaternion yaw = Quaternion::Euler(0, cameraDirection * 15, 0);
    body->MoveRotation(Quaternion::Slerp(body->rotation(), yaw, dt * 20));
    // Full steering moves the car 18 units a second, which is 0.36 units in a step of 0.02
    // seconds.
    Vector3 target = body->position() + Vector3(steeringInput * 18 * dt, 0, 0);
    bool wrapped = false;
    if (GameEvents::state == GameEvents::State::MENU) {
        target.x = 0;
        if (target.z > kMenuWrapZ) {
            // Keeps the overshoot so the motion stays even: z = 56 becomes 56 - 55 + 10 = 11,
            // exactly 45 back.
            target.z = target.z - kMenuWrapZ + (kMenuWrapZ - kMenuWrapBack);
            wrapped = true;
        }
    }
    // One move per step: a teleport followed by the step's queued move would undo the wrap.
    if (wrapped) body->SetPosition(target);
    body->MovePosition(target);
    LevelCameraPivot();
    if (wrapped && CameraManager::instance) CameraManager::instance->ForceCameraPositionUpdate();
}
