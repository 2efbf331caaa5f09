/*
 * Wraps the base screen's steps, switching the two object lists before handing over to the base
 * each time.
 */
#include "game/ui/UIBaseScreenEx.h"

#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(UIBaseScreenEx, UIBaseScreen) {
    ENGINE_FIELD(sceneObjects);
    ENGINE_FIELD(inverseSceneObjects);
}

void UIBaseScreenEx::SetAll(const std::vector<engine::Ref<engine::GameObject>>& objects, bool active) {
    for (auto& o : objects)
        if (o) o->SetActive(active);
}

void UIBaseScreenEx::Awake() {
    SetAll(sceneObjects, !startHidden);
    UIBaseScreen::Awake();
}

void UIBaseScreenEx::Show() {
    SetAll(sceneObjects, true);
    SetAll(inverseSceneObjects, false);
    UIBaseScreen::Show();
}

void UIBaseScreenEx::OnHideAnimationFinished() {
    SetAll(sceneObjects, false);
    SetAll(inverseSceneObjects, true);
    // Comes last because the base runs the hide callback: if that shows this screen again,
    // switching the lists afterwards would undo it.
    UIBaseScreen::OnHideAnimationFinished();
}
