/*
 * Turns pointer events into a held flag on the player's car; the button keeps no state itself, so
 * the flag is written only on a press or release.
 */
#include "game/ui/UICarControlButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "game/vehicles/PlayerCar.h"

ENGINE_COMPONENT(UICarControlButton, engine::Behaviour) {
    ENGINE_FIELD(isLeft);
}

void UICarControlButton::OnPointerDown(engine::PointerEventData&) {
    Set(true);
}

void UICarControlButton::OnPointerUp(engine::PointerEventData&) {
    Set(false);
}

void UICarControlButton::Set(bool down) {
    if (engine::Trace::enabled())
        engine::Trace::Write("ui_hold", {{"object", gameObject()->name()}, {"down", down}});
    // Looked up on each event, so a replaced car is picked up; without one the event is still
    // traced.
    PlayerCar* car = PlayerCar::instance;
    if (!car) return;
    (isLeft ? car->leftInput : car->rightInput) = down;
}
