#pragma once
// Models: glTF 2.0 files (.glb, or .gltf with its buffers and images beside it) read into
// meshes, materials and a node tree, kept once per file, and built as objects under a parent
// (scene and template files place them with {"model": "models/sedan.glb", ...}, see
// engine/data/SceneFile.h).
//
// What a file gives:
//   - meshes: every triangle primitive of a glTF mesh becomes one sub-mesh of one Mesh, drawn
//     with the primitive's material; positions, normals (computed when absent), first UV set
//     and first colour set. Nodes that use the same glTF mesh share one Mesh (editing goes
//     through MeshFilter::mesh(), which copies).
//   - materials: base colour factor ("_Color") and texture ("_MainTex"), emissive factor
//     ("_EmissionColor"); alpha mode BLEND draws "Transparent" (base colour as "_TintColor").
//     The material's extras may name another shader and set its properties:
//       {"shader": "CarPaint", "colors": {"_Color2": [1, 1, 1, 1]}, "floats": {"_Glossiness": 0.7},
//        "vectors": {...}, "textures": {"_PaintMask": 0}, "keywords": [...], "renderQueue": 2000}
//     ("textures" by glTF texture index). A sampler without mipmap filtering gives a texture
//     without mipmaps, so small lookup textures keep their exact values at a distance.
//   - nodes: names, translation/rotation/scale (or a matrix without shear), meshes. A node whose
//     extras hold {"collider": {"type": "box", "center": [x, y, z], "size": [x, y, z]}} or
//     {"collider": {"type": "sphere", "center": [...], "radius": r}} gets that collider (local
//     to the node); other collider types are descriptions for the placing data and add nothing.
//
// Axes: glTF is right-handed (+Y up, +Z forward, +X to the model's left); the engine is
// left-handed with +X to the right, so X is mirrored on reading (positions, normals, rotations,
// colliders) and triangles keep their order (the mirror turns glTF's counter-clockwise front
// faces into the engine's clockwise ones). glTF's UV origin is the top left; v is flipped.
//
// Errors: a file that is missing or malformed (bad JSON, an accessor outside its buffer, an
// index past the vertices, a truncated binary, ...) is refused as a whole, with one message
// naming the file and the fault. Buffers and images outside the content directory are never
// read.

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ClassState.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

namespace engine {

class GameObject;
class Material;
class Mesh;
class Transform;

class Model {
public:
    struct Collider {
        enum class Kind { Box, Sphere, Other } kind = Kind::Box;
        Vector3 center;
        Vector3 size = Vector3::one();
        float radius = 0.5f;
    };
    struct Node {
        std::string name;
        Vector3 position;
        Quaternion rotation = Quaternion::identity();
        Vector3 scale = Vector3::one();
        int mesh = -1;  // index into meshes(), -1 for none
        std::vector<int> children;
        std::optional<Collider> collider;
        nlohmann::json extras;  // the node's extras as written (null when none)
    };
    struct MeshEntry {
        std::shared_ptr<Mesh> mesh;
        std::vector<std::shared_ptr<Material>> materials;  // one per sub-mesh
    };

    // A model of the content directory ("models/sedan.glb"), read once per runtime. Null,
    // with the reason in `error` (naming the file), when it cannot be used; a refused file is
    // remembered too, so it costs one read and one message however often it is placed.
    static std::shared_ptr<const Model> Load(std::string_view relative, std::string& error);
    // Whether Load was already asked for this file (its error, if any, was reported then).
    static bool WasRead(std::string_view relative) { return Cache().count(relative) > 0; }
    // Reads a model from bytes (.glb when they start with the binary magic, else .gltf JSON).
    // External buffers and images are looked up relative to `baseDirectory` inside the
    // content directory; "" allows none. `displayName` names the file in errors.
    static std::shared_ptr<Model> Read(const std::uint8_t* data, std::size_t size,
                                       std::string_view displayName, std::string_view baseDirectory,
                                       std::string& error);

    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<int>& roots() const { return roots_; }
    const std::vector<MeshEntry>& meshes() const { return meshes_; }
    const std::string& name() const { return name_; }
    int vertexCount() const;

    // Builds the root nodes (and everything below them) as children of `parent`, without
    // activating anything: used while a scene or template is read, before activation. Every
    // object created gets `layer`. Returns the objects made for the root nodes.
    std::vector<GameObject*> Build(Transform* parent, int layer) const;
    // At run time: a new object named `name` under `parent` (or at the root of the active
    // scene) holding the model's nodes, activated like any new object.
    GameObject* Instantiate(const std::string& name, Transform* parent = nullptr, int layer = 0) const;

    // Upper bounds that keep a hostile file from taking the game down.
    static constexpr std::size_t kMaxNodeDepth = 64;

private:
    GameObject* BuildNode(int index, Transform* parent, int layer, std::size_t depth) const;

    std::string name_;
    std::vector<Node> nodes_;
    std::vector<int> roots_;
    std::vector<MeshEntry> meshes_;

    struct Cached {
        std::shared_ptr<const Model> model;
        std::string error;
    };
    static std::map<std::string, Cached, std::less<>>& Cache();
    static inline ClassState resetStatics{[] { Cache().clear(); }};
};

}  // namespace engine
