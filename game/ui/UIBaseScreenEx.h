#pragma once
// A screen that also switches scene objects: `sceneObjects` are shown together with the screen
// (and hidden when its hide animation ends), `inverseSceneObjects` are hidden while it shows.
// At creation the scene objects follow startHidden; the inverse list is left as it is.

#include <vector>

#include "game/ui/UIBaseScreen.h"

class UIBaseScreenEx : public UIBaseScreen {
public:
    std::vector<engine::Ref<engine::GameObject>> sceneObjects;
    std::vector<engine::Ref<engine::GameObject>> inverseSceneObjects;

    using UIBaseScreen::Show;
    void Awake() override;
    void Show() override;
    void OnHideAnimationFinished() override;

private:
    static void SetAll(const std::vector<engine::Ref<engine::GameObject>>& objects, bool active);
};
