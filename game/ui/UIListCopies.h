#pragma once
// The lists of the shop screens: a hidden entry serves as the template, and every show replaces
// the entries with fresh copies of it, made under the same parent, active, at the local origin,
// unrotated and at unit scale.

#include <cstddef>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace UIListCopies {

template <class Item>
void Rebuild(const engine::Ref<Item>& listItem, std::vector<engine::Ref<Item>>& items, std::size_t count) {
    for (auto& item : items)
        if (item) engine::Object::Destroy(item->gameObject());
    items.clear();
    if (!listItem) return;
    engine::Transform* parent = listItem->transform()->parent();
    for (std::size_t i = 0; i < count; ++i) {
        Item* copy = engine::Object::Instantiate(listItem.get(), parent);
        engine::Transform* t = copy->transform();
        t->SetLocalPosition(engine::Vector3::zero());
        t->SetLocalRotation(engine::Quaternion::identity());
        t->SetLocalScale(engine::Vector3::one());
        copy->gameObject()->SetActive(true);
        items.emplace_back(copy);
    }
}

}  // namespace UIListCopies
