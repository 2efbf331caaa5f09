#pragma once
// Mounts a model's wheel mesh on a wheel collider. A wheel collider drives along its object's
// own axes, so it needs an upright, unscaled object; the kit's wheel nodes are turned (the left
// ones face out) and scaled over one unit wheel mesh. The template therefore gives each wheel an
// object of its own (the wheel part, holding the WheelCollider) whose first child is a pivot
// that CarController moves to the wheel's simulated pose; when this component wakes up it puts
// the model's wheel node under that pivot, keeping where it is, so the visible wheel follows the
// suspension, steering and spin, and leaves with the wheel when it breaks off.

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class WheelMount : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> wheelNode;

    void Awake() override;
};
