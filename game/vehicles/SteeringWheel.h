#pragma once
// An on-screen steering wheel: pointer drags on the wheel's UI element turn the wheel graphic
// and set the class-wide steering value `axis` (returnValue / maxAngle x rotation, so ±180 at a
// full turn with the defaults). Releasing the wheel hands it to SteeringWheelRotateBack, which
// springs it back to centre.
//
// The wheel's position is read as a screen position: the wheel lives on a screen-space canvas.
// The handlers of the UI element's pointer-down, drag and end-drag events call OnPointerDown,
// RotateWheel and OnDragEnd.

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"

class SteeringWheelRotateBack;

class SteeringWheel : public engine::Behaviour,
                      public engine::IPointerDownHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler {
public:
    engine::Ref<engine::GameObject> steeringWheel;
    engine::Ref<SteeringWheelRotateBack> backToZeroDegreeRotation;
    float zRot = 0;
    float maxAngle = 360;
    float returnValue = 180;
    bool spinBackToCenter = true;
    int spinBackToCenterPositionSpeed = 500;
    // Radians.
    float angle = 0;
    // Degrees, within ±maxAngle.
    float rotation = 0;

    static inline float axis = 0;

    void OnPointerDown(engine::PointerEventData& event) override;
    void RotateWheel(engine::PointerEventData& event);
    void OnDragEnd();

    void OnDrag(engine::PointerEventData& event) override { RotateWheel(event); }
    void OnEndDrag(engine::PointerEventData&) override { OnDragEnd(); }

    // The wheel graphic's rotation of `degrees` about the screen's forward axis.
    void SetWheelAngle(float degrees);
    float WheelAngle() const;

private:
    float PointerAngle(const engine::PointerEventData& event) const;
    static inline engine::ClassState resetStatics{[] { axis = 0; }};
};
