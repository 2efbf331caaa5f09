/*
 * Reparents once, on waking, so the pivot child must already exist then; without it or a wheelNode
 * nothing moves.
 */
#include "game/vehicles/WheelMount.h"

#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(WheelMount, engine::Behaviour) {
    type.Field("wheelNode", &WheelMount::wheelNode);
}

void WheelMount::Awake() {
    if (!wheelNode || transform()->childCount() == 0) return;
    wheelNode->transform()->SetParent(transform()->GetChild(0), true);
}
