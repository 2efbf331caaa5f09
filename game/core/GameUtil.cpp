#include "game/core/GameUtil.h"

#include "engine/input/Input.h"

bool GameUtil::IsPointerOverInterface() {
    if (!pointerOverElementHook) return false;
    if (pointerOverElementHook(-1)) return true;
    if (engine::Input::touchCount() > 0) {
        const engine::Touch touch = engine::Input::GetTouch(0);
        return touch.phase == engine::TouchPhase::Began && pointerOverElementHook(touch.fingerId);
    }
    return false;
}
