/*
 * Toggles its own object from two game events; the subscriptions last until OnDestroy, not until
 * the object is hidden, so the crash event can still reach a hidden wall.
 */
#include "game/world/BackWall.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "game/core/GameEvents.h"

ENGINE_COMPONENT(BackWall, engine::Behaviour) {}

void BackWall::Awake() {
    GameEvents::onLevelLoaded.Add(this, &BackWall::OnLevelLoaded);
    GameEvents::onInitialCrash.Add(this, &BackWall::OnInitialCrash);
}

void BackWall::OnDestroy() {
    GameEvents::onLevelLoaded.Remove(this, &BackWall::OnLevelLoaded);
    GameEvents::onInitialCrash.Remove(this, &BackWall::OnInitialCrash);
}

void BackWall::OnLevelLoaded() { gameObject()->SetActive(false); }

void BackWall::OnInitialCrash() { gameObject()->SetActive(true); }
