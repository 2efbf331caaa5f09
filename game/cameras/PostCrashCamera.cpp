/*
 * Adds up crash money during an attempt and, at the crash ending, pans a camera past the damaged
 * cars. Money goes to whichever component is `instance`, which Awake and OnEnable set.
 * OnCrashEnding turns the cars' positions into distances along the road, and the animation built
 * from the nearest and farthest drives both the anchor and the money counter. Its end is reported
 * to the hub, while OnReset stops it and clears the total.
 */
#include "game/cameras/PostCrashCamera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "game/cameras/CameraManager.h"
#include "game/core/GameEvents.h"
#include "game/input/SimpleAnimation.h"
#include "game/ui/UIHudScreen.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"

ENGINE_COMPONENT(PostCrashCamera, engine::Behaviour) {
    type.Field("camera", &PostCrashCamera::camera);
    type.Field("startPoint", &PostCrashCamera::startPoint);
    type.Field("endPoint", &PostCrashCamera::endPoint);
    type.Field("startPointCamera", &PostCrashCamera::startPointCamera);
    type.Field("endPointCamera", &PostCrashCamera::endPointCamera);
}

using engine::Vector3;

void PostCrashCamera::Awake() {
    instance = this;
    GameEvents::onReset.Add(this, &PostCrashCamera::OnReset);
    GameEvents::onCrashEnding.Add(this, &PostCrashCamera::OnCrashEnding);
}

void PostCrashCamera::OnEnable() { instance = this; }

void PostCrashCamera::OnDestroy() {
    // Another level's camera may have become the instance since, and must not be dropped here.
    if (instance == this) instance = nullptr;
}

void PostCrashCamera::AddCrashMoney(double amount) {
    if (instance) instance->damageTotalMoney += amount;
}

// For a total of 1001, s = 0.5 gives 500.5 and shows 501.
double PostCrashCamera::MoneyAt(float s) const { return std::ceil(static_cast<double>(s) * damageTotalMoney); }

void PostCrashCamera::OnReset() {
    damageTotalMoney = 0;
    if (anim) anim->Stop();
    anim = nullptr;
}

float PostCrashCamera::RoadDistance(const Vector3& p) const {
    if (!startPoint || !endPoint) return 0;
    const Vector3 a = startPoint->position();
    const Vector3 line = endPoint->position() - a;
    const float length = line.magnitude();
    if (length <= 0) return 0;
    // On a road 200 units long, a car 15 units before the start counts as 0 and one 30 units past
    // the end as 200.
    return engine::Mathf::Clamp(Vector3::Dot(p - a, line / length), 0.f, length);
}

void PostCrashCamera::OnCrashEnding() {
    if (!gameObject()->activeInHierarchy()) return;
    if (!startPoint || !endPoint || !startPointCamera || !endPointCamera) return;
    std::vector<float> distances;
    for (CarData* car : CarData::objects) {
        CarDestruction* d = car->destruction();
        if (d && d->isDamaged()) distances.push_back(RoadDistance(car->transform()->position()));
    }
    std::sort(distances.begin(), distances.end());
    // With no damaged car both distances are 0, so the camera holds at the start for the 4 base
    // seconds and the pan still completes.
    const float m = distances.empty() ? 0.f : distances.front();
    const float M = distances.empty() ? 0.f : distances.back();
    // The same distances are applied to two lines, one for the anchor and one for the point it
    // looks at, each with its own unit direction.
    const Vector3 u = (endPointCamera->position() - startPointCamera->position()).normalized();
    const Vector3 w = (endPoint->position() - startPoint->position()).normalized();
    const Vector3 camFrom = startPointCamera->position() + u * m, camTo = startPointCamera->position() + u * M;
    const Vector3 lookFrom = startPoint->position() + w * m, lookTo = startPoint->position() + w * M;

    if (CameraManager::instance) CameraManager::instance->SetActiveCamera("PostCrash", 0.5f);
    // Wrecks at 30 and 130 give 100 / 20 + 4 = 9 seconds.
    const float seconds = (M - m) / 20 + 4;
    engine::Trace::Write("pan", {{"action", "start"},
                                 {"cars", distances.size()},
                                 {"seconds", seconds},
                                 {"money", damageTotalMoney}});
    engine::Ref<PostCrashCamera> self(this);
    anim = SimpleAnimation::AnimateLinear(
        seconds,
        [self, camFrom, camTo, lookFrom, lookTo](float t) {
            if (!self || !self->camera) return;
            // Easing slows both ends: t = 0.25 gives s = 0.15625, and a total of 1000 then shows
            // 157.
            const float s = engine::Mathf::SmoothStep(0, 1, t);
            engine::Transform* anchor = self->camera->transform();
            anchor->SetPosition(Vector3::Lerp(camFrom, camTo, s));
            anchor->LookAt(Vector3::Lerp(lookFrom, lookTo, s));
            if (UIHudScreen::instance) UIHudScreen::instance->SetDamageDone(self->MoneyAt(s));
        },
        [self] {
            if (!self) return;
            engine::Trace::Write("pan", {{"action", "end"}, {"money", self->MoneyAt(1)}});
            // Cleared before the hub is told, so a listener that triggers a reset finds no
            // finished animation to stop.
            self->anim = nullptr;
            GameEvents::EnterFinalCameraPanComplete();
        });
}
