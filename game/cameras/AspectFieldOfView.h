#pragma once
// Keeps the view of a perspective camera wide enough on screens narrower than the one its
// shots were framed for. The cameras of a scene are placed for a landscape screen; a camera's
// field of view is vertical, so on a portrait phone the same shot keeps its height and loses
// most of its width, and a crash framed for landscape fills a portrait screen edge to edge.
// On a screen narrower than `referenceAspect` (width / height) the vertical field of view
// grows so that the view keeps part of its width:
//   tan(fov / 2) = tan(designed / 2) × (referenceAspect / aspect) ^ match
// `match` 0 keeps the designed vertical view (the camera's own behaviour), 1 keeps the whole
// designed width (stretched at the top and bottom of a phone held upright); 0.5 turns the
// landscape view on its side (upright, the width shows what the height showed). The default
// 0.65 keeps a crash at a junction and the cars on both sides of it in a portrait shot while
// the car in the slingshot stays big enough to aim. Screens as wide as the reference or wider
// keep the designed field of view.
//
// The designed field of view is the camera's when this component wakes; it is applied after
// every frame's updates, so the view follows a resized window before it is drawn.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"

class AspectFieldOfView : public engine::Behaviour {
public:
    engine::Ref<engine::Camera> targetCamera;  // default: the camera on the same object
    float referenceAspect = 16.f / 9.f;
    float match = 0.65f;

    // The vertical field of view (degrees) for a screen of `aspect`.
    static float Fit(float designedFov, float aspect, float referenceAspect, float match);

    float designedFieldOfView() const { return designed_; }

    void Awake() override;
    void LateUpdate() override;

private:
    void Apply();
    float designed_ = 0;
};
