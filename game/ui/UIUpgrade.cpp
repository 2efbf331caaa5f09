/*
 * Draws one upgrade's button and carries a press through to the purchase. Init binds the upgrade
 * and the listeners; after that Refresh redraws the button on each balance change, enable and
 * purchase, and picks video or money through Offer and Withdraw. OnClick follows the same
 * videoOffered_ flag, so a press does what the button shows. Both ways of buying end in
 * CompletePurchase.
 */
#include "game/ui/UIUpgrade.h"

#include "engine/anim/Animator.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/core/Currencies.h"
#include "game/core/Currency.h"
#include "game/core/HapticUtil.h"
#include "game/economy/Upgrade.h"
#include "game/ui/UIParticleBurst.h"
#include "game/ui/UIRecolorableUpgrade.h"
#include "sdk/controllers/RewardedController.h"
#include "sdk/controllers/SharedController.h"

using Code::KavloControllers::RewardedController;
using Code::KavloControllers::RewardedVariant;
using Code::KavloControllers::SharedController;

ENGINE_COMPONENT(UIUpgrade, engine::Behaviour) {
    ENGINE_FIELD(buyButton);
    ENGINE_FIELD(upgradeName);
    ENGINE_FIELD(level);
    ENGINE_FIELD(price);
    ENGINE_FIELD(icon);
    ENGINE_FIELD(rvIcon);
    ENGINE_FIELD(unavailableBG);
    ENGINE_FIELD(RVObject);
    ENGINE_FIELD(BuyObject);
    ENGINE_FIELD(particle);
}

namespace {
void Note(const Upgrade& upgrade, const char* result, double price) {
    engine::Trace::Write("shop",
                         {{"item", "upgrade"}, {"id", upgrade.id}, {"result", result}, {"price", price}});
}
}  // namespace

void UIUpgrade::Init(Upgrade* target) {
    // Later calls are ignored, so the button stays with its first upgrade and its listeners are
    // added once.
    if (initialized || !target) return;
    initialized = true;
    anim = GetComponent<engine::Animator>();
    upgrade = target;
    if (RVObject) RVObject->SetActive(false);
    // The tint has to be saved before Refresh below, because SetColors derives the grey look from
    // it.
    for (auto* part : GetComponentsInChildren<UIRecolorableUpgrade>(true)) part->SetBaseColor(target->color);
    if (buyButton) {
        // Drops listeners added in code as well as calls bound in data, so a press is handled by
        // OnClick alone.
        buyButton->onClick.Clear();
        buyButton->onClickCalls.clear();
        buyButton->onClick.Add([this] { OnClick(); }, this);
    }
    Refresh();
    Subscribe(Currencies::money().onChanged, &UIUpgrade::Refresh);
}

bool UIUpgrade::AtMaximum() const {
    // A maxLevel of 0 or less means the upgrade has no limit.
    return upgrade && upgrade->maxLevel > 0 && upgrade->level >= upgrade->maxLevel;
}

void UIUpgrade::Refresh() {
    if (!upgrade) return;
    // The rule is told whether an offer is already showing; its answer must still pass the level,
    // review mode and video checks below.
    const bool wanted = upgrade->RewardedOffer(videoOffered_);
    if (wanted && !AtMaximum() && !SharedController::reviewMode &&
        RewardedController::IsRewardedAvailable(RewardedVariant::RV_MENU_UPGRADE_)) {
        Offer();
    } else {
        Withdraw();
    }
    if (upgradeName) upgradeName->SetText(upgrade->displayName);
    if (level) level->SetText(upgrade->GetAffectString());
    // Refresh runs on every balance change, so a sprite is created only when the texture differs
    // from the one shown.
    if (icon && upgrade->icon && (!icon->sprite || icon->sprite->texture() != upgrade->icon))
        icon->sprite = engine::Sprite::Create(upgrade->icon);
    if (AtMaximum()) {
        if (price) price->SetText("MAX");
        SetColors(false);
        // Leaves before the balance is looked at, so money cannot light up a finished upgrade.
        return;
    }
    if (price) price->SetText(Currency::Format(upgrade->GetCost(), 2, true));
    // An offered video makes the button available whatever the balance is.
    SetColors(videoOffered_ || Currencies::money().CanAfford(upgrade->GetCost()));
}

