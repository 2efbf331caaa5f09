#pragma once
// The button that shows and sells one upgrade on the main screen: its name, effect, price and
// icon, tinted with the upgrade's colour and greyed out while it cannot be bought. A press buys
// one level with money, or, while a rewarded video is offered for it (the upgrade's video rule,
// outside review mode, with a video available for RV_MENU_UPGRADE_), one level for watching the
// video to the end. A purchase plays the button's "Buy" trigger, its particle burst and a light
// haptic. At the maximum level the price reads "MAX", the button is greyed out and presses do
// nothing; no video is offered there, since watching it could buy nothing.
//
// The upgrade hands itself to its button (`Upgrade::uiElement`) whenever it refreshes; the first
// hand-over sets the button up. The animation controller's bool "Available" follows whether the
// balance affords the price.
//
// Trace: "shop" {"item": "upgrade", "id": id, "result": "bought" | "video" | "refused", "price"}.

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Button;
class Image;
class Text;
}  // namespace engine

class Upgrade;
class UIParticleBurst;

class UIUpgrade : public engine::Behaviour {
public:
    engine::Ref<Upgrade> upgrade;
    engine::Ref<engine::Button> buyButton;
    engine::Ref<engine::Text> upgradeName;
    engine::Ref<engine::Text> level;
    engine::Ref<engine::Text> price;
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Image> rvIcon;
    engine::Ref<engine::GameObject> unavailableBG;
    engine::Ref<engine::GameObject> RVObject;
    engine::Ref<engine::GameObject> BuyObject;
    engine::Ref<UIParticleBurst> particle;
    double lastUpgradePrice = 0;
    engine::Ref<engine::Animator> anim;
    bool initialized = false;

    void Init(Upgrade* upgrade);
    virtual void Refresh();
    void ConsiderBubbleProgress();
    bool videoOffered() const { return videoOffered_; }

    void Start() override;
    void OnEnable() override;

    // The press: a video while one is offered, else one level for money.
    void OnClick();

private:
    void Offer();
    void Withdraw();
    void CompletePurchase();
    void SetAvailableFlag();
    void SetColors(bool available);
    bool AtMaximum() const;
    bool videoOffered_ = false;
};
