/*
 * Publishes itself as the class-wide instance in Awake, then in Start builds and discards a copy
 * of each listed template before raising the reset that sets the scene going.
 */
#include "game/core/GameManager.h"

#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/data/FieldCodec.h"
#include "game/core/GameEvents.h"

ENGINE_COMPONENT(GameManager, engine::Behaviour) {
    type.Field("precacheObjects", &GameManager::precacheObjects);
    type.Field("useSlingshot", &GameManager::useSlingshot);
    type.Field("useleftRightControls", &GameManager::useleftRightControls);
    type.Field("playerName", &GameManager::playerName);
    type.Field("moneyPerCar", &GameManager::moneyPerCar);
}

void GameManager::Awake() {
    instance = this;
}

void GameManager::Start() {
    engine::Application::SetTargetFrameRate(60);
    for (auto& original : precacheObjects) {
        if (!original) continue;
        engine::Object::Destroy(engine::Object::Instantiate(original.get()));
    }
    GameEvents::EnterReset(false);
}

void GameManager::OnDestroy() {
    // Another manager may have taken the pointer in its own Awake; an old one's teardown must not
    // clear it.
    if (instance == this) instance = nullptr;
}
