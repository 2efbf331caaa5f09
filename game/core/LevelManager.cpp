/*
 * Keeps the arena's progress in the settings and turns it into the world on show. Awake gathers
 * the levels, loads their unlocked flags and repairs the stored index before it subscribes to
 * onReset. Buying or choosing a level stores its index and then raises a reset, and OnReset reads
 * that index back to pick the world to switch on. The level lookups go through the instance
 * pointer and answer null or an empty list without a manager.
 */
#include "game/core/LevelManager.h"

#include "engine/core/Debug.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "engine/storage/Settings.h"
#include "game/cameras/PostCrashCamera.h"
#include "game/core/GameEvents.h"
#include "game/core/Scheduler.h"
#include "game/ui/UINewLevelScreen.h"
#include "sdk/facade/Kavlo.h"

ENGINE_COMPONENT(LevelManager, engine::Behaviour) {}

int LevelManager::currentPlayNumber() {
    return engine::Settings::GetInt("Levels_Played", 0);
}
void LevelManager::SetCurrentPlayNumber(int value) {
    engine::Settings::SetInt("Levels_Played", value);
}
int LevelManager::currentLevelIndex() {
    return engine::Settings::GetInt("level", 0);
}
void LevelManager::SetCurrentLevelIndex(int value) {
    engine::Settings::SetInt("level", value);
}
int LevelManager::maxLevelIndex() {
    return engine::Settings::GetInt("maxlevel", 0);
}
void LevelManager::SetMaxLevelIndex(int value) {
    engine::Settings::SetInt("maxlevel", value);
}

Level* LevelManager::currentLevel() {
    if (!instance) return nullptr;
    const int i = currentLevelIndex();
    if (i < 0 || i >= static_cast<int>(instance->levels.size())) return nullptr;
    return instance->levels[static_cast<size_t>(i)].get();
}

Level* LevelManager::nextLevel() {
    if (!instance) return nullptr;
    for (auto& level : instance->levels)
        if (level && !level->isUnlocked) return level.get();
    return nullptr;
}

std::vector<engine::Ref<CarData>> LevelManager::unlockedCars() {
    std::vector<engine::Ref<CarData>> cars;
    if (!instance) return cars;
    // Caps an index past the end at the last level. With no levels, or a negative index, `last` is
    // below 0 and the loop does not run.
    const int last = std::min(currentLevelIndex(), static_cast<int>(instance->levels.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        if (Level* level = instance->levels[static_cast<size_t>(i)].get())
            cars.insert(cars.end(), level->unlockCars.begin(), level->unlockCars.end());
    }
    return cars;
}

void LevelManager::BuyLevel(Level* level) {
    if (!level) return;
    level->isUnlocked = true;
    level->Save();
    SetCurrentLevelIndex(level->number);
    // The highest index only grows: buying level 2 with 4 stored leaves 4. All stored values must
    // be written before the reset below, whose callbacks read the current index.
    if (maxLevelIndex() < currentLevelIndex()) SetMaxLevelIndex(currentLevelIndex());
    GameEvents::EnterReset(true);
    Quarrow::HyperCasual::Kavlo::SendEvent("LEVEL_" + level->gameObject()->name() + "_BOUGHT");
    if (!level->unlockCars.empty() && UINewLevelScreen::instance) UINewLevelScreen::instance->Show(level);
}

void LevelManager::SetCurrentLevel(Level* level) {
    if (!level) return;
    SetCurrentLevelIndex(level->number);
    GameEvents::EnterReset(true);
}

bool LevelManager::ShowNewLevelUnlock() {
    return ShowNewLevelUnlock(PostCrashCamera::AttemptMoney());
}

bool LevelManager::ShowNewLevelUnlock(double wreckedMoney) {
    Level* next = nextLevel();
    Level* current = currentLevel();
    if (!next || !current) return false;
    // Only the level directly after the current one is offered: on level 1 with level 3 the first
    // locked one, the answer is false whatever was wrecked. Reaching the target exactly is enough.
    return next->number == current->number + 1 && wreckedMoney >= static_cast<double>(next->damageToCause);
}

void LevelManager::Awake() {
    instance = this;
    engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        // A level's place in this list must equal its `number`, because the stored index is
        // written from `number` but looked up as a list position.
        if (Level* level = t->GetChild(i)->GetComponent<Level>()) levels.emplace_back(level);
    }
    for (auto& level : levels) level->Load();

    // Runs after the loads because the search reads isUnlocked. It goes from the end down: stored
    // 7 with five levels, of which 0 to 2 are unlocked, becomes 2.
    const int stored = currentLevelIndex();
    if (!levels.empty() && (stored < 0 || stored >= static_cast<int>(levels.size()))) {
        int fallback = 0;
        for (int i = static_cast<int>(levels.size()) - 1; i >= 0; --i) {
            if (levels[static_cast<size_t>(i)]->isUnlocked) {
                fallback = i;
                break;
            }
        }
        engine::Debug::LogWarning("LevelManager: stored level " + std::to_string(stored) +
                                  " is not among the " + std::to_string(levels.size()) +
                                  " levels; continuing on level " + std::to_string(fallback));
        SetCurrentLevelIndex(fallback);
    }
    GameEvents::onReset.Add(this, &LevelManager::OnReset);
}

void LevelManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void LevelManager::OnReset() {
    // Every world goes off first, the current one included, so its components see a fresh
    // enable on every reset.
    for (auto& level : levels)
        if (level && level->world) level->world->SetActive(false);
    Level* current = currentLevel();
    if (current && current->world) current->world->SetActive(true);
    Scheduler::Schedule([] { GameEvents::EnterLevelLoaded(); }, 0.f, "");
    // Every reset counts as a play, those raised by buying or choosing a level included. The trace
    // below reads the number back after the increment, so the first reset logs 1.
    SetCurrentPlayNumber(currentPlayNumber() + 1);
    engine::Trace::Write(
        "level", {{"action", "reset"}, {"level", currentLevelIndex()}, {"play", currentPlayNumber()}});
}
