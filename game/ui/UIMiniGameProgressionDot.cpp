/*
 * Shows one of two marks, or neither before a result is known.
 */
#include "game/ui/UIMiniGameProgressionDot.h"

#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(UIMiniGameProgressionDot, engine::Behaviour) {
    type.Field("success", &UIMiniGameProgressionDot::success);
    type.Field("fail", &UIMiniGameProgressionDot::fail);
}

void UIMiniGameProgressionDot::Awake() {
    if (success) success->SetActive(false);
    if (fail) fail->SetActive(false);
}

void UIMiniGameProgressionDot::Mark(bool succeeded) {
    // Both marks are set on each call, so marking again with the other result swaps them instead
    // of showing both.
    if (success) success->SetActive(succeeded);
    if (fail) fail->SetActive(!succeeded);
}
