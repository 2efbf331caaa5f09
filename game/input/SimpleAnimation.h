#pragma once
// The linear tween used for timed blends (camera moves, field-of-view changes, flashes,
// counters). Each tween is a temporary object "Animation" carrying this component; its routine
// starts when the component starts (the frame after it was made, or the same frame when made
// during a Start):
//   1. wait `delay` real seconds, if any;
//   2. every frame: t <- clamp01(t + frame time / time) in game time (slow motion slows tweens),
//      or 1 when `time` is 0 or less; onFrame(t); wait for the end of the frame; again while t < 1;
//   3. unless stopped, onComplete; the object is destroyed.
// Progress is never reported as exactly 0; the last report is exactly 1. Stopping prevents the
// completion callback.

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Vector3.h"

class SimpleAnimation : public engine::Behaviour {
public:
    float time = 0;
    float delay = 0;
    bool stop = false;
    std::function<void(float)> onFrame;
    std::function<void()> onComplete;

    static SimpleAnimation* AnimateLinear(float time, std::function<void(float)> onFrame,
                                          std::function<void()> onComplete);
    static SimpleAnimation* AnimateLinear(float time, float delay, std::function<void(float)> onFrame,
                                          std::function<void()> onComplete);
    // Moves `transform` from where it is now to `to`.
    static SimpleAnimation* AnimatePosition(float time, engine::Transform* transform,
                                            const engine::Vector3& to, std::function<void()> onComplete);
    // Moves `transform` towards `toTransform`, following it as it moves.
    static SimpleAnimation* AnimatePosition(float time, engine::Transform* transform,
                                            engine::Transform* toTransform, std::function<void()> onComplete);

    void Stop() { stop = true; }

    void Start() override;

private:
    engine::Routine Animate();
};
