#pragma once
// Mesh building and glTF writing shared by our content generators (tools/kitgen for the
// vehicles, tools/citygen for the city pieces). Only for tools: the game never links it.
//
// Geometry is made in the game's axes (+X right, +Y up, +Z forward, metres) out of flat-shaded
// faces, one sub-mesh per material slot, and mirrored into glTF's right-handed axes when
// written. Everything here is deterministic: the same calls write the same bytes.

#include <tiny_gltf.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace meshkit {

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b);
float Dot(V3 a, V3 b);
V3 Norm(V3 a);
V3 Lerp(V3 a, V3 b, float t);

struct RGBA {
    float r = 1, g = 1, b = 1, a = 1;
};

// Paint regions: u in a two-colour paint mask (left half primary, right half secondary).
enum Region { PRIMARY, SECONDARY };

// One node's mesh: flat-shaded faces, a sub-mesh per material slot (in slot order).
struct MeshData {
    explicit MeshData(std::uint32_t seed = 1) : rng(seed) {}
    std::mt19937 rng;
    std::vector<V3> pos, nrm;
    std::vector<std::array<float, 2>> uv;
    std::vector<RGBA> col;
    std::map<int, std::vector<std::uint32_t>> subs;
    // Multiplies the vertex colour of the faces added from now on (flat-coloured pieces that
    // share one white material carry their colour here).
    RGBA tint;
    // Texture coordinates of the faces added from now on: none (the paint-mask regions), or a
    // planar projection (world metres x scale + offset) onto the face's own plane.
    bool projectUV = false;
    float uvScaleU = 1, uvScaleV = 1, uvOffsetU = 0, uvOffsetV = 0;

    // A convex polygon with an outward normal (any winding; the writer orders it).
    void Face(const std::vector<V3>& pts, V3 outward, int mat, Region region = PRIMARY, float shade = 1.f);
    // The same with explicit texture coordinates, one per point.
    void FaceUV(const std::vector<V3>& pts, const std::vector<std::array<float, 2>>& uvs, V3 outward, int mat,
                float shade = 1.f);
    std::size_t vertices() const { return pos.size(); }
};

// A box with chamfered edges: centre c, half extents h, chamfer e (capped below every half
// extent).
void ChamferBox(MeshData& m, V3 c, V3 h, float e, int mat, Region region = PRIMARY);
// A tapered box: bottom rectangle at y0 (x ±w0, z z0..z1), top at y1 (x ±w1, z t0..t1).
void Taper(MeshData& m, float y0, float y1, float w0, float w1, float z0, float z1, float t0, float t1, int mat,
           Region region = PRIMARY, float cx = 0);
// A pane on a quad face (corners a b c d in order), inset by `inset` of its size, pushed out
// by `lift` along `out`; both sides are drawn.
void Pane(MeshData& m, V3 a, V3 b, V3 c, V3 d, V3 out, float insetU, float insetV, float lift, int mat,
          Region region = PRIMARY);
// An upright prism of `sides` faces (a cylinder at many sides) from y0 to y1, radius r0 at
// the bottom and r1 at the top, centred on (cx, cz); closed at both ends.
void Prism(MeshData& m, V3 base, float height, float r0, float r1, int sides, int mat, float turn = 0);

// Bounds of a mesh relative to `origin`: a box collider description.
nlohmann::json BoxOf(const MeshData& m, V3 origin);

struct Node {
    std::string name;
    V3 position;
    V3 scale{1, 1, 1};
    float yawDeg = 0;  // rotation about +Y
    int mesh = -1;
    nlohmann::json extras;  // collider and part data
    std::vector<int> children;
};

// What one file holds: meshes, nodes and the scene's root nodes.
struct Model {
    std::vector<MeshData> meshes;
    std::vector<Node> nodes;
    std::vector<int> roots;
    nlohmann::json info;  // written into the scene's extras
};
int AddMesh(Model& v, MeshData m);

// A glTF document being written into one binary buffer.
struct Writer {
    tinygltf::Model m;
    std::vector<unsigned char>& bin() { return m.buffers[0].data; }

    explicit Writer(const std::string& generator);
    int View(const void* data, std::size_t bytes, int target);
    int Accessor(int view, int componentType, int type, std::size_t count, bool normalized = false,
                 std::vector<double> mn = {}, std::vector<double> mx = {});
    // An embedded PNG texture; `exact` turns mipmapping off (small lookup textures).
    int Png(const std::vector<unsigned char>& rgba, int w, int h, const std::string& name, bool exact,
            bool repeat = false);
};

tinygltf::Value ToValue(const nlohmann::json& j);
// Rounds to 1/10000 so that written numbers do not depend on float noise.
double R3(double d);
int WriteMesh(Writer& w, const MeshData& d, const std::string& name);
// Writes the model's meshes and nodes (materials already added to `w`) as a .glb file; the
// scene is named `sceneName`, the buffer `bufferName`. Returns false when it cannot be written.
// `drawnVertices` receives the vertices drawn over all nodes.
bool WriteModel(Writer& w, const Model& v, const std::string& sceneName, const std::string& bufferName,
                const std::filesystem::path& file, std::size_t& drawnVertices);
// A PNG file from RGBA pixels.
void WritePng(const std::filesystem::path& file, int w, int h, const std::vector<unsigned char>& rgba);

}  // namespace meshkit
