#pragma once
// A mesh renderer with blend-shape weights: the drawn mesh is the shared mesh with each
// blend shape added by its weight (0..100), recomputed when a weight changes.

#include <memory>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

class SkinnedMeshRenderer final : public Renderer {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> m);
    float GetBlendShapeWeight(int index) const;
    // Out-of-range indices are reported and ignored.
    void SetBlendShapeWeight(int index, float weight);

    Bounds bounds() const override;
    void CollectDraws(std::vector<DrawItem>& out, const Camera& camera) override;

    std::shared_ptr<Mesh> mesh_;
    std::vector<float> blendShapeWeights;

private:
    Mesh* Current();
    std::shared_ptr<Mesh> baked_;
    std::vector<float> bakedWeights_;
    const Mesh* bakedFrom_ = nullptr;
};

}  // namespace engine
