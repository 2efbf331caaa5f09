#pragma once
// One car of the new-level screen's list: a portrait of the car painted white with black
// trim (so the new cars read as a set) and its name.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class CarData;

class UICarUnlockItem : public engine::Behaviour {
public:
    static constexpr int kIconResolution = 512;

    engine::Ref<engine::Image> icon;
    // "name" in data (a member of that name would hide the object's name()).
    engine::Ref<engine::Text> nameLabel;

    void Refresh(CarData* car);
};
