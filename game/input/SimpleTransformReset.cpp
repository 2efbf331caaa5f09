#include "game/input/SimpleTransformReset.h"

#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(SimpleTransformReset, engine::Behaviour) {}

void SimpleTransformReset::Awake() {
    objects.emplace_back(this);
}

void SimpleTransformReset::OnDestroy() {
    std::erase_if(objects,
                  [this](const engine::Ref<SimpleTransformReset>& r) { return !r || r.get() == this; });
}

void SimpleTransformReset::Start() {
    SaveTransform();
}

void SimpleTransformReset::SaveTransform() {
    engine::Transform* t = transform();
    save.transform = t;
    save.parent = t->parent();
    save.position = t->localPosition();
    save.rotation = t->localRotation();
}

void SimpleTransformReset::ResetTransform() {
    engine::Transform* t = save.transform.get();
    if (!t) return;  // never saved, or the saved transform is gone
    // A parent that was destroyed since reads as none: the object goes to the scene root.
    t->SetParent(save.parent.get(), true);
    t->SetLocalPosition(save.position);
    t->SetLocalRotation(save.rotation);
    for (engine::Rigidbody* body : t->gameObject()->GetComponentsInChildren<engine::Rigidbody>(true))
        body->SetIsKinematic(true);
}

void SimpleTransformReset::ResetAllTransforms() {
    // A copy: a reset may destroy or create registered objects.
    auto all = objects;
    for (auto& r : all)
        if (r) r->ResetTransform();
}
