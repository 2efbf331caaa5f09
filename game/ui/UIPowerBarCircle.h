#pragma once
// A tap meter: a needle sweeps a coloured circle (its animation reports the section under the
// needle through UIPowerBarIndicator::SetSection); each press notes the multipliers listed for
// that section, and after `numberOfClicksNeeded` presses the needle stops and `onComplete`
// gets the average of the noted multipliers (1 when no press landed on a listed section).
// Enabling the meter starts it over. Trace: "power_bar" {"section", "presses_left"} per press,
// {"complete": average}.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodec.h"

namespace engine {
class Animator;
}

class UIPowerBarCircle : public engine::Behaviour {
public:
    enum class Sections : int { RED = 0, ORANGE = 1, YELLOW = 2, GREEN = 3 };
    struct MultiplierAmount {
        Sections section = Sections::RED;
        float multiplier = 1;
    };

    std::function<void(float)> onComplete = DefaultComplete;
    Sections currentSection = Sections::RED;
    static inline UIPowerBarCircle* instance = nullptr;
    int numberOfClicksNeeded = 1;
    float moveSpeed = 1;
    std::vector<float> clickedMultipliers;
    std::vector<MultiplierAmount> multipliers;
    engine::Ref<engine::Animator> animator;
    int clickNumber = 0;
    bool completed = false;

    void Awake() override;
    void OnDestroy() override;
    void Start() override;
    void OnEnable() override;
    // A press of the meter (bound to its button in data).
    void OnClick();
    std::string GetPowerText() const;

    static void DefaultComplete(float value);

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};

ENGINE_STRUCT_DECLARE(UIPowerBarCircle::MultiplierAmount);

// On the needle: its animation's events name the section under it.
class UIPowerBarIndicator : public engine::Behaviour {
public:
    engine::Ref<UIPowerBarCircle> powerBar;  // null: the meter's instance
    void SetSection(int section);
};
