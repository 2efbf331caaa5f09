/*
 * Sends a camera anchor to freshly crashed cars once the bomb has gone off. Awake records the
 * anchor's resting height and heading and subscribes to the hub. The blast arms the component
 * after a delay, and every crash event then has to pass the filters in OnCarCrash before a move
 * starts. Cuts share state: viewedCars, lastSwitch and lastCrashPosition decide whether the next
 * crash qualifies, while attempt_ ties a delayed activation to the attempt that scheduled it.
 */
#include "game/cameras/DynamicCrashCamera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "game/cameras/CameraManager.h"
#include "game/core/GameEvents.h"
#include "game/core/Scheduler.h"
#include "game/input/SimpleAnimation.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"

ENGINE_COMPONENT(DynamicCrashCamera, engine::Behaviour) {
    type.Field("camera", &DynamicCrashCamera::camera);
    type.Field("roadCenterStart", &DynamicCrashCamera::roadCenterStart);
    type.Field("roadCenterEnd", &DynamicCrashCamera::roadCenterEnd);
    type.Field("distance", &DynamicCrashCamera::distance);
    type.Field("minTimeAfterBombExplodes", &DynamicCrashCamera::minTimeAfterBombExplodes);
    type.Field("timeBetweenSwitches", &DynamicCrashCamera::timeBetweenSwitches);
    type.Field("transitionTime", &DynamicCrashCamera::transitionTime);
}

using engine::Quaternion;
using engine::Vector3;

// Height and heading are read once, before any cut moves the anchor. TargetFor relies on these
// resting values, so later targets don't drift with the camera's own movement.
void DynamicCrashCamera::Awake() {
    engine::Transform* anchor = camera ? camera->transform() : transform();
    lookDirection = anchor->forward();
    height = anchor->position().y;
    GameEvents::onReset.Add(this, &DynamicCrashCamera::OnReset);
    GameEvents::onBombExploded.Add(this, &DynamicCrashCamera::OnBombExploded);
    GameEvents::onCrashEnding.Add(this, &DynamicCrashCamera::OnCrashEnding);
    GameEvents::onCarCrash.Add(this, &DynamicCrashCamera::OnCarCrash);
}

// Raising attempt_ makes an activation still waiting in the scheduler fail its comparison.
// lastCrashPosition can stay as it is, because isFirstSwitch skips the distance test until the
// next cut writes it again.
void DynamicCrashCamera::OnReset() {
    ++attempt_;
    isActive = false;
    isFirstSwitch = true;
    bombWasExploded = false;
    viewedCars.clear();
}

void DynamicCrashCamera::OnBombExploded() {
    if (!gameObject()->activeInHierarchy()) return;  // a level that is not shown
    bombWasExploded = true;
    engine::Ref<DynamicCrashCamera> self(this);
    const unsigned attempt = attempt_;
    // A reset before the delay belongs to another attempt: it must not switch this one on.
    Scheduler::Schedule(
        [self, attempt] {
            // The state test covers a crash ending that arrives during the delay: OnCrashEnding
            // has already cleared isActive by then, and setting it now would allow cuts during the
            // final pan.
            if (self && self->attempt_ == attempt && GameEvents::state != GameEvents::State::CRASH_ENDING)
                self->isActive = true;
        },
        minTimeAfterBombExplodes);
}

void DynamicCrashCamera::OnCrashEnding() { isActive = false; }

Vector3 DynamicCrashCamera::ClosestOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
    const Vector3 ab = b - a;
    const float length = ab.magnitude();
    // Coinciding ends have no direction, and the division below would be by zero.
    if (length <= 0) return a;
    // With a = (0,0,0), b = (0,0,100) and p = (3,0,120), the projection is 120, is clamped to 100
    // and gives the end point b. With p = (3,0,40) it gives (0,0,40).
    const Vector3 d = ab / length;
    return a + d * engine::Mathf::Clamp(Vector3::Dot(d, p - a), 0.f, length);
}

Vector3 DynamicCrashCamera::TargetFor(const Vector3& carPosition) const {
    Vector3 flat = lookDirection;
    // Flattening before normalizing keeps the full `distance` on the ground even when the anchor
    // looks down steeply. For a heading of (0,0,1), a distance of 10 and a car at (2,0,50),
    // `behind` is (2,0,40), and a centre line along x = 0 turns that into (0,0,40).
    flat.y = 0;
    const Vector3 behind = carPosition - flat.normalized() * distance;
    Vector3 target = roadCenterStart && roadCenterEnd
                         ? ClosestOnSegment(roadCenterStart->position(), roadCenterEnd->position(), behind)
                         : behind;
    target.y = height;
    return target;
}

void DynamicCrashCamera::OnCarCrash(const CarDestructionCrashEvent& evt) {
    if (!isActive || !camera || !gameObject()->activeInHierarchy()) return;
    CarData* car = evt.carData.get();
    if (!car) return;
    const float now = engine::Time::time();
    if (now - lastSwitch < timeBetweenSwitches || !bombWasExploded) return;
    if (std::any_of(viewedCars.begin(), viewedCars.end(), [car](auto& c) { return c.get() == car; })) return;
    // The car counts as viewed before the distance test, so one refused for being too close to the
    // last cut is not considered again until a reset.
    viewedCars.emplace_back(car);
    const Vector3 carPos = car->transform()->position();
    if (!isFirstSwitch && Vector3::Distance(carPos, lastCrashPosition) < kMinCutDistance) return;
    lastCrashPosition = carPos;
    lastSwitch = now;
    engine::Transform* anchor = camera->transform();
    // The anchor takes over the main camera's pose before it becomes the active camera, so the
    // first move starts from the current view and not from the anchor's old place.
    if (isFirstSwitch) {
        isFirstSwitch = false;
        if (CameraManager::instance) {
            if (CameraManager::instance->mainCamera) {
                engine::Transform* main = CameraManager::instance->mainCamera->transform();
                anchor->SetPositionAndRotation(main->position(), main->rotation());
            }
            CameraManager::instance->SetActiveCamera("DynamicCrash", 0);
        }
    }
    engine::Trace::Write("dynamic_camera", {{"car", car->gameObject()->name()}});
    // The start pose must be read after the first-cut block, which may just have moved the anchor.
    const Vector3 startPos = anchor->position();
    const Quaternion startRot = anchor->rotation();
    const Vector3 target = TargetFor(carPos);
    engine::Ref<engine::Camera> cam = camera;
    engine::Ref<CarData> shown(car);
    SimpleAnimation::AnimateLinear(transitionTime, [cam, shown, startPos, startRot, target](float t) {
        if (!cam || !shown) return;  // a destroyed car stops the move
        engine::Transform* a = cam->transform();
        a->SetPosition(Vector3::Lerp(startPos, target, t));
        // The look direction is worked out anew at each step from the anchor's new position, so a
        // car that is still sliding stays the target. The turn ends facing it at t = 1.
        const Quaternion look = Quaternion::LookRotation(shown->transform()->position() - a->position());
        a->SetRotation(Quaternion::Slerp(startRot, look, t));
    }, nullptr);
}
