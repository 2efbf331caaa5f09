/*
 * A moving indicator reports the section it is in through SetSection, and each press in OnClick
 * collects the multiplier of that section. After the required number of presses the bar stops its
 * animator and hands the average to onComplete. Enabling the bar clears the collected presses and
 * makes it ready for another round.
 */
#include "game/ui/UIPowerBarCircle.h"

#include <numeric>

#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "game/core/HapticUtil.h"

ENGINE_STRUCT(UIPowerBarCircle::MultiplierAmount) {
    s.Field("section", &UIPowerBarCircle::MultiplierAmount::section);
    s.Field("multiplier", &UIPowerBarCircle::MultiplierAmount::multiplier);
}

ENGINE_COMPONENT(UIPowerBarCircle, engine::Behaviour) {
    ENGINE_FIELD(numberOfClicksNeeded);
    ENGINE_FIELD(moveSpeed);
    ENGINE_FIELD(multipliers);
    ENGINE_FIELD(animator);
    type.Method("OnClick", &UIPowerBarCircle::OnClick);
}

ENGINE_COMPONENT(UIPowerBarIndicator, engine::Behaviour) {
    ENGINE_FIELD(powerBar);
    type.Method("SetSection", &UIPowerBarIndicator::SetSection);
}

void UIPowerBarCircle::DefaultComplete(float value) {
    engine::Debug::Log("Click Power Bar = " + std::to_string(value));
}

void UIPowerBarCircle::Awake() {
    instance = this;
}

void UIPowerBarCircle::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UIPowerBarCircle::Start() {
    clickNumber = numberOfClicksNeeded;
    if (animator) animator->speed = moveSpeed;
}

void UIPowerBarCircle::OnEnable() {
    clickNumber = numberOfClicksNeeded;
    clickedMultipliers.clear();
    // Without this a bar enabled again would ignore every press, as OnClick returns while it is
    // set.
    completed = false;
}

void UIPowerBarCircle::OnClick() {
    if (completed) return;
    for (const MultiplierAmount& m : multipliers)
        if (m.section == currentSection) clickedMultipliers.push_back(m.multiplier);
    HapticUtil::Haptic(HapticTypes::MediumImpact);
    --clickNumber;
    if (engine::Trace::enabled())
        engine::Trace::Write("power_bar",
                             {{"section", static_cast<int>(currentSection)}, {"presses_left", clickNumber}});
    // A needed count of 1 or less completes on the first press.
    if (clickNumber > 0) return;
    // Set before the callback runs, so a press made from inside it cannot complete the bar a
    // second time.
    completed = true;
    if (animator) animator->speed = 0;
    // No press on a listed section leaves nothing to average: the neutral multiplier.
    const float average = clickedMultipliers.empty()
                              ? 1.f
                              : std::accumulate(clickedMultipliers.begin(), clickedMultipliers.end(), 0.f) /
                                    static_cast<float>(clickedMultipliers.size());
    if (engine::Trace::enabled()) engine::Trace::Write("power_bar", {{"complete", average}});
    if (onComplete) onComplete(average);
}

std::string UIPowerBarCircle::GetPowerText() const {
    switch (currentSection) {
        case Sections::RED:
            return "OK!";
        case Sections::ORANGE:
            return "GOOD!";
        case Sections::YELLOW:
            return "GREAT!";
        case Sections::GREEN:
            return "PERFECT!";
    }
    // Reached when the section holds a number outside the four cases, which SetSection's cast from
    // int allows.
    return "";
}

void UIPowerBarIndicator::SetSection(int section) {
    // An assigned bar wins over the shared instance; with neither, the report is dropped.
    UIPowerBarCircle* bar = powerBar ? powerBar.get() : UIPowerBarCircle::instance;
    if (bar) bar->currentSection = static_cast<UIPowerBarCircle::Sections>(section);
}
