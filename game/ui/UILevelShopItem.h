#pragma once
// One level in the map screen: its picture, name and income multiplier ("x1.4 income"), a
// background in the colour of its state (current, unlocked, locked) and a "Go" or "Buy" label.
// Choosing an unlocked level plays it (a forced reset, also for the current one); a locked level
// cannot be bought here. The map closes in every case.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Color.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

class Level;

class UILevelShopItem : public engine::Behaviour {
public:
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Text> title;
    engine::Ref<engine::Text> lockedText;
    engine::Ref<engine::Text> incomeMultiplier;
    engine::Ref<engine::Text> buttonText;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> background;
    engine::Color activeColor = engine::Color::white();
    engine::Color inactiveColor = engine::Color::white();
    engine::Color lockedColor = engine::Color::gray();
    engine::Ref<Level> level;

    void Fill(Level* level);
    void Select();

    // A number with one decimal, rounded half away from zero after 15 significant digits
    // (1.35 reads "1.4").
    static std::string OneDecimal(double value);

    void Awake() override;

private:
    bool wired_ = false;
};
