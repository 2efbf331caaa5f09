/*
 * Start switches off the whole object, children included, whenever the compile-time flag is false.
 */
#include "game/ui/AndroidSpecificUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"

ENGINE_COMPONENT(AndroidSpecificUI, engine::Behaviour) {}

void AndroidSpecificUI::Start() {
    if (!kRunsOnAndroid) gameObject()->SetActive(false);
}
