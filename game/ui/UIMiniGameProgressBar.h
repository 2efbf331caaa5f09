#pragma once
// The mini-game progress bar: empty when a mini-game begins, then the share each progress send
// carries (its floatValue).

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "game/minigames/MiniGameEventContext.h"

class UIMiniGameProgressBar : public engine::Behaviour {
public:
    engine::Ref<engine::Slider> slider;

    void Awake() override;

private:
    void OnGameBegin();
    void OnGameProgress(const MiniGameEventContext& context);
};
