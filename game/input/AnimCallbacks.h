#pragma once
// Methods that animation clips call by name on their object (animation events): deactivate,
// activate or destroy the reference object, which is the component's own object unless the
// designer set another.
//
// The animation controller field comes with the animation module.

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class AnimCallbacks : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> referenceObject;

    void DisableObject();
    void EnableObject();
    void DestroyObject();

    void Awake() override;
};
