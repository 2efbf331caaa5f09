#pragma once
// An upgrade: a level the player raises with money (or with a rewarded video), with a designer
// price curve and effect line. Its level is stored under "upgrade." + id + ".level" and re-read
// on every reset, so a level changed only in memory is lost at the next reset.
//
// Prices: baseExpo^level x baseCost + linearIncrease x level, in 32-bit floats. The money
// balance rounds every amount up, so a price of 337.5 needs 338 to be affordable while paying it
// takes 337.
//
// Refresh hands the upgrade to its button (`uiElement`, the main screen's UIUpgrade) and redraws
// it.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "engine/core/math/Color.h"

class UIUpgrade;

class Upgrade : public engine::Behaviour {
public:
    enum class RVBehaviour : int { NO_RV = 0, RV_EVERY_X_LEVELS = 1, RV_WHEN_UNAFFORDABLE = 2 };

    // Raised after every level change (purchase, reward or reset).
    engine::Event<> onBuyUpgrade;
    engine::Ref<UIUpgrade> uiElement;
    std::string id;
    std::string displayName;
    std::shared_ptr<engine::Texture2D> icon;
    engine::Color color = engine::Color(1, 1, 1, 1);
    std::string affectPrefix = "+";
    std::string affectSuffix = "%";
    float baseAffect = 0;
    float affectMultiplier = 100;
    // 0 or below: no maximum.
    int maxLevel = -1;
    int baseCost = 100;
    float baseExpo = 1.5f;
    float linearIncrease = 0;
    RVBehaviour rvBehaviour = RVBehaviour::RV_WHEN_UNAFFORDABLE;
    int rvMinLevel = 1;
    int rvFrequency = 5;
    int level = 0;
    // Added to the level for the effect, not for the price.
    int levelBoost = 0;

    std::string saveID() const { return id + ".level"; }
    int boostedLevel() const { return level + levelBoost; }

    virtual void Save();
    virtual void Refresh();
    // Raises the level by `amount` unless that passes the maximum (then false, nothing changes).
    virtual bool AddProgress(int amount);
    virtual float GetAffect();
    virtual double GetCost();
    // "" at an effective level of 0; otherwise prefix + effect + suffix ("+300%").
    virtual std::string GetAffectString();
    void ResetUpgrade();

    // One level bought with money, as the upgrade button sells it: only when the balance can
    // afford the current price and the level can rise is the price taken, after the level was
    // raised (the purchase event's listeners see the new level and the old balance).
    bool BuyWithMoney();
    // Whether the button offers a rewarded video for this upgrade now, given whether it offers
    // one already (`NO_RV` leaves that unchanged).
    bool RewardedOffer(bool offeredNow);

    void Awake() override;
};
