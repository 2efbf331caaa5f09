#pragma once
// Puts an object back where it started: when started it saves its transform's parent, local
// position and local rotation; ResetTransform re-attaches it to that parent (keeping the world
// pose while re-parenting), restores the local pose and freezes the rigid bodies of the object
// and its children (makes them kinematic). Every live one is in `objects`.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

class SimpleTransformReset : public engine::Behaviour {
public:
    struct SavedTransform {
        engine::Ref<engine::Transform> transform;
        engine::Ref<engine::Transform> parent;
        engine::Vector3 position;
        engine::Quaternion rotation;
    };

    SavedTransform save;
    static inline std::vector<engine::Ref<SimpleTransformReset>> objects;

    void SaveTransform();
    void ResetTransform();
    static void ResetAllTransforms();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    static inline engine::ClassState resetStatics{[] { objects.clear(); }};
};
