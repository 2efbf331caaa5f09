#pragma once
// One recolourable part of an upgrade button (its face, a label, an icon): the button tints it
// with the upgrade's colour, and greys it out while the upgrade cannot be bought. The picture,
// label and shadow are found on the part's own object; a label's outline stands for its shadow.
//
// With `useAutomaticColors` the normal colours are the ones last saved (the tint) and the
// alternate colour is grey(saved): lerp(lerp(c, luma grey of c, 0.4), black, 0.4). Without it the
// designer's `startColor`/`shadowStartColor` and `altColor`/`shadowAltColor` are used.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Color.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class UIRecolorableUpgrade : public engine::Behaviour {
public:
    engine::Ref<engine::Image> image;
    engine::Ref<engine::Text> text;
    engine::Ref<engine::Text> shadow;  // the label whose outline is the shadow
    bool useAutomaticColors = true;
    engine::Color startColor = engine::Color::white();
    engine::Color shadowStartColor = engine::Color::white();
    engine::Color altColor = engine::Color::white();
    engine::Color shadowAltColor = engine::Color::white();
    bool test = false;
    bool savedColor = false;

    // Tints the part with `color` (the shadow a third darker) and keeps that as its normal look.
    void SetBaseColor(engine::Color color);
    // The normal look, or the alternate (unavailable) one.
    void SetColor(bool alternate);
    // grey(c) as above (alpha blended like the colours).
    static engine::Color Grey(engine::Color c);

    void Awake() override;

private:
    void FindParts();
    void SaveColors();
    bool found_ = false;
};
