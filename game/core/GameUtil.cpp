/*
 * Answers the pointer question from the event system, asking about the mouse pointer first and
 * about the first touch only when that says no.
 */
#include "game/core/GameUtil.h"

#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"

bool GameUtil::IsPointerOverInterface() {
    const engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return false;
    if (events->IsPointerOverGameObject(-1)) return true;
    if (engine::Input::touchCount() > 0) {
        const engine::Touch touch = engine::Input::GetTouch(0);
        return touch.phase == engine::TouchPhase::Began && events->IsPointerOverGameObject(touch.fingerId);
    }
    return false;
}
