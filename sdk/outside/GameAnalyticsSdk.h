#pragma once
// Stand-in for the game-analytics SDK: initialisation only, recorded.

#include "sdk/outside/Outside.h"

namespace Outside {

class GameAnalyticsSdk {
public:
    static void Initialize() { Record("gameanalytics", "initialize"); }
};

}  // namespace Outside
