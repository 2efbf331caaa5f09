/*
 * Takes damage by message: a contact sends a fixed amount upwards, and GetBulletDamage subtracts
 * it and breaks the prop at 0 or below. With 100 health, contacts of 40 leave 60, then 20, and the
 * third one breaks it.
 */
#include "game/vehicles/BreakObject.h"

#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/physics/Collision.h"

ENGINE_COMPONENT(BreakObject, engine::Behaviour) {
    type.Field("health", &BreakObject::health);
    type.Field("destroyed_ob", &BreakObject::destroyed_ob);
    // This name must match the string sent in OnCollisionEnter, as the damage is delivered by
    // name.
    type.Method("GetBulletDamage", &BreakObject::GetBulletDamage);
}

void BreakObject::OnCollisionEnter(const engine::Collision&) {
    if (health > 0)
        SendMessageUpwards("GetBulletDamage", kContactDamage, engine::SendMessageOptions::DontRequireReceiver);
}

void BreakObject::GetBulletDamage(float damage) {
    if (health <= 0) return;  // already broken this frame; the object goes at the end of it
    health -= damage;
    if (health > 0) return;
    engine::Trace::Write("prop", {{"action", "break"}, {"name", gameObject()->name()}});
    if (destroyed_ob)
        engine::Object::Instantiate(destroyed_ob.get(), transform()->position(), transform()->rotation());
    engine::Object::Destroy(gameObject());
}
