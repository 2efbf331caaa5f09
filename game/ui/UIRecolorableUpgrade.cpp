/*
 * Paints one part of a button in its normal or its greyed look. SetBaseColor writes the tint and
 * saves it, and SetColor paints from the saved colours, so repeated greying starts from the same
 * base and does not darken further. Awake and both setters call FindParts first, so the setters
 * also work before Awake has run.
 */
#include "game/ui/UIRecolorableUpgrade.h"

#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

ENGINE_COMPONENT(UIRecolorableUpgrade, engine::Behaviour) {
    ENGINE_FIELD(useAutomaticColors);
    ENGINE_FIELD(startColor);
    ENGINE_FIELD(shadowStartColor);
    ENGINE_FIELD(altColor);
    ENGINE_FIELD(shadowAltColor);
    ENGINE_FIELD(test);
}

void UIRecolorableUpgrade::Awake() {
    FindParts();
    if (!savedColor) SaveColors();
}

void UIRecolorableUpgrade::FindParts() {
    // The button may tint parts under inactive objects, whose Awake has not run yet.
    if (found_) return;
    found_ = true;
    image = GetComponent<engine::Image>();
    text = GetComponent<engine::Text>();
    if (text && text->hasOutline()) shadow = text;
}

void UIRecolorableUpgrade::SaveColors() {
    if (image) startColor = image->color;
    // An object with both an image and a label keeps the label's colour, since the two share
    // startColor.
    if (text) startColor = text->color;
    if (shadow) shadowStartColor = shadow->outlineColor;
    savedColor = true;
}

engine::Color UIRecolorableUpgrade::Grey(engine::Color c) {
    const float luma = c.grayscale();
    const engine::Color grey(luma, luma, luma, 1.f);
    // A grey of 0.5 equals its own luma, so the first blend leaves it at 0.5 and the second takes
    // it to 0.3.
    return engine::Color::Lerp(engine::Color::Lerp(c, grey, 0.4f), engine::Color::black(), 0.4f);
}

void UIRecolorableUpgrade::SetBaseColor(engine::Color color) {
    FindParts();
    if (!useAutomaticColors) return;
    if (image) image->color = color;
    if (text) text->color = color;
    if (shadow) shadow->outlineColor = engine::Color::Lerp(color, engine::Color::black(), 0.3f);
    // Saves what was just painted, so SetColor(false) later returns to this tint.
    SaveColors();
}

void UIRecolorableUpgrade::SetColor(bool alternate) {
    FindParts();
    // Without this, a call that comes before any save would paint the part with the field's
    // default instead of its own colour.
    if (!savedColor) SaveColors();
    engine::Color main = startColor;
    engine::Color shade = shadowStartColor;
    if (alternate) {
        main = useAutomaticColors ? Grey(startColor) : altColor;
        shade = useAutomaticColors ? Grey(shadowStartColor) : shadowAltColor;
    }
    if (image) image->color = main;
    if (text) text->color = main;
    if (shadow) shadow->outlineColor = shade;
}
