#pragma once
// Haptic feedback. This desktop build has no vibration motor: every haptic played is written to
// the trace as a "haptic" line {"kind": name}.

#include "engine/core/ClassState.h"

// The haptics package's kinds of feedback.
enum class HapticTypes : int {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    None = 7,
};

class HapticUtil {
public:
    // Game time of the last limited haptic.
    static inline float lastLimitedHaptic = 0;

    static const char* TypeName(HapticTypes type);
    static void Haptic(HapticTypes type);
    // Plays only when `frequency` seconds of game time have passed since the last limited one.
    static void LimitedHaptic(float frequency, HapticTypes type);
    // Six times, 0.25 real seconds apart, starting at the next scheduler update.
    static void SuccessHaptic(HapticTypes type);

private:
    static inline engine::ClassState resetStatics{[] { lastLimitedHaptic = 0; }};
};
