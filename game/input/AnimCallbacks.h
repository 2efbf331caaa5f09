#pragma once
// Methods that animation clips call by name on their object (animation events): deactivate,
// activate or destroy the reference object, which is the component's own object unless the
// designer set another.

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class AnimCallbacks : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> referenceObject;
    // The object's animation controller (found when created).
    engine::Ref<engine::Animator> anim;

    void DisableObject();
    void EnableObject();
    void DestroyObject();

    void Awake() override;
};