void UIUpgrade::Offer() {
    videoOffered_ = true;
    if (RVObject) RVObject->SetActive(true);
    if (BuyObject) BuyObject->SetActive(false);
    if (price) price->gameObject()->SetActive(false);
}

void UIUpgrade::Withdraw() {
    videoOffered_ = false;
    if (RVObject) RVObject->SetActive(false);
    if (BuyObject) BuyObject->SetActive(true);
    if (price) price->gameObject()->SetActive(true);
}

void UIUpgrade::SetColors(bool available) {
    for (auto* part : GetComponentsInChildren<UIRecolorableUpgrade>(true)) part->SetColor(!available);
    if (unavailableBG) unavailableBG->SetActive(!available);
    if (anim) anim->SetBool("Available", available);
}

void UIUpgrade::OnClick() {
    if (!upgrade) return;
    if (videoOffered_) {
        // The video may end after this button is gone, so the callback holds a Ref and tests it
        // before touching anything.
        engine::Ref<UIUpgrade> self(this);
        RewardedController::ShowRewarded(RewardedVariant::RV_MENU_UPGRADE_, [self](bool earned) {
            if (!self || !self->upgrade) return;
            // Progress is added only for an earned reward; if the upgrade then declines the level,
            // that is traced as refused too.
            if (earned && self->upgrade->AddProgress(1)) {
                self->lastUpgradePrice = 0;
                Note(*self->upgrade, "video", 0);
                self->CompletePurchase();
            } else {
                Note(*self->upgrade, "refused", 0);
            }
        });
        return;
    }
    // Read before buying, so the trace and lastUpgradePrice hold the price of this level and not
    // of the next.
    const double cost = upgrade->GetCost();
    if (upgrade->BuyWithMoney()) {
        lastUpgradePrice = cost;
        Note(*upgrade, "bought", cost);
        CompletePurchase();
    } else {
        Note(*upgrade, "refused", cost);
    }
}

void UIUpgrade::CompletePurchase() {
    // Clears the offer first, so the Refresh at the end asks the video rule afresh instead of
    // continuing the old offer.
    Withdraw();
    if (anim) anim->SetTrigger("Buy");
    if (particle) particle->Play();
    HapticUtil::Haptic(HapticTypes::LightImpact);
    // Restarts the count that ConsiderBubbleProgress builds up.
    engine::Settings::SetInt("bubble." + upgrade->id + ".affordable", 0);
    Refresh();
}

// Only the balance counts here, whereas SetColors sets the same bool for an offered video as well.
void UIUpgrade::SetAvailableFlag() {
    if (anim && upgrade) anim->SetBool("Available", Currencies::money().CanAfford(upgrade->GetCost()));
}

void UIUpgrade::ConsiderBubbleProgress() {
    if (!upgrade) return;
    if (Currencies::money().CanAfford(upgrade->GetCost())) {
        const std::string key = "bubble." + upgrade->id + ".affordable";
        // Counts the calls that found the upgrade affordable: two such calls store 2, a call
        // without enough money leaves the count alone, and a purchase puts it back to 0.
        engine::Settings::SetInt(key, engine::Settings::GetInt(key, 0) + 1);
    }
    SetAvailableFlag();
}

void UIUpgrade::Start() {
    SetAvailableFlag();
}

void UIUpgrade::OnEnable() {
    // Before Init there is no upgrade to draw, and Init does its own Refresh.
    if (!initialized) return;
    Refresh();
    // Comes after Refresh, so the balance has the last word on "Available".
    SetAvailableFlag();
}
