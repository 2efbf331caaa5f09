/*
 * Fill binds a row to one level and paints it from that level's state, and Select, run by the
 * row's button, acts on the stored level. The row must be refilled to show a later change of
 * state, since nothing here watches the level. A row without a level still closes the map when
 * chosen.
 */
#include "game/ui/UILevelShopItem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"
#include "game/ui/UILevelShopScreen.h"

ENGINE_COMPONENT(UILevelShopItem, engine::Behaviour) {
    ENGINE_FIELD(icon);
    ENGINE_FIELD(title);
    ENGINE_FIELD(lockedText);
    ENGINE_FIELD(incomeMultiplier);
    ENGINE_FIELD(buttonText);
    ENGINE_FIELD(button);
    ENGINE_FIELD(background);
    ENGINE_FIELD(activeColor);
    ENGINE_FIELD(inactiveColor);
    ENGINE_FIELD(lockedColor);
}

void UILevelShopItem::Awake() {
    // A second Awake must not add the listener again, or one click would run Select twice.
    if (wired_) return;
    wired_ = true;
    if (button) button->onClick.Add([this] { Select(); }, this);
}

std::string UILevelShopItem::OneDecimal(double value) {
    char digits[40];
    // The trip through 15 digits drops binary noise: 1.0499999999999998 becomes 1.05, then 10.5,
    // 11 and "1.1", where rounding it directly would give "1.0".
    std::snprintf(digits, sizeof digits, "%.15g", value);
    const double rounded = std::round(std::strtod(digits, nullptr) * 10.0) / 10.0;
    // A small negative such as -0.04 rounds to minus zero, which would print as "-0.0"; the test
    // turns it into plain zero.
    std::snprintf(digits, sizeof digits, "%.1f", rounded == 0 ? 0.0 : rounded);
    return digits;
}

void UILevelShopItem::Fill(Level* target) {
    level = target;
    if (!target) return;
    if (icon && target->icon) icon->sprite = engine::Sprite::Create(target->icon);
    if (title) title->SetText(target->mapName);
    if (buttonText) buttonText->SetText(target->isUnlocked ? "Go" : "Buy");
    if (incomeMultiplier) incomeMultiplier->SetText("x" + OneDecimal(target->incomeMultiplier()) + " income");
    // The active test comes first, so the current level takes activeColor whatever its unlocked
    // flag says.
    if (background)
        background->color = target->isActive()   ? activeColor
                            : target->isUnlocked ? inactiveColor
                                                 : lockedColor;
    if (lockedText) lockedText->gameObject()->SetActive(!target->isUnlocked);
}

void UILevelShopItem::Select() {
    if (level) {
        engine::Trace::Write("shop", {{"item", "level"},
                                      {"level", level->number},
                                      {"result", level->isUnlocked ? "selected" : "locked"}});
        if (level->isUnlocked) LevelManager::SetCurrentLevel(level.get());
    }
    if (UILevelShopScreen::instance) UILevelShopScreen::instance->Hide();
}
