/*
 * Keeps a scene's roots and lists them first to last, even after teardown has flipped the stored
 * order.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

Scene::Scene(std::string name) { name_ = std::move(name); }

Scene::~Scene() {
    while (!roots_.empty()) roots_.pop_back();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_) out.push_back(r.get());
    if (reversed_) std::reverse(out.begin(), out.end());
    return out;
}

void Scene::PrepareTeardown() {
    // A second flip would restore the old order while reversed_ still said otherwise.
    if (reversed_) return;
    std::reverse(roots_.begin(), roots_.end());
    reversed_ = true;
}

}  // namespace engine
