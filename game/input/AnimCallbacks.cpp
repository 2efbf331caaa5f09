/*
 * Switches a target object on or off, or destroys it, through three methods registered by name on
 * the component type.
 */
#include "game/input/AnimCallbacks.h"

#include "engine/core/Object.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(AnimCallbacks, engine::Behaviour) {
    type.Field("referenceObject", &AnimCallbacks::referenceObject);
    type.Method("DisableObject", &AnimCallbacks::DisableObject);
    type.Method("EnableObject", &AnimCallbacks::EnableObject);
    type.Method("DestroyObject", &AnimCallbacks::DestroyObject);
}

void AnimCallbacks::Awake() {
    anim = GetComponent<engine::Animator>();
    // With no target assigned, the component acts on its own object, so DisableObject and
    // DestroyObject then affect the object that carries it.
    if (!referenceObject) referenceObject = gameObject();
}

void AnimCallbacks::DisableObject() {
    if (referenceObject) referenceObject->SetActive(false);
}

void AnimCallbacks::EnableObject() {
    if (referenceObject) referenceObject->SetActive(true);
}

void AnimCallbacks::DestroyObject() {
    if (referenceObject) engine::Object::Destroy(referenceObject.get());
}
