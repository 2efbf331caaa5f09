/*
 * Exposes a level's designer fields to the scene data, derives its income multiplier from its
 * number and keeps its unlocked flag in the settings.
 */
#include "game/core/Level.h"
#include "engine/render/RenderAssets.h"

#include <cmath>

#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "engine/storage/Settings.h"
#include "game/core/LevelManager.h"
#include "game/vehicles/CarData.h"

ENGINE_COMPONENT(Level, engine::Behaviour) {
    type.Field("number", &Level::number);
    type.Field("mapName", &Level::mapName);
    type.Field("icon", &Level::icon);
    type.Field("isUnlocked", &Level::isUnlocked);
    type.Field("damageToCause", &Level::damageToCause);
    type.Field("unlockCars", &Level::unlockCars);
    type.Field("world", &Level::world);
    type.Field("timeOfDay", &Level::timeOfDay);
    type.Field("carSpawnPoint", &Level::carSpawnPoint);
}

float Level::incomeMultiplier() const {
    // For number 2, 1.35 squared is 1.8225, scaled to 182.25, rounded to 182 and returned as 1.82.
    const float grown = static_cast<float>(std::pow(static_cast<double>(1.35f), static_cast<double>(number)));
    return engine::Mathf::Round(grown * 100.f) / 100.f;
}

bool Level::isActive() const {
    return number == LevelManager::currentLevelIndex();
}

void Level::Load() {
    // A key that was never written reads as 0 and leaves the level locked. `number` must be set by
    // now, since the key contains it.
    if (!isUnlocked) isUnlocked = engine::Settings::GetInt(unlockedKey(), 0) == 1;
}

void Level::Save() {
    engine::Settings::SetInt(unlockedKey(), isUnlocked ? 1 : 0);
}
