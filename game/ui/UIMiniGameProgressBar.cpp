/*
 * Passes mini-game events straight to a slider, which holds the only state.
 */
#include "game/ui/UIMiniGameProgressBar.h"

#include "engine/data/FieldCodec.h"
#include "game/minigames/MiniGameManager.h"

ENGINE_COMPONENT(UIMiniGameProgressBar, engine::Behaviour) {
    type.Field("slider", &UIMiniGameProgressBar::slider);
}

void UIMiniGameProgressBar::Awake() {
    Subscribe(MiniGameManager::onGameBegin, &UIMiniGameProgressBar::OnGameBegin);
    Subscribe(MiniGameManager::onGameProgress, &UIMiniGameProgressBar::OnGameProgress);
}

void UIMiniGameProgressBar::OnGameBegin() {
    if (slider) slider->SetValue(0);
}

void UIMiniGameProgressBar::OnGameProgress(const MiniGameEventContext& context) {
    // The value is absolute, not a step: sends of 0.3 and then 0.5 leave the slider at 0.5, not
    // 0.8.
    if (slider) slider->SetValue(context.floatValue);
}
