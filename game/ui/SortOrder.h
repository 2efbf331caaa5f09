#pragma once
// Sorts renderers by material: when started (after every object of its scene was created, before
// the first frame is drawn), every renderer of the loaded scenes whose shared
// material is listed in `sortedMaterials` gets that material's run-time identity number as
// its sorting order (so renderers sharing a listed material sort together), every other
// renderer with a material gets 0.

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Material;
class Renderer;
}  // namespace engine

class SortOrder : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Renderer>> renderers;
    std::vector<std::shared_ptr<engine::Material>> sortedMaterials;

    void Start() override;
};
