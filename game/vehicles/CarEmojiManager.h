#pragma once
// Emoji bubbles over wrecked traffic: every crash of a car other than the player's puts a
// random bubble over it half of the time, hovering just above the car's top. A car can collect
// several in one attempt; a bubble goes with its car.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class CarData;
struct CarDestructionCrashEvent;

class CarEmojiManager : public engine::Behaviour {
public:
    static inline CarEmojiManager* instance = nullptr;

    std::vector<engine::Ref<engine::GameObject>> emojis;

    // The new bubble, or null without templates or a car body.
    engine::GameObject* AddEmojiToCar(CarData* car);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnCarCrash(const CarDestructionCrashEvent& evt);
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
