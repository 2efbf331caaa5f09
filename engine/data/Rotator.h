#pragma once
// Spins its object at a constant rate: `degreesPerSecond` Euler angles per game second, about
// its own axes or the world's. A small building block for scene files (turntables, signs,
// sample scenes); it does nothing else.

#include "engine/core/Behaviour.h"
#include "engine/core/math/Vector3.h"

namespace engine {

class Rotator : public Behaviour {
public:
    Vector3 degreesPerSecond{0.f, 90.f, 0.f};
    bool worldSpace = false;

    void Update() override;
};

}  // namespace engine
