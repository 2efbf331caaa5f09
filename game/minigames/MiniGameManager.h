#pragma once
// The mini-game manager's class-wide events: a game began (after its transition), and the
// current game's progress, completion and failure forwarded to whoever listens (the progress
// bar and dots). The manager's scene work (preloading, play order, transitions) comes with the
// mini-game framework; the events are here first so that screens can listen to them.

#include "engine/core/ClassState.h"
#include "engine/core/Event.h"
#include "game/minigames/MiniGameEventContext.h"

class MiniGameManager {
public:
    static inline engine::Event<> onGameBegin;
    static inline engine::Event<const MiniGameEventContext&> onGameProgress;
    static inline engine::Event<const MiniGameEventContext&> onGameComplete;
    static inline engine::Event<const MiniGameEventContext&> onGameFail;

private:
    static inline engine::ClassState resetStatics{[] {
        onGameBegin.Clear();
        onGameProgress.Clear();
        onGameComplete.Clear();
        onGameFail.Clear();
    }};
};
