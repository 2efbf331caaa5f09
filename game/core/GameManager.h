#pragma once
// The crash arena's settings and its start-up: when started it asks for 60 frames per second,
// warms up the designer-listed templates (one copy each, destroyed at the end of the frame) and
// raises the first reset of the hub.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/core/GameUtil.h"

class GameManager : public engine::Behaviour {
public:
    static inline GameManager* instance = nullptr;
    std::vector<engine::Ref<engine::GameObject>> precacheObjects;
    bool useSlingshot = true;
    bool useleftRightControls = false;
    std::string playerName = "You";
    double moneyPerCar = 100;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
