#pragma once
// The floating money label over a wrecked car: two labels showing the same text, one drawn
// behind the other (a dark copy under the bright one).

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

class UICarDamageMoneyDisplay : public engine::Behaviour {
public:
    engine::Ref<engine::Text> dummyText;
    engine::Ref<engine::Text> moneyText;

    // Both labels show the amount in the money format.
    void SetMoney(double amount);
    void SetText(const std::string& text);
};
