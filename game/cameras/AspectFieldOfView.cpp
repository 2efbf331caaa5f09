/*
 * Remembers the camera's field of view on waking and computes each widened angle from that stored
 * value, never from the last result, so repeated calls don't compound.
 */
#include "game/cameras/AspectFieldOfView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(AspectFieldOfView, engine::Behaviour) {
    ENGINE_FIELD(targetCamera);
    ENGINE_FIELD(referenceAspect);
    ENGINE_FIELD(match);
}

float AspectFieldOfView::Fit(float designedFov, float aspect, float referenceAspect, float match) {
    // The negated comparisons also catch NaN, so no bad aspect reaches the division.
    if (!(aspect > 0) || !(referenceAspect > 0) || aspect >= referenceAspect) return designedFov;
    const float m = std::clamp(match, 0.f, 1.f);
    // For 60 degrees, aspect 9/16, reference 16/9 and match 0.5: 0.577 × 1.778 = 1.026, which
    // gives about 91.5 degrees.
    const float halfTan =
        std::tan(designedFov * 0.5f * engine::Mathf::Deg2Rad) * std::pow(referenceAspect / aspect, m);
    // Below a straight angle whatever the numbers: a projection needs a finite half-height.
    return std::min(2.f * std::atan(halfTan) * engine::Mathf::Rad2Deg, 170.f);
}

void AspectFieldOfView::Awake() {
    if (!targetCamera) targetCamera = GetComponent<engine::Camera>();
    if (targetCamera) designed_ = targetCamera->fieldOfView;
    Apply();
}

void AspectFieldOfView::LateUpdate() {
    Apply();
}

void AspectFieldOfView::Apply() {
    if (!targetCamera || targetCamera->orthographic) return;
    targetCamera->fieldOfView = Fit(designed_, targetCamera->aspect(), referenceAspect, match);
}
