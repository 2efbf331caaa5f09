#pragma once
// A wall that exists only once the crash has started: hidden whenever a crash level is loaded,
// shown at the initial crash (it keeps wrecks from flying off the back of the level).

#include "engine/core/Behaviour.h"

class BackWall : public engine::Behaviour {
public:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnLevelLoaded();
    void OnInitialCrash();
};
