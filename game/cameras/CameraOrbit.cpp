/*
 * Turns pointer drags into angular velocities that build up yaw and pitch, then places the camera
 * behind the target along that rotation. It runs after the frame's updates, so it uses the
 * target's pose from the same frame. Without a target nothing changes.
 */
#include "game/cameras/CameraOrbit.h"

#include "engine/core/Time.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

ENGINE_COMPONENT(CameraOrbit, engine::Behaviour) {
    type.Field("target", &CameraOrbit::target);
    type.Field("distance", &CameraOrbit::distance);
    type.Field("xSpeed", &CameraOrbit::xSpeed);
    type.Field("ySpeed", &CameraOrbit::ySpeed);
    type.Field("yMinLimit", &CameraOrbit::yMinLimit);
    type.Field("yMaxLimit", &CameraOrbit::yMaxLimit);
    type.Field("distanceMin", &CameraOrbit::distanceMin);
    type.Field("distanceMax", &CameraOrbit::distanceMax);
    type.Field("smoothTime", &CameraOrbit::smoothTime);
}

float CameraOrbit::ClampAngle(float angle, float min, float max) {
    // Takes off one full turn before clamping: 370 becomes 10, which limits of -20 and 80 leave
    // alone.
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return engine::Mathf::Clamp(angle, min, max);
}

void CameraOrbit::Start() {
    const engine::Vector3 angles = transform()->eulerAngles();
    rotationYAxis = angles.y;
    rotationXAxis = angles.x;
    // Keeps physics from turning the body against the orbit.
    if (auto* body = GetComponent<engine::Rigidbody>()) body->SetFreezeRotation(true);
}

void CameraOrbit::LateUpdate() {
    if (!target) return;
    const float dt = engine::Time::deltaTime();
    if (engine::Input::GetMouseButton(0)) {
        const engine::Vector2 move = engine::Input::pointerDelta();
        // Yaw speed grows with distance: a move of 1 at distance 5 adds 120 × 5 × 0.02 = 12
        // degrees per frame.
        velocityX += xSpeed * move.x * distance * 0.02f;
        velocityY += ySpeed * move.y * 0.02f;
    }
    rotationYAxis += velocityX;
    rotationXAxis -= velocityY;
    rotationXAxis = ClampAngle(rotationXAxis, yMinLimit, yMaxLimit);
    const engine::Quaternion rotation = engine::Quaternion::Euler(rotationXAxis, rotationYAxis, 0);

    // One scroll unit is 5 units of distance: from 5, scrolling by 1 gives 0, held at 0.5.
    distance = engine::Mathf::Clamp(distance - engine::Input::mouseScrollDelta().y * 5, distanceMin, distanceMax);
    engine::RaycastHit hit;
    const engine::Vector3 camera = target->position() + rotation * engine::Vector3(0, 0, -distance);
    if (engine::Physics::Linecast(target->position(), camera, hit)) distance -= hit.distance;

    transform()->SetPositionAndRotation(target->position() + rotation * engine::Vector3(0, 0, -distance), rotation);
    // Momentum fades by a share per frame: with dt 0.02 and smoothTime 2, 12 drops to 11.52.
    velocityX = engine::Mathf::Lerp(velocityX, 0, dt * smoothTime);
    velocityY = engine::Mathf::Lerp(velocityY, 0, dt * smoothTime);
}
