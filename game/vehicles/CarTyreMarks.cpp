/*
 * Turns sideways wheel slip into trails and smoke. Start resolves the four wheels from the CarData
 * on the same object and lets AddMark build the effects for the chosen pairs; Update then reads
 * each wheel's ground contact and switches its effects through SlideOf. The skidMarks list links
 * the two halves, and its order is the order of the AddMark calls.
 */
#include "game/vehicles/CarTyreMarks.h"

#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "game/vehicles/CarController.h"

ENGINE_COMPONENT(CarTyreMarks, engine::Behaviour) {
    type.Field("skidTrailTemplate", &CarTyreMarks::skidTrailTemplate);
    type.Field("skidSmokeTemplate", &CarTyreMarks::skidSmokeTemplate);
    type.Field("frontWheels", &CarTyreMarks::frontWheels);
    type.Field("rearWheels", &CarTyreMarks::rearWheels);
    type.Field("useSmoke", &CarTyreMarks::useSmoke);
}

using engine::Quaternion;
using engine::Vector3;

float CarTyreMarks::SlideOf(float sidewaysSlip) {
    // The slip's sign only says which way the car slides; both ways leave marks.
    return engine::Mathf::InverseLerp(0.f, kFullSlip, std::fabs(sidewaysSlip));
}

void CarTyreMarks::Start() {
    carData = GetComponent<CarData>();
    // Without car data the list stays empty and Update has nothing to do.
    if (!carData) return;
    frontLeft = CarController::WheelOf(carData->wheelFrontLeft);
    frontRight = CarController::WheelOf(carData->wheelFrontRight);
    backLeft = CarController::WheelOf(carData->wheelBackLeft);
    backRight = CarController::WheelOf(carData->wheelBackRight);
    if (frontWheels) {
        AddMark(frontLeft);
        AddMark(frontRight);
    }
    if (rearWheels) {
        AddMark(backLeft);
        AddMark(backRight);
    }
}

void CarTyreMarks::AddMark(engine::WheelCollider* wheel) {
    // A car may lack a wheel; it simply gets no entry.
    if (!wheel) return;
    SkidMark m;
    m.wheel = wheel;
    engine::Transform* at = wheel->transform();
    if (skidTrailTemplate) {
        engine::GameObject* trail = engine::Object::Instantiate(skidTrailTemplate.get(), at);
        trail->transform()->SetLocalPosition(Vector3::zero());
        trail->transform()->SetRotation(Quaternion::LookRotation(Vector3::down()));
        m.mark = trail->GetComponentInChildren<engine::TrailRenderer>(true);
        // Held off until Update sees a slide, or the trail would draw from the moment it is
        // created.
        if (m.mark) m.mark->emitting = false;
    }
    if (useSmoke && skidSmokeTemplate) {
        engine::GameObject* smoke = engine::Object::Instantiate(skidSmokeTemplate.get(), at);
        smoke->transform()->SetLocalPosition(Vector3::zero());
        smoke->transform()->SetRotation(Quaternion::LookRotation(Vector3::up()));
        m.smoke = smoke->GetComponentInChildren<engine::ParticleSystem>(true);
    }
    // Stored even if a template was missing or held no matching component, which is why Update
    // tests mark and smoke separately.
    skidMarks.push_back(m);
}

void CarTyreMarks::Update() {
    for (SkidMark& m : skidMarks) {
        if (!m.wheel) continue;
        engine::WheelHit hit;
        m.wheel->GetGroundHit(hit);
        const float s = SlideOf(hit.sidewaysSlip);
        // The share is clamped at 1, so this means the full slip has been reached: a slip of 0.04
        // gives 0.8 and leaves nothing.
        const bool sliding = s >= 1.f;
        if (m.mark) {
            // A trail only looks at where it is while it emits (points already laid stay where
            // they are), so a wheel that rolls straight costs no move of its mark.
            if (sliding) {
                const Vector3 w = m.wheel->transform()->position();
                // Height comes from the contact and the rest from the wheel; the extra 0.01 lifts
                // the trail off the road so the two surfaces do not coincide.
                m.mark->transform()->SetPosition(Vector3(w.x, hit.point.y + 0.01f, w.z));
            }
            m.mark->emitting = sliding;
        }
        // One particle per frame, not per second, so the density of the smoke follows the frame
        // rate.
        if (sliding && m.smoke) m.smoke->Emit(1);
    }
}
