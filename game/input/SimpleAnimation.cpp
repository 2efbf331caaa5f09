/*
 * Runs a timed blend as a coroutine on a temporary object and hands its progress to callbacks. The
 * position variants only wrap a callback that moves a transform and pass it to AnimateLinear,
 * which makes the object. Start then launches Animate, which reports progress, completes and
 * destroys the object.
 */
#include "game/input/SimpleAnimation.h"

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(SimpleAnimation, engine::Behaviour) {
    type.Field("time", &SimpleAnimation::time);
    type.Field("delay", &SimpleAnimation::delay);
    type.Field("stop", &SimpleAnimation::stop);
}

SimpleAnimation* SimpleAnimation::AnimateLinear(float time, std::function<void(float)> onFrame,
                                                std::function<void()> onComplete) {
    return AnimateLinear(time, 0.f, std::move(onFrame), std::move(onComplete));
}

SimpleAnimation* SimpleAnimation::AnimateLinear(float time, float delay, std::function<void(float)> onFrame,
                                                std::function<void()> onComplete) {
    // The fields can be filled in after the component is added because the routine begins only in
    // Start. The object destroys itself at the end, so callers must not use the returned pointer
    // after that.
    auto* anim = engine::GameObject::Create("Animation")->AddComponent<SimpleAnimation>();
    anim->time = time;
    anim->delay = delay;
    anim->onFrame = std::move(onFrame);
    anim->onComplete = std::move(onComplete);
    return anim;
}

SimpleAnimation* SimpleAnimation::AnimatePosition(float time, engine::Transform* transform,
                                                  const engine::Vector3& to,
                                                  std::function<void()> onComplete) {
    // The callback outlives this call, so it keeps a Ref it can test each frame instead of the raw
    // pointer.
    engine::Ref<engine::Transform> target(transform);
    const engine::Vector3 start = transform ? transform->position() : engine::Vector3::zero();
    return AnimateLinear(
        time,
        [target, start, to](float t) {
            if (target) target->SetPosition(engine::Vector3::Lerp(start, to, t));
        },
        std::move(onComplete));
}

SimpleAnimation* SimpleAnimation::AnimatePosition(float time, engine::Transform* transform,
                                                  engine::Transform* toTransform,
                                                  std::function<void()> onComplete) {
    engine::Ref<engine::Transform> target(transform);
    engine::Ref<engine::Transform> follow(toTransform);
    const engine::Vector3 start = transform ? transform->position() : engine::Vector3::zero();
    // Where the followed transform was last seen, should it be destroyed on the way.
    auto last = std::make_shared<engine::Vector3>(toTransform ? toTransform->position() : start);
    return AnimateLinear(
        time,
        [target, follow, start, last](float t) {
            if (follow) *last = follow->position();
            if (target) target->SetPosition(engine::Vector3::Lerp(start, *last, t));
        },
        std::move(onComplete));
}

void SimpleAnimation::Start() {
    StartCoroutine(Animate());
}

engine::Routine SimpleAnimation::Animate() {
    // Stop is not looked at during this wait, so a tween stopped early keeps its object until the
    // delay has passed.
    if (delay > 0) co_await engine::WaitForSecondsRealtime(delay);
    float t = 0;
    while (!stop) {
        // With time 0.5 and frames of 0.2 seconds, t goes 0.4, 0.8, then 1, clamped from 1.2.
        t = time > 0 ? engine::Mathf::Clamp01(t + engine::Time::deltaTime() / time) : 1.f;
        if (onFrame) onFrame(t);
        co_await engine::WaitForEndOfFrame();
        if (t >= 1) break;
    }
    // Tested again because onFrame may have called Stop on the last step.
    if (!stop && onComplete) onComplete();
    engine::Object::Destroy(gameObject());
}
