#pragma once
// The final pan of a crash-arena attempt: at the crash ending the "PostCrash" anchor travels
// along a line parallel to the road from the nearest wreck to the farthest one (20 units per
// second plus 4 seconds, eased at both ends) while the money counter climbs in step to the
// attempt's crash money (`damageTotalMoney`, which every paying traffic car adds to). The end
// of the pan is the end of the attempt (the hub's final-pan-complete). A reset stops a pan
// without reporting it. While it pans, the HUD's counter shows MoneyAt(s) (UIHudScreen::SetDamageDone).
//
// Every level's world holds its own post-crash camera, and the hidden levels' ones stay
// subscribed to the hub: only the camera of the shown level (the one switched on last, which is
// `instance` and collects the crash money) pans.
//
// Trace: "pan" {"action": "start", "cars": n, "seconds": length, "money": total} and
// {"action": "end", "money": total}.

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

class SimpleAnimation;

class PostCrashCamera : public engine::Behaviour {
public:
    static inline PostCrashCamera* instance = nullptr;

    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::Transform> startPoint;
    engine::Ref<engine::Transform> endPoint;
    engine::Ref<engine::Transform> startPointCamera;
    engine::Ref<engine::Transform> endPointCamera;
    double damageTotalMoney = 0;
    engine::Ref<SimpleAnimation> anim;

    double totalMoneyEarned() const { return damageTotalMoney; }
    // The money shown at pan progress s (0..1): the total scaled, rounded up.
    double MoneyAt(float s) const;
    // The attempt's crash money so far; 0 without a post-crash camera.
    static double AttemptMoney() { return instance ? instance->damageTotalMoney : 0; }
    static void AddCrashMoney(double amount);
    // Distance along the road line of a point, clamped to the line.
    float RoadDistance(const engine::Vector3& p) const;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void OnReset();
    void OnCrashEnding();
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
