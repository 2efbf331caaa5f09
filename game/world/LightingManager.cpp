/*
 * Two game events drive this code. A reset reads the current level's time of day, traces it and
 * applies the matching configuration to the sky and the main light. A crash ending only advances
 * the stored counter, which the reset does not consult.
 */
#include "game/world/LightingManager.h"

#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/storage/Settings.h"
#include "game/core/GameEvents.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"

ENGINE_STRUCT(LightingManager::LightingConfig) {
    s.Field("skyboxMat", &LightingManager::LightingConfig::skyboxMat);
    s.Field("color", &LightingManager::LightingConfig::color);
    s.Field("intensity", &LightingManager::LightingConfig::intensity);
    s.Field("angle", &LightingManager::LightingConfig::angle);
}

ENGINE_COMPONENT(LightingManager, engine::Behaviour) {
    type.Field("lightSource", &LightingManager::lightSource);
    type.Field("daytimeConfig", &LightingManager::daytimeConfig);
    type.Field("sunsetConfig", &LightingManager::sunsetConfig);
    type.Field("nightConfig", &LightingManager::nightConfig);
}

namespace {
const char* kTimeOfDayKey = "timeOfDay";
// Gives the trace its name for a time of day; as in OnReset, a value other than dusk or night
// counts as day, so the trace and the applied lighting agree.
const char* TimeName(Level::TimeOfDay t) {
    switch (t) {
        case Level::TimeOfDay::DUSK: return "DUSK";
        case Level::TimeOfDay::NIGHT: return "NIGHT";
        default: return "DAY";
    }
}
}  // namespace

int LightingManager::timeOfDayIndex() { return engine::Settings::GetInt(kTimeOfDayKey, 0); }

// Stores the value as given, without wrapping it to the number of times of day.
void LightingManager::SetTimeOfDayIndex(int value) { engine::Settings::SetInt(kTimeOfDayKey, value); }

void LightingManager::Awake() {
    GameEvents::onReset.Add(this, &LightingManager::OnReset);
    GameEvents::onCrashEnding.Add(this, &LightingManager::OnCrashEnding);
}

void LightingManager::OnReset() {
    const Level* level = LevelManager::currentLevel();
    // With no current level the arena is lit as day.
    const Level::TimeOfDay t = level ? level->timeOfDay : Level::TimeOfDay::DAY;
    engine::Trace::Write("lighting", {{"timeOfDay", TimeName(t)}});
    switch (t) {
        case Level::TimeOfDay::DUSK: Apply(sunsetConfig); break;
        case Level::TimeOfDay::NIGHT: Apply(nightConfig); break;
        default: Apply(daytimeConfig); break;
    }
}

void LightingManager::Apply(const LightingConfig& config) {
    // A configuration without a sky material keeps the sky already set, and a missing light does
    // not stop the sky from changing.
    if (config.skyboxMat) engine::RenderSettings::SetSkybox(config.skyboxMat);
    if (!lightSource) return;
    lightSource->color = config.color;
    lightSource->intensity = config.intensity;
    lightSource->transform()->SetEulerAngles(config.angle);
}

void LightingManager::OnCrashEnding() { SetTimeOfDayIndex(timeOfDayIndex() + 1); }
