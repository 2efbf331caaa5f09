#pragma once
// Holds the mesh a MeshRenderer on the same object draws.

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter final : public Component {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> m) {
        mesh_ = std::move(m);
        owned_ = false;
    }
    // This object's own copy of the mesh (made on first use), for editing its vertices
    // without changing other objects that share the mesh.
    std::shared_ptr<Mesh> mesh();
    void SetMesh(std::shared_ptr<Mesh> m) { SetSharedMesh(std::move(m)); }

    std::shared_ptr<Mesh> mesh_;

private:
    bool owned_ = false;
};

}  // namespace engine
