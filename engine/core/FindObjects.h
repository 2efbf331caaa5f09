#pragma once
// Scene-wide look-ups by component type, over every loaded scene in load order, the scene that
// keeps objects across loads included. Templates are never found: they are inactive, and with
// includeInactive the hidden scenes (where they live) are left out. Linear in the number of
// objects: for start-up and rare events, not for every frame.

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace engine {

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    if (!Runtime::Exists()) return out;
    Runtime& rt = Runtime::Current();
    for (auto& scene : rt.scenes()) {
        if (includeInactive && rt.IsHiddenScene(scene.get())) continue;
        for (GameObject* root : scene->GetRootGameObjects())
            for (T* c : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(c);
    }
    return out;
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

}  // namespace engine
