/*
 * Shows a pull meter and feeds it from a slingshot's wind event. Game events switch its
 * visibility, while the fill comes from the slingshot that LevelLoaded found; `slingshot`
 * remembers that object so that Unsubscribe can detach from the same one. A level load replaces
 * the source, and a reset drops it and empties the meter.
 */
#include "game/ui/UISlingshotIndicator.h"

#include <string>

#include "engine/core/FindObjects.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameEvents.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"
#include "game/vehicles/Slingshot.h"

ENGINE_COMPONENT(UISlingshotIndicator, engine::Behaviour) {
    ENGINE_FIELD(slingshotIndicator);
    ENGINE_FIELD(innerMask);
    ENGINE_FIELD(percentageText);
    ENGINE_FIELD(percentageTextRT);
}

void UISlingshotIndicator::Awake() {
    Subscribe(GameEvents::onSlingshotStart, [this] { Show(true); });
    Subscribe(GameEvents::onSlingshotReset, [this] { Show(false); });
    Subscribe(GameEvents::onSlingshotLaunch, [this] { Show(false); });
    Subscribe(GameEvents::onLevelLoaded, &UISlingshotIndicator::LevelLoaded);
    Subscribe(GameEvents::onReset, &UISlingshotIndicator::OnReset);
}

void UISlingshotIndicator::OnDestroy() {
    // onWind is joined with Add and not through Subscribe, so it is left by hand here.
    Unsubscribe();
}

void UISlingshotIndicator::Show(bool on) {
    if (slingshotIndicator) slingshotIndicator->SetActive(on);
}

void UISlingshotIndicator::LevelLoaded() {
    // Detaches first, because a second load without a reset in between would leave two slingshots
    // driving one meter.
    Unsubscribe();
    // The slingshot of the level's world; a scene may also keep one outside the levels.
    Level* level = LevelManager::currentLevel();
    Slingshot* found = level && level->world ? level->world->GetComponentInChildren<Slingshot>() : nullptr;
    if (!found) found = engine::FindObjectOfType<Slingshot>();
    slingshot = found;
    if (found) found->onWind.Add(this, &UISlingshotIndicator::OnWind);
}

void UISlingshotIndicator::OnReset() {
    Unsubscribe();
    OnWind(0);
}

void UISlingshotIndicator::Unsubscribe() {
    if (slingshot) slingshot->onWind.Remove(this, &UISlingshotIndicator::OnWind);
    // Cleared so that a repeated call does nothing.
    slingshot = nullptr;
}

// `w` is the pull as a fraction: 0.5 fills half the mask, prints "50%" and puts the label at y =
// 25 + 0.5 * 700 = 375.
void UISlingshotIndicator::OnWind(float w) {
    if (innerMask) innerMask->SetFillAmount(w);
    if (percentageText) percentageText->SetText(std::to_string(engine::Mathf::RoundToInt(w * 100)) + "%");
    if (percentageTextRT)
        percentageTextRT->SetAnchoredPosition(engine::Vector2(5, engine::Mathf::Lerp(25, 725, w)));
}
