#pragma once
// Floating texts in the world ("+$120" over a car): a copy of the designer's template, placed at
// a world position, with its first text label (a UI Text, usually on a world-space canvas) set.
// The template's own behaviour (rising, fading, removal) is designer data. Every floating text
// made is written to the trace as a "floating_text" line {"text": text}.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector3.h"

class FXManager : public engine::Behaviour {
public:
    static inline FXManager* instance = nullptr;
    engine::Ref<engine::GameObject> floatingTextTemplate;

    // The new copy, or null when there is no manager or no template.
    static engine::GameObject* MakeFloatingText(const engine::Vector3& position, const std::string& text);

    void Awake() override;
    void OnDestroy() override;

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
