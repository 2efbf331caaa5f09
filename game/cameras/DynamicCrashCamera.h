#pragma once
// After the bomb blast, the "DynamicCrash" anchor cuts from wreck to wreck: a new crash of a car
// not yet shown, at least `timeBetweenSwitches` game seconds after the last cut and (after the
// first) more than 5 units from the last cut's car, moves the anchor behind that car on the
// road's centre line at the anchor's own height, turning to look at it. The crash ending (or a
// reset) stops it. The dynamic cameras of levels that are not shown stay subscribed to the hub
// and ignore the blast and the crashes.
//
// Trace: "dynamic_camera" {"car": name} for every cut.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Camera.h"

class CarData;
struct CarDestructionCrashEvent;

class DynamicCrashCamera : public engine::Behaviour {
public:
    static constexpr float kMinCutDistance = 5;

    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::Transform> roadCenterStart;
    engine::Ref<engine::Transform> roadCenterEnd;
    float distance = 10;
    float minTimeAfterBombExplodes = 1.5f;
    float timeBetweenSwitches = 4;
    float transitionTime = 0.25f;
    bool isActive = false;
    bool isFirstSwitch = true;
    bool bombWasExploded = false;
    float lastSwitch = 0;
    engine::Vector3 lookDirection;
    float height = 0;
    engine::Vector3 lastCrashPosition;
    std::vector<engine::Ref<CarData>> viewedCars;

    // The point of the segment a..b closest to p.
    static engine::Vector3 ClosestOnSegment(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& p);
    // Where the anchor goes to show a car at `carPosition`.
    engine::Vector3 TargetFor(const engine::Vector3& carPosition) const;

    void Awake() override;

private:
    void OnReset();
    void OnBombExploded();
    void OnCrashEnding();
    void OnCarCrash(const CarDestructionCrashEvent& evt);
    unsigned attempt_ = 0;
};
