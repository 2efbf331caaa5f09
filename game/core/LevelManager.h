#pragma once
// The crash arena's levels and the stored progress through them. On every reset it shows the
// current level's world and, at the scheduler's next update (after every reset callback has
// run), raises the hub's level-loaded; it counts the play number.
//
// Stored values, read and written straight through:
//   currentPlayNumber "Levels_Played", currentLevelIndex "level", maxLevelIndex "maxlevel".
// A stored current index outside the list (levels removed from the scene) is replaced, when the
// manager is created, by the highest unlocked level (the first level when none is), with a
// warning; class-wide reads never index outside the list.
//
// Trace: "level" {"action": "reset", "level": index, "play": number} on every reset.
//
// The money wrecked in the attempt just played is the post-crash camera's crash total.
//
// A bought level that brings new traffic cars shows the new-level screen (when the scene has
// one).

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "game/core/Level.h"

class LevelManager : public engine::Behaviour {
public:
    static inline LevelManager* instance = nullptr;
    std::vector<engine::Ref<Level>> levels;

    static int currentPlayNumber();
    static void SetCurrentPlayNumber(int value);
    static int currentLevelIndex();
    static void SetCurrentLevelIndex(int value);
    static int maxLevelIndex();
    static void SetMaxLevelIndex(int value);

    // Null when there is no manager or no level at the current index.
    static Level* currentLevel();
    // The first level that is not unlocked; null when all are.
    static Level* nextLevel();
    // The unlockCars of levels 0 to the current one, in order, duplicates kept.
    static std::vector<engine::Ref<CarData>> unlockedCars();

    static void BuyLevel(Level* level);
    static void SetCurrentLevel(Level* level);
    // Whether the new-map offer is due after the attempt just played.
    static bool ShowNewLevelUnlock();
    static bool ShowNewLevelUnlock(double wreckedMoney);

    void Awake() override;
    void OnDestroy() override;
    void OnReset();

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
