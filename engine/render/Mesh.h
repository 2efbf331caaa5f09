#pragma once
// Triangle meshes: positions, normals, uvs, colours, one index list per sub-mesh (one material
// each), bounds, and blend shapes (per-vertex offsets blended by weight). Game code may edit
// the vertices (CPU denting writes them back); the GPU copy is refreshed on the next draw.
// Procedural primitives give content its boxes, cylinders, spheres, planes and quads.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/math/Bounds.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/GpuResource.h"

namespace engine {

class Mesh final : public Object, public GpuResource {
public:
    Mesh();
    ~Mesh() override;
    // A copy of the data (not of the GPU buffers), e.g. for a per-object editable mesh.
    std::shared_ptr<Mesh> Clone() const;

    const std::vector<Vector3>& vertices() const { return vertices_; }
    void SetVertices(std::vector<Vector3> v);
    const std::vector<Vector3>& normals() const { return normals_; }
    void SetNormals(std::vector<Vector3> n);
    const std::vector<Vector2>& uv() const { return uv_; }
    void SetUVs(std::vector<Vector2> uv);
    const std::vector<Color>& colors() const { return colors_; }
    void SetColors(std::vector<Color> c);
    int vertexCount() const { return int(vertices_.size()); }

    int subMeshCount() const { return int(subMeshes_.size()); }
    void SetSubMeshCount(int count);
    // Every sub-mesh's triangles, in order.
    std::vector<int> triangles() const;
    // Replaces everything with one sub-mesh.
    void SetTriangles(std::vector<int> indices) { SetTriangles(std::move(indices), 0); }
    void SetTriangles(std::vector<int> indices, int subMesh);
    const std::vector<int>& GetTriangles(int subMesh) const;
    int triangleCount() const;

    // Bounds of the vertices, recomputed on demand after a change (or by RecalculateBounds).
    const Bounds& bounds() const;
    void RecalculateBounds();
    // Smooth normals from the triangles (vertices shared by triangles average their faces).
    void RecalculateNormals();
    void Clear();
    // Hint that the vertices change often (kept in a stream buffer).
    void MarkDynamic() { dynamic_ = true; }

    // Blend shapes: one frame each, with per-vertex position and normal offsets.
    int blendShapeCount() const { return int(blendShapes_.size()); }
    void AddBlendShapeFrame(const std::string& name, float weight, std::vector<Vector3> deltaVertices,
                            std::vector<Vector3> deltaNormals = {});
    int GetBlendShapeIndex(const std::string& name) const;
    const std::string& GetBlendShapeName(int index) const;
    // Positions and normals with the given weights (0..100 each, as frames are authored at 100).
    void BakeBlendShapes(const std::vector<float>& weights, std::vector<Vector3>& outVertices,
                         std::vector<Vector3>& outNormals) const;

    // --- primitives (centred at the origin) ---
    // A box of `size`, each face split into subdivisions × subdivisions quads.
    static std::shared_ptr<Mesh> CreateBox(Vector3 size = Vector3::one(), int subdivisions = 1);
    // A cylinder along Y.
    static std::shared_ptr<Mesh> CreateCylinder(float radius = 0.5f, float height = 2.f, int segments = 24);
    static std::shared_ptr<Mesh> CreateSphere(float radius = 0.5f, int segments = 24, int rings = 16);
    // A flat plane in XZ facing up.
    static std::shared_ptr<Mesh> CreatePlane(Vector2 size = {10, 10}, int subdivisions = 1);
    // A quad in XY facing -Z (towards a camera looking down +Z).
    static std::shared_ptr<Mesh> CreateQuad(Vector2 size = {1, 1});

    // --- renderer access ---
    // Binds the vertex array, uploading changed data; false when there is nothing to draw.
    bool Bind();
    // Offset (in indices) and count of a sub-mesh in the index buffer.
    int indexOffset(int subMesh) const;
    int indexCount(int subMesh) const;
    void ReleaseGpu() override;

private:
    struct BlendShape {
        std::string name;
        float weight = 100;
        std::vector<Vector3> dv, dn;
    };
    void Touch() { gpuDirty_ = true; }

    std::vector<Vector3> vertices_, normals_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<std::vector<int>> subMeshes_;
    std::vector<BlendShape> blendShapes_;
    mutable Bounds bounds_;
    mutable bool boundsDirty_ = true;
    bool dynamic_ = false;
    bool gpuDirty_ = true;
    bool indicesDirty_ = true;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::size_t vboCapacity_ = 0;
    std::vector<int> offsets_;
};

}  // namespace engine
