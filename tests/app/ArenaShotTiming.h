#pragma once
// When to start a scripted attempt on the crash arena's first level so that the launched car
// meets traffic: the arena test and the arena benchmark both wait for this.

#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/AICar.h"
#include "game/vehicles/CarData.h"

namespace arena_timing {

// A traffic car in a near-side lane (z < 0, driving towards +X) that reaches the middle of the
// avenue as the player's car gets there: about 2.3 s after the tap to start (the pull and
// release take 0.7 s, the flight of some 64 units at 40 units per second 1.6 s).
inline bool CarNearingTheJunction() {
    for (CarData* car : CarData::objects) {
        if (!car->GetComponent<AICar>() || !car->carBody) continue;
        const engine::Vector3 p = car->transform()->position();
        const float vx = car->carBody->velocity().x;
        if (p.z < -0.5f && p.z > -7.5f && p.x < 0 && vx > 1 && -p.x / vx > 2.15f && -p.x / vx < 2.45f) return true;
    }
    return false;
}

}  // namespace arena_timing
