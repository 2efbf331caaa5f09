#pragma once
// The mini-game stage dots: when a mini-game begins, `numStages` fresh dots copied from the
// hidden template (beside it, under its parent); each progress send marks the next dot as a
// success or a failure (its boolValue). Sends beyond the last dot have no dot to mark and
// change nothing.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "game/minigames/MiniGameEventContext.h"
#include "game/ui/UIMiniGameProgressionDot.h"

class UIMiniGameProgressDots : public engine::Behaviour {
public:
    int numStages = 3;
    engine::Ref<UIMiniGameProgressionDot> dotTemplate;
    std::vector<engine::Ref<UIMiniGameProgressionDot>> dots;
    int currentDot = 0;

    void Awake() override;

private:
    void OnGameBegin();
    void OnGameProgress(const MiniGameEventContext& context);
};
