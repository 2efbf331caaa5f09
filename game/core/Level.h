#pragma once
// One crash-arena map: its world, the player's spawn point, its income multiplier, the traffic
// car models it adds and the money target that unlocks it. Placed as a direct child of the
// level manager's object; `number` is its position among those children.
//
// Stored: "level." + number + ".unlocked" (int 0/1). A level the designer marked unlocked stays
// unlocked whatever is stored.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"

class CarData;

class Level : public engine::Behaviour {
public:
    enum class TimeOfDay : int { DAY = 0, DUSK = 1, NIGHT = 2 };

    int number = 0;
    std::string mapName;
    // Picture shown in the level shop and the new-map offer.
    std::shared_ptr<engine::Texture2D> icon;
    bool isUnlocked = false;
    float damageToCause = 0;
    // Traffic car models that join the traffic from this level on.
    std::vector<engine::Ref<CarData>> unlockCars;
    engine::Ref<engine::GameObject> world;
    TimeOfDay timeOfDay = TimeOfDay::DAY;
    engine::Ref<engine::Transform> carSpawnPoint;

    // round(1.35^number x 100) / 100 in 32-bit floats, halves to even: 1, 1.35, 1.82, 2.46 ...
    float incomeMultiplier() const;
    // The level is the stored current one.
    bool isActive() const;

    void Load();
    void Save();

    std::string unlockedKey() const { return "level." + std::to_string(number) + ".unlocked"; }
};
