#pragma once
// Draws the MeshFilter's mesh of its object: sub-mesh i with material i (extra materials
// draw the last sub-mesh again).

#include "engine/render/Renderer.h"

namespace engine {

class MeshFilter;

class MeshRenderer final : public Renderer {
public:
    Bounds bounds() const override;
    void CollectDraws(std::vector<DrawItem>& out, const Camera& camera) override;

private:
    MeshFilter* Filter() const;
};

// Appends the draws of `mesh` with the renderer's materials at `model`.
void CollectMeshDraws(std::vector<DrawItem>& out, Mesh* mesh, const Matrix4x4& model, const Renderer& r);
// World-space box around a local box.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m);

}  // namespace engine
