/*
 * Each mini-game start throws away the old dots and builds a new row, and currentDot then walks
 * along it, one dot per progress event. The index and the list are reset together, so results from
 * an earlier game cannot shift the next one.
 */
#include "game/ui/UIMiniGameProgressDots.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "game/minigames/MiniGameManager.h"

ENGINE_COMPONENT(UIMiniGameProgressDots, engine::Behaviour) {
    type.Field("numStages", &UIMiniGameProgressDots::numStages);
    type.Field("dotTemplate", &UIMiniGameProgressDots::dotTemplate);
    type.Field("dots", &UIMiniGameProgressDots::dots);
    type.Field("currentDot", &UIMiniGameProgressDots::currentDot);
}

void UIMiniGameProgressDots::Awake() {
    if (dotTemplate) dotTemplate->gameObject()->SetActive(false);
    Subscribe(MiniGameManager::onGameBegin, &UIMiniGameProgressDots::OnGameBegin);
    Subscribe(MiniGameManager::onGameProgress, &UIMiniGameProgressDots::OnGameProgress);
}

void UIMiniGameProgressDots::OnGameBegin() {
    for (auto& dot : dots)
        if (dot) engine::Object::Destroy(dot->gameObject());
    dots.clear();
    currentDot = 0;
    // With no template the list stays empty, and later progress events return at their range
    // check.
    if (!dotTemplate) return;
    engine::Transform* parent = dotTemplate->transform()->parent();
    for (int i = 0; i < numStages; ++i) {
        UIMiniGameProgressionDot* dot = engine::Object::Instantiate(dotTemplate.get(), parent);
        dot->gameObject()->SetActive(true);
        dots.emplace_back(dot);
    }
}

void UIMiniGameProgressDots::OnGameProgress(const MiniGameEventContext& context) {
    // With 3 stages, sends mark dots 0, 1 and 2; a fourth finds currentDot at 3 and returns.
    if (currentDot < 0 || currentDot >= static_cast<int>(dots.size())) return;
    if (auto& dot = dots[static_cast<size_t>(currentDot)]) dot->Mark(context.boolValue);
    ++currentDot;
}
