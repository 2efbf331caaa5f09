/*
 * Keeps one upgrade's level in step with the settings store and derives its price, effect text and
 * video offer from it. The stored level is the authority: Awake and Refresh read it, and each
 * change is saved before the button is redrawn. BuyWithMoney goes through AddProgress, which
 * enforces the maximum, and listeners of onBuyUpgrade hear of every change made here.
 */
#include "game/economy/Upgrade.h"
#include "engine/render/RenderAssets.h"

#include <cmath>

#include "engine/core/Trace.h"
#include "engine/data/FieldCodec.h"
#include "engine/storage/Settings.h"
#include "game/core/Currencies.h"
#include "game/core/GameEvents.h"
#include "game/core/NumberText.h"
#include "game/ui/UIUpgrade.h"

// The level is not registered as a field, since it comes from the settings store.
ENGINE_COMPONENT(Upgrade, engine::Behaviour) {
    type.Field("uiElement", &Upgrade::uiElement);
    type.Field("id", &Upgrade::id);
    type.Field("displayName", &Upgrade::displayName);
    type.Field("icon", &Upgrade::icon);
    type.Field("color", &Upgrade::color);
    type.Field("affectPrefix", &Upgrade::affectPrefix);
    type.Field("affectSuffix", &Upgrade::affectSuffix);
    type.Field("baseAffect", &Upgrade::baseAffect);
    type.Field("affectMultiplier", &Upgrade::affectMultiplier);
    type.Field("maxLevel", &Upgrade::maxLevel);
    type.Field("baseCost", &Upgrade::baseCost);
    type.Field("baseExpo", &Upgrade::baseExpo);
    type.Field("linearIncrease", &Upgrade::linearIncrease);
    type.Field("rvBehaviour", &Upgrade::rvBehaviour);
    type.Field("rvMinLevel", &Upgrade::rvMinLevel);
    type.Field("rvFrequency", &Upgrade::rvFrequency);
    type.Field("levelBoost", &Upgrade::levelBoost);
}

void Upgrade::Awake() {
    level = engine::Settings::GetInt("upgrade." + saveID(), 0);
    GameEvents::onReset.Add(this, &Upgrade::Refresh);
}

void Upgrade::Save() {
    engine::Settings::SetInt("upgrade." + saveID(), level);
}

void Upgrade::Refresh() {
    level = engine::Settings::GetInt("upgrade." + saveID(), 0);
    if (uiElement) {
        uiElement->Init(this);
        uiElement->Refresh();
    }
}

bool Upgrade::AddProgress(int amount) {
    // With a maximum of 10, level 9 accepts 1 but refuses 2 outright; nothing is added in part.
    if (maxLevel > 0 && level + amount > maxLevel) return false;
    level += amount;
    // Must come before Refresh, which re-reads the stored level and would otherwise undo the
    // raise.
    Save();
    Refresh();
    engine::Trace::Write("upgrade", {{"id", id}, {"level", level}});
    onBuyUpgrade.Invoke();
    return true;
}

float Upgrade::GetAffect() {
    return baseAffect + affectMultiplier * static_cast<float>(level + levelBoost);
}

double Upgrade::GetCost() {
    // With the default curve, level 0 costs 100, level 2 costs 225 and level 3 costs 337.5.
    const float grown =
        static_cast<float>(std::pow(static_cast<double>(baseExpo), static_cast<double>(level)));
    const float cost = grown * static_cast<float>(baseCost) + linearIncrease * static_cast<float>(level);
    return static_cast<double>(cost);
}

std::string Upgrade::GetAffectString() {
    // At a combined level of 0 the text is empty even when baseAffect is not zero.
    if (level + levelBoost == 0) return "";
    return affectPrefix + NumberText::FromFloat(GetAffect()) + affectSuffix;
}

void Upgrade::ResetUpgrade() {
    level = 0;
    Save();
    Refresh();
    engine::Trace::Write("upgrade", {{"id", id}, {"level", level}});
    onBuyUpgrade.Invoke();
}

bool Upgrade::BuyWithMoney() {
    // Taken before AddProgress, because GetCost follows the level: going from 0 to 1 costs 100,
    // while asking afterwards would give 150.
    const double cost = GetCost();
    if (!Currencies::money().CanAfford(cost)) return false;
    if (!AddProgress(1)) return false;
    Currencies::money().Add(-cost);
    return true;
}

bool Upgrade::RewardedOffer(bool offeredNow) {
    switch (rvBehaviour) {
        case RVBehaviour::RV_WHEN_UNAFFORDABLE:
            return level >= rvMinLevel && !Currencies::money().CanAfford(GetCost());
        case RVBehaviour::RV_EVERY_X_LEVELS:
            if (level < rvMinLevel) return false;
            if (rvFrequency == -1) return true;
            // Zero turns the offer off and also keeps the remainder below from dividing by zero.
            if (rvFrequency == 0) return false;
            // Counts the level about to be reached: a frequency of 5 offers a video at levels 4, 9
            // and 14.
            return (level + 1) % rvFrequency == 0;
        case RVBehaviour::NO_RV:
            return offeredNow;
    }
    // Reached only when the stored behaviour is outside the enumeration; the offer then stays as
    // it was.
    return offeredNow;
}
