/*
 * Ties an object's life to one attempt: it listens for onReset from Awake to OnDestroy and
 * destroys the whole game object when that fires.
 */
#include "game/vehicles/DestroyOnReset.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "game/core/GameEvents.h"

ENGINE_COMPONENT(DestroyOnReset, engine::Behaviour) {}

void DestroyOnReset::Awake() { GameEvents::onReset.Add(this, &DestroyOnReset::OnReset); }

void DestroyOnReset::OnDestroy() { GameEvents::onReset.Remove(this, &DestroyOnReset::OnReset); }

void DestroyOnReset::OnReset() { engine::Object::Destroy(gameObject()); }
