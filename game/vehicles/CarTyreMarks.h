#pragma once
// Skid marks and tyre smoke under sliding wheels. Each marked wheel (front pair, rear pair, left
// before right) gets a trail, pointing down under the wheel, and optionally a smoke effect; the
// trail draws while the wheel slides sideways at a slip of 0.05 or more (either way), placed on
// each such frame just above the wheel's ground contact, and the smoke puffs one particle on each
// such frame.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/vehicles/CarData.h"

class CarTyreMarks : public engine::Behaviour {
public:
    struct SkidMark {
        engine::Ref<engine::TrailRenderer> mark;
        engine::Ref<engine::WheelCollider> wheel;
        engine::Ref<engine::ParticleSystem> smoke;
    };

    engine::Ref<engine::GameObject> skidTrailTemplate;
    engine::Ref<engine::GameObject> skidSmokeTemplate;
    bool frontWheels = true;
    bool rearWheels = true;
    bool useSmoke = true;
    engine::Ref<CarData> carData;
    engine::Ref<engine::WheelCollider> frontLeft;
    engine::Ref<engine::WheelCollider> frontRight;
    engine::Ref<engine::WheelCollider> backLeft;
    engine::Ref<engine::WheelCollider> backRight;
    std::vector<SkidMark> skidMarks;

    // The sideways slip at which a wheel leaves a mark.
    static constexpr float kFullSlip = 0.05f;
    // 0..1 share of a full slide for a contact's sideways slip.
    static float SlideOf(float sidewaysSlip);

    void Start() override;
    void Update() override;

private:
    void AddMark(engine::WheelCollider* wheel);
};
