#pragma once
// The HUD's slingshot meter: shown while the band is held, it fills with the pull and prints
// it as a whole percentage beside the fill, the label riding up the bar (y from 25 to 725).
// It listens to the slingshot of the loaded level from each level load until the next reset.

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}  // namespace engine
class Slingshot;

class UISlingshotIndicator : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> slingshotIndicator;
    engine::Ref<engine::Image> innerMask;
    engine::Ref<engine::Text> percentageText;
    engine::Ref<engine::RectTransform> percentageTextRT;
    engine::Ref<Slingshot> slingshot;

    void Awake() override;
    void OnDestroy() override;
    void OnWind(float w);

private:
    void Show(bool on);
    void LevelLoaded();
    void OnReset();
    void Unsubscribe();
};
