#pragma once
// A level prop that stands still until a car touches it, then falls or tumbles as a dynamic
// body; every reset of the hub puts every such prop back (ResetAll is the first thing onReset
// runs). While asleep the prop's body is kinematic, its trigger colliders are on and its solid
// colliders off; waking swaps them.
//
// The trigger and solid lists are authoring data. A prop placed without them sorts its
// colliders when created (by their trigger flag) and adds a box trigger 1.5 times the default
// box when it has none.
//
// Trace: "prop" {"action": "wake", "name": object} when a car wakes it.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

class TriggerPhysicsObject : public engine::Behaviour {
public:
    // Colliders on this layer wake a prop: the project's layer 9 is "Car".
    static constexpr int kWakeLayer = 9;

    static inline std::vector<TriggerPhysicsObject*> objects;

    engine::Ref<engine::Rigidbody> body;
    std::vector<engine::Ref<engine::Collider>> triggers;
    std::vector<engine::Ref<engine::Collider>> colliders;
    engine::Vector3 position;
    engine::Quaternion rotation;

    static void ResetAll();
    void ResetObject();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    void Setup();
    void SetAsleep(bool asleep);
    static inline engine::ClassState resetStatics{[] { objects.clear(); }};
};
