/*
 * Each frame places its object at the target's position plus height along world up, so a tumbling
 * target does not swing it around.
 */
#include "game/vehicles/HoverAbove.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(HoverAbove, engine::Behaviour) {
    type.Field("target", &HoverAbove::target);
    type.Field("height", &HoverAbove::height);
}

void HoverAbove::Update() {
    if (!target) {
        engine::Object::Destroy(gameObject());
        return;
    }
    transform()->SetPosition(target->position() + engine::Vector3::up() * height);
}
