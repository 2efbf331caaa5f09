/*
 * Names haptics and plays them by writing trace lines, either at once, rate-limited on game time,
 * or as a burst queued on the Scheduler.
 */
#include "game/core/HapticUtil.h"

#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "game/core/Scheduler.h"

const char* HapticUtil::TypeName(HapticTypes type) {
    switch (type) {
        case HapticTypes::Selection:
            return "Selection";
        case HapticTypes::Success:
            return "Success";
        case HapticTypes::Warning:
            return "Warning";
        case HapticTypes::Failure:
            return "Failure";
        case HapticTypes::LightImpact:
            return "LightImpact";
        case HapticTypes::MediumImpact:
            return "MediumImpact";
        case HapticTypes::HeavyImpact:
            return "HeavyImpact";
        case HapticTypes::None:
            return "None";
    }
    return "?";
}

void HapticUtil::Haptic(HapticTypes type) {
    engine::Trace::Write("haptic", {{"kind", TypeName(type)}});
}

void HapticUtil::LimitedHaptic(float frequency, HapticTypes type) {
    const float now = engine::Time::time();
    // A dropped call leaves the mark alone: with 0.5 and a last play at 10.0, a call at 10.3 is
    // dropped and one at 10.5 plays.
    if (now - lastLimitedHaptic < frequency) return;
    Haptic(type);
    lastLimitedHaptic = now;
}

void HapticUtil::SuccessHaptic(HapticTypes type) {
    // The delays run from 0 to 1.25 s; `type` is captured by value because the calls outlive this
    // function.
    for (int i = 0; i < 6; ++i)
        Scheduler::Schedule([type] { Haptic(type); }, 0.25f * static_cast<float>(i), "");
}
