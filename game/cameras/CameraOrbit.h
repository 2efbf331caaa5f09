#pragma once
// A free orbit view around a target: drag to turn (with momentum that dies away), wheel to
// zoom; the camera moves in so that nothing stands between it and the target.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

class CameraOrbit : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;
    float distance = 5;
    float xSpeed = 120;
    float ySpeed = 120;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    float distanceMin = 0.5f;
    float distanceMax = 15;
    float smoothTime = 2;
    float rotationYAxis = 0;
    float rotationXAxis = 0;
    float velocityX = 0;
    float velocityY = 0;

    static float ClampAngle(float angle, float min, float max);

    void Start() override;
    void LateUpdate() override;
};
