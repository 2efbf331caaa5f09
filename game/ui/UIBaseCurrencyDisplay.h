#pragma once
// A balance shown on screen: every text label under the display shows the number in the money
// format ("$1.23k"). The number shown follows the balance either at once or by counting
// towards it (an exponential approach: each frame closes dt x countSpeed of the gap, in game
// time, snapping when a step would pass the balance), chosen per direction by
// `numberBehaviour`. INSTANT displays also refresh on the balance's change event.
// UIMoneyDisplay and UIGemDisplay pick the balance.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}
class BaseCurrency;

class UIBaseCurrencyDisplay : public engine::Behaviour {
public:
    enum class NumberBehaviour : int {
        INSTANT = 0,
        COUNT_WHEN_ADDING = 1,
        COUNT_WHEN_SPENDING = 2,
        COUNT_BOTH = 3
    };

    BaseCurrency* currency = nullptr;
    std::vector<engine::Ref<engine::Text>> text;
    double displayMoney = 0;
    double lastDisplayMoney = -1;
    NumberBehaviour numberBehaviour = NumberBehaviour::INSTANT;
    float countSpeed = 5;

    virtual void RefreshInstant();
    virtual void Refresh();
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool Counts(bool adding) const;
};

class UIMoneyDisplay : public UIBaseCurrencyDisplay {
public:
    void Awake() override;
};

class UIGemDisplay : public UIBaseCurrencyDisplay {
public:
    void Awake() override;
};
