#pragma once
// A small demonstration car steered by the on-screen steering wheel: it moves forward along its
// own forward axis at 10 units per second and turns about world up by the wheel's value.

#include "engine/core/Behaviour.h"

class CarExample : public engine::Behaviour {
public:
    // Accumulated heading in degrees.
    float rotate = 0;

    void Start() override;
    void FixedUpdate() override;
};
