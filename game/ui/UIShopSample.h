#pragma once
// The shop sample scene's helper (content/scenes/shop_sample.json): a fresh store starts with
// `startMoney`, so that the upgrade buttons show both states, and the buttons are drawn at the
// start.

#include "engine/core/Behaviour.h"

class UIShopSample : public engine::Behaviour {
public:
    double startMoney = 0;
    void Start() override;
};
