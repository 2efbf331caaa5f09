/*
 * Turns glTF bytes into a Model and builds GameObject trees from it. Load answers from a cache or
 * reads the content file and passes it to Read, which parses with tinygltf, lets Converter check
 * and convert the result, then replaces meshes and materials by equal pooled ones. During
 * conversion a Refusal exception ends the work at the first fault, and Read turns it into an error
 * text and a null model. The conversion mirrors the x axis, so positions, normals, rotations,
 * triangle order and collider centres must change together. Build and Instantiate only read the
 * finished Model.
 */
#include "engine/render/Model.h"

#include <btBulletCollisionCommon.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/JsonNesting.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/data/Content.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// Thrown inside the reader, caught in Read.
struct Refusal {
    // Holds the whole text shown to the caller, file name included, because Read copies it into
    // its error unchanged; other exceptions get the file name put in front there.
    std::string message;
};
[[noreturn]] void Refuse(const std::string& why) {
    throw Refusal{why};
}

std::string Index(const char* what, std::size_t i) {
    return std::string(what) + " " + std::to_string(i);
}

// --- file access for external buffers and images: only inside the content directory ---
struct Files {
    std::string baseDirectory;  // content-relative; empty allows nothing
};

bool FileExists(const std::string& path, void* user) {
    auto* files = static_cast<Files*>(user);
    if (files->baseDirectory.empty()) return false;
    std::string error;
    return !Content::Path(path, &error).empty() && Content::Exists(path);
}
std::string ExpandFilePath(const std::string& path, void*) {
    return path;
}
bool ReadWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto* files = static_cast<Files*>(user);
    if (files->baseDirectory.empty()) {
        if (err) *err += "external file '" + path + "' not allowed here\n";
        return false;
    }
    std::string text, why;
    if (!Content::ReadText(path, text, why)) {
        if (err) *err += why + "\n";
        return false;
    }
    out->assign(text.begin(), text.end());
    return true;
}
bool WriteWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "models are read only\n";
    return false;
}

// Images stay encoded until a material needs them (decoded by Texture2D).
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void*) {
    // A negative size gives an empty vector. Success is reported even then, which moves the
    // failure to TextureAt: a broken picture stops the model only when a converted material uses
    // it.
    image->image.assign(bytes, bytes + std::max(size, 0));
    image->width = image->height = -1;
    return true;
}

// Copies a tinygltf value tree by recursion. Depth 64 is the last one converted and anything below
// it becomes null, which bounds the stack. Types without a case, such as absent extras, also
// become null, so callers test is_object() before looking up keys.
nlohmann::json ToJson(const tinygltf::Value& v, int depth = 0) {
    if (depth > 64) return nullptr;
    switch (v.Type()) {
        case tinygltf::BOOL_TYPE:
            return v.Get<bool>();
        case tinygltf::INT_TYPE:
            return v.Get<int>();
        case tinygltf::REAL_TYPE:
            return v.Get<double>();
        case tinygltf::STRING_TYPE:
            return v.Get<std::string>();
        case tinygltf::ARRAY_TYPE: {
            nlohmann::json a = nlohmann::json::array();
            for (std::size_t i = 0; i < v.ArrayLen(); ++i) a.push_back(ToJson(v.Get(int(i)), depth + 1));
            return a;
        }
        case tinygltf::OBJECT_TYPE: {
            nlohmann::json o = nlohmann::json::object();
            for (const auto& key : v.Keys()) o[key] = ToJson(v.Get(key), depth + 1);
            return o;
        }
        default:
            return nullptr;
    }
}

// --- accessors ---
int ComponentSize(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            return 0;
    }
}
int ComponentCount(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR:
            return 1;
        case TINYGLTF_TYPE_VEC2:
            return 2;
        case TINYGLTF_TYPE_VEC3:
            return 3;
        case TINYGLTF_TYPE_VEC4:
            return 4;
        default:
            return 0;
    }
}

// A checked view of one accessor's elements.
class View {
public:
    // Checks run from accessor to buffer view to buffer, each index being tested before it is
    // used. Once the constructor returns, element i below count() lies fully inside the buffer,
    // and that is why Float and Index do no range checks of their own.
    View(const tinygltf::Model& m, int index, const std::string& where) : where_(where) {
        if (index < 0 || std::size_t(index) >= m.accessors.size())
            Refuse(where + ": no accessor " + std::to_string(index));
        const tinygltf::Accessor& a = m.accessors[std::size_t(index)];
        where_ = where + " (accessor " + std::to_string(index) + ")";
        if (a.sparse.isSparse) Refuse(where_ + ": sparse accessors are not supported");
        componentType_ = a.componentType;
        components_ = ComponentCount(a.type);
        int size = ComponentSize(a.componentType);
        if (components_ == 0 || size == 0) Refuse(where_ + ": unsupported element type");
        normalized_ = a.normalized;
        count_ = a.count;
        elementSize_ = std::size_t(size) * std::size_t(components_);
        if (a.bufferView < 0 || std::size_t(a.bufferView) >= m.bufferViews.size())
            Refuse(where_ + ": no buffer view " + std::to_string(a.bufferView));
        const tinygltf::BufferView& bv = m.bufferViews[std::size_t(a.bufferView)];
        if (bv.buffer < 0 || std::size_t(bv.buffer) >= m.buffers.size())
            Refuse(where_ + ": buffer view " + std::to_string(a.bufferView) + " names no buffer");
        const std::vector<unsigned char>& data = m.buffers[std::size_t(bv.buffer)].data;
        if (bv.byteOffset > data.size() || bv.byteLength > data.size() - bv.byteOffset)
            Refuse(where_ + ": buffer view " + std::to_string(a.bufferView) + " lies outside its buffer");
        stride_ = bv.byteStride ? bv.byteStride : elementSize_;
        if (stride_ < elementSize_) Refuse(where_ + ": byte stride smaller than an element");
        if (count_ > 0) {
            // offset + stride × (count − 1) + element ≤ view length, without overflow
            std::size_t avail = bv.byteLength;
            // With 100 bytes available, offset 4, element size 12 and stride 32, (100 - 4 - 12) /
            // 32 is 2, so at most 3 elements fit: the third ends at byte 80, a fourth would end at
            // 112.
            if (a.byteOffset > avail || elementSize_ > avail - a.byteOffset ||
                (count_ - 1) > (avail - a.byteOffset - elementSize_) / stride_)
                Refuse(where_ + ": " + std::to_string(count_) + " elements run past the end of buffer view " +
                       std::to_string(a.bufferView));
        }
        base_ = data.data() + bv.byteOffset + a.byteOffset;
    }

    std::size_t count() const { return count_; }
    int components() const { return components_; }
    // Float divides integers by their type's maximum whatever the accessor says, so an accessor of
    // plain integers has to be stopped here when `needNormalized` is set. Index accessors pass
    // false because Index returns the raw number.
    void Expect(int components, std::initializer_list<int> types, bool needNormalized) const {
        bool typeOk = std::find(types.begin(), types.end(), componentType_) != types.end();
        if (components_ != components || !typeOk) Refuse(where_ + ": unexpected element type");
        if (needNormalized && componentType_ != TINYGLTF_COMPONENT_TYPE_FLOAT && !normalized_)
            Refuse(where_ + ": integer values must be normalized");
    }
    // Needs i < count() and c < components(). The component size comes from the element size: four
    // unsigned shorts take 8 bytes, so c = 3 reads at byte 6 of the element. Call Expect first,
    // since a component type without a case gives 0.
    float Float(std::size_t i, int c) const {
        const unsigned char* p =
            base_ + i * stride_ + std::size_t(c) * (elementSize_ / std::size_t(components_));
        switch (componentType_) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                // Copied with memcpy because the bytes need not be aligned for a float. NaN and
                // infinity become 0, which keeps them out of bounds and normals.
                std::memcpy(&f, p, 4);
                return std::isfinite(f) ? f : 0.f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return float(*p) / 255.f;
            case TINYGLTF_COMPONENT_TYPE_BYTE:
                // The signed range has one more negative step: -128 / 127 is about -1.008 and is
                // clamped to -1.
                return std::max(float(static_cast<std::int8_t>(*p)) / 127.f, -1.f);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t u;
                std::memcpy(&u, p, 2);
                return float(u) / 65535.f;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t s;
                std::memcpy(&s, p, 2);
                return std::max(float(s) / 32767.f, -1.f);
            }
            default:
                return 0.f;
        }
    }
    // Reads the whole element i as a vertex index. The default branch copies 4 bytes, so Expect
    // must have limited the type to the three unsigned ones before the first call.
    std::uint32_t Index(std::size_t i) const {
        const unsigned char* p = base_ + i * stride_;
        switch (componentType_) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return *p;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t u;
                std::memcpy(&u, p, 2);
                return u;
            }
            default: {
                std::uint32_t u;
                std::memcpy(&u, p, 4);
                return u;
            }
        }
    }
    const std::string& where() const { return where_; }

private:
    std::string where_;
    const unsigned char* base_ = nullptr;
    std::size_t count_ = 0, stride_ = 0, elementSize_ = 0;
    int componentType_ = 0, components_ = 0;
    bool normalized_ = false;
};

// Missing components count as 1, so {0.5, 0.2} becomes (0.5, 0.2, 1, 1) and an empty list gives
// opaque white.
Color ColorOf(const std::vector<double>& v) {
    auto at = [&](std::size_t i, float d) { return i < v.size() ? float(v[i]) : d; };
    return Color(at(0, 1), at(1, 1), at(2, 1), at(3, 1));
}

// Converts one parsed file. It keeps a reference to the tinygltf model, so that model must live as
// long as the converter. Textures and materials are made on first use and stored by their glTF
// index, so primitives naming the same index get the same object. Materials that no primitive
// names are neither converted nor checked.
class Converter {
public:
    Converter(const tinygltf::Model& m, std::string file) : m_(m), file_(std::move(file)) {}

    // Fills the three output vectors, which belong to the Model that Read is making. The slot
    // vectors get their size first because MaterialAt and TextureAt index them while meshes
    // convert. Nodes come before the parent check, since ConvertNode has then refused child
    // indices that are out of range.
    std::shared_ptr<Model> Run(std::shared_ptr<Model> out, std::vector<Model::Node>& nodes,
                               std::vector<int>& roots, std::vector<Model::MeshEntry>& meshes) {
        materials_.resize(m_.materials.size());
        textures_.resize(m_.textures.size());
        meshes.resize(m_.meshes.size());
        for (std::size_t i = 0; i < m_.meshes.size(); ++i) meshes[i] = ConvertMesh(i);
        nodes.resize(m_.nodes.size());
        for (std::size_t i = 0; i < m_.nodes.size(); ++i) nodes[i] = ConvertNode(i);
        // The scene's roots; without a scene, every node that is nobody's child.
        std::vector<int> parents(m_.nodes.size(), -1);
        for (std::size_t i = 0; i < nodes.size(); ++i)
            for (int c : nodes[i].children) {
                // A node listed twice, by two parents or by the same one, is refused, as is a node
                // that is its own child. With one parent per node the walk below cannot reach a
                // node from a root by two paths.
                if (parents[std::size_t(c)] >= 0 || c == int(i))
                    Refuse(file_ + ": node " + std::to_string(c) + " has more than one parent");
                parents[std::size_t(c)] = int(i);
            }
        if (!m_.scenes.empty()) {
            int s = m_.defaultScene >= 0 ? m_.defaultScene : 0;
            if (std::size_t(s) >= m_.scenes.size()) Refuse(file_ + ": no scene " + std::to_string(s));
            for (int n : m_.scenes[std::size_t(s)].nodes) {
                if (n < 0 || std::size_t(n) >= nodes.size())
                    Refuse(file_ + ": scene " + std::to_string(s) + " names no node " + std::to_string(n));
                if (parents[std::size_t(n)] >= 0)
                    Refuse(file_ + ": scene root " + std::to_string(n) + " is also a child");
                roots.push_back(n);
            }
        } else {
            for (std::size_t i = 0; i < nodes.size(); ++i)
                if (parents[i] < 0) roots.push_back(int(i));
        }
        // A cycle leaves nodes that no root reaches; they would never be built.
        std::vector<int> depth(nodes.size(), -1);
        // Walks the tree with an explicit stack instead of recursion, so a very deep file ends in
        // a refusal rather than a stack overflow. The walk ends because roots have no parent and
        // other nodes have at most one, so no cycle can be entered from a root.
        std::vector<std::pair<int, int>> stack;
        for (int r : roots) stack.push_back({r, 0});
        while (!stack.empty()) {
            auto [n, d] = stack.back();
            stack.pop_back();
            // Roots have depth 0, so kMaxNodeDepth levels are allowed. BuildNode stops at the same
            // limit without a message; refusing here means no accepted model loses nodes to it.
            if (std::size_t(d) >= Model::kMaxNodeDepth)
                Refuse(file_ + ": nodes nested deeper than " + std::to_string(Model::kMaxNodeDepth));
            depth[std::size_t(n)] = d;
            for (int c : nodes[std::size_t(n)].children) stack.push_back({c, d + 1});
        }
        return out;
    }

private:
    // Decodes on first use and keeps the result per texture index, so two glTF textures that share
    // an image but differ in sampler get separate Texture2D objects. The slot is filled last,
    // after the checks have passed.
    std::shared_ptr<Texture2D> TextureAt(int index, const std::string& where) {
        if (index < 0 || std::size_t(index) >= m_.textures.size())
            Refuse(where + ": no texture " + std::to_string(index));
        auto& slot = textures_[std::size_t(index)];
        if (slot) return slot;
        const tinygltf::Texture& t = m_.textures[std::size_t(index)];
        if (t.source < 0 || std::size_t(t.source) >= m_.images.size())
            Refuse(where + ": texture " + std::to_string(index) + " has no image");
        const tinygltf::Image& img = m_.images[std::size_t(t.source)];
        bool mips = true;
        FilterMode filter = FilterMode::Bilinear;
        TextureWrapMode wrap = TextureWrapMode::Repeat;
        if (t.sampler >= 0) {
            if (std::size_t(t.sampler) >= m_.samplers.size())
                Refuse(where + ": texture " + std::to_string(index) + " names no sampler");
            const tinygltf::Sampler& s = m_.samplers[std::size_t(t.sampler)];
            // NEAREST and LINEAR are the two minification filters without mipmaps; an unset filter
            // or a mipmap one keeps mips on.
            mips = !(s.minFilter == TINYGLTF_TEXTURE_FILTER_NEAREST ||
                     s.minFilter == TINYGLTF_TEXTURE_FILTER_LINEAR);
            if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST) filter = FilterMode::Point;
            if (s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE) wrap = TextureWrapMode::Clamp;
        }
        auto tex = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, mips);
        if (img.image.empty() || !tex->LoadImage(img.image))
            Refuse(where + ": image " + std::to_string(t.source) + " is not a readable picture");
        tex->SetFilterMode(filter);
        tex->SetWrapMode(wrap);
        tex->SetName(img.name.empty() ? img.uri : img.name);
        slot = tex;
        return tex;
    }

    std::shared_ptr<Material> MaterialAt(int index, const std::string& where) {
        if (index < 0) {
            if (!defaultMaterial_) defaultMaterial_ = std::make_shared<Material>(Shader::Find("Standard"));
            return defaultMaterial_;
        }
        if (std::size_t(index) >= m_.materials.size())
            Refuse(where + ": no material " + std::to_string(index));
        auto& slot = materials_[std::size_t(index)];
        if (slot) return slot;
        const tinygltf::Material& g = m_.materials[std::size_t(index)];
        const std::string at = file_ + ": " + Index("material", std::size_t(index));
        nlohmann::json extras = ToJson(g.extras);
        bool blend = g.alphaMode == "BLEND";
        std::string shaderName = blend ? "Transparent" : "Standard";
        if (extras.is_object() && extras.contains("shader")) {
            if (!extras["shader"].is_string()) Refuse(at + ": extras 'shader' must be a name");
            shaderName = extras["shader"].get<std::string>();
        }
        auto shader = Shader::Find(shaderName);
        if (!shader) Refuse(at + ": unknown shader '" + shaderName + "'");
        auto mat = std::make_shared<Material>(shader);
        mat->SetName(g.name);
        Color base = ColorOf(g.pbrMetallicRoughness.baseColorFactor);
        // The tint colour is set only when blending still uses the Transparent shader. A BLEND
        // material whose extras name Standard gets `_Color` instead.
        mat->SetColor(blend && shaderName == "Transparent" ? "_TintColor" : "_Color", base);
        if (g.pbrMetallicRoughness.baseColorTexture.index >= 0)
            mat->SetMainTexture(TextureAt(g.pbrMetallicRoughness.baseColorTexture.index, at));
        // A black emissive factor is also what a file that says nothing yields, so
        // `_EmissionColor` is written only when some channel is above 0 and otherwise keeps the
        // material's own default.
        if (g.emissiveFactor.size() >= 3 &&
            (g.emissiveFactor[0] > 0 || g.emissiveFactor[1] > 0 || g.emissiveFactor[2] > 0))
            mat->SetColor("_EmissionColor",
                          ColorOf({g.emissiveFactor[0], g.emissiveFactor[1], g.emissiveFactor[2], 1}));
        // Runs after the standard glTF values, so an extras entry of the same name wins over them.
        if (extras.is_object()) ApplyExtras(*mat, extras, at);
        slot = mat;
        return mat;
    }

    // Reads the optional engine settings: four sections that map property names to values, then
    // keywords and the render queue. Absent keys are skipped, wrong types refuse the file, and
    // keys not looked up here have no effect.
    void ApplyExtras(Material& mat, const nlohmann::json& x, const std::string& at) {
        // Writes just the entries the array has, so the caller's defaults fill the rest: the
        // colour [1, 0.5, 0] keeps alpha 1 from `c`. `hi` must not exceed 4, the size of `out`.
        auto numbers = [&](const nlohmann::json& v, std::size_t lo, std::size_t hi, const std::string& key,
                           float out[4]) {
            if (!v.is_array() || v.size() < lo || v.size() > hi)
                Refuse(at + ": extras '" + key + "' must be " + std::to_string(lo) + " to " +
                       std::to_string(hi) + " numbers");
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_number()) Refuse(at + ": extras '" + key + "' must hold numbers");
                out[i] = v[i].get<float>();
            }
        };
        auto section = [&](const char* key) -> const nlohmann::json* {
            auto it = x.find(key);
            if (it == x.end()) return nullptr;
            if (!it->is_object()) Refuse(at + ": extras '" + key + "' must be an object");
            return &*it;
        };
        if (auto* cs = section("colors"))
            for (auto& [name, v] : cs->items()) {
                float c[4] = {1, 1, 1, 1};
                numbers(v, 3, 4, name, c);
                mat.SetColor(name, Color(c[0], c[1], c[2], c[3]));
            }
        if (auto* vs = section("vectors"))
            for (auto& [name, v] : vs->items()) {
                float c[4] = {0, 0, 0, 0};
                numbers(v, 4, 4, name, c);
                mat.SetVector(name, {c[0], c[1], c[2], c[3]});
            }
        if (auto* fs = section("floats"))
            for (auto& [name, v] : fs->items()) {
                if (!v.is_number()) Refuse(at + ": extras '" + name + "' must be a number");
                mat.SetFloat(name, v.get<float>());
            }
        if (auto* ts = section("textures"))
            for (auto& [name, v] : ts->items()) {
                if (!v.is_number_integer()) Refuse(at + ": extras '" + name + "' must be a texture index");
                mat.SetTexture(name, TextureAt(v.get<int>(), at));
            }
        if (auto it = x.find("keywords"); it != x.end()) {
            if (!it->is_array()) Refuse(at + ": extras 'keywords' must be a list of names");
            for (auto& k : *it) {
                if (!k.is_string()) Refuse(at + ": extras 'keywords' must be a list of names");
                mat.EnableKeyword(k.get<std::string>());
            }
        }
        if (auto it = x.find("renderQueue"); it != x.end()) {
            if (!it->is_number_integer()) Refuse(at + ": extras 'renderQueue' must be a whole number");
            mat.SetRenderQueue(it->get<int>());
        }
    }

    // The vertex streams of one mesh, gathered over its primitives.
    struct Streams {
        std::vector<Vector3> pos, nrm;
        std::vector<Vector2> uv;
        std::vector<Color> col;
        // Normals are used only if each gathered primitive has them, while one primitive with UVs
        // or colours is enough to keep that whole stream.
        bool anyNormals = false, allNormals = true, anyUV = false, anyColor = false;
    };

    Model::MeshEntry ConvertMesh(std::size_t mi) {
        const tinygltf::Mesh& gm = m_.meshes[mi];
        const std::string at =
            file_ + ": " + Index("mesh", mi) + (gm.name.empty() ? "" : " '" + gm.name + "'");
        Streams v;
        std::vector<std::vector<int>> subs;
        Model::MeshEntry entry;
        // Primitives that share their vertex attributes share the vertices.
        std::vector<std::pair<std::array<int, 4>, std::size_t>> shared;
        for (std::size_t pi = 0; pi < gm.primitives.size(); ++pi) {
            const tinygltf::Primitive& p = gm.primitives[pi];
            const std::string where = at + ", " + Index("primitive", pi);
            // Mode -1 is a primitive that states no mode; it is treated as triangles.
            if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
                Refuse(where + ": only triangle lists are supported");
            int posIndex = Attribute(p, "POSITION");
            if (posIndex < 0) Refuse(where + ": no POSITION attribute");
            View vp(m_, posIndex, where + ", POSITION");
            vp.Expect(3, {TINYGLTF_COMPONENT_TYPE_FLOAT}, false);
            // Absent attributes enter the key as -1, so a primitive without normals does not match
            // one that has them.
            const std::array<int, 4> key = {posIndex, Attribute(p, "NORMAL"), Attribute(p, "TEXCOORD_0"),
                                            Attribute(p, "COLOR_0")};
            std::size_t first = v.pos.size();
            const std::size_t n = vp.count();
            // On a match nothing is appended and `first` points back to the earlier vertices. Two
            // primitives using the same four accessors with 24 vertices produce 24 vertices in the
            // mesh, not 48.
            auto known = std::find_if(shared.begin(), shared.end(), [&](auto& e) { return e.first == key; });
            if (known != shared.end()) {
                first = known->second;
            } else {
                shared.push_back({key, first});
                ReadVertices(p, where, vp, v);
            }
            std::vector<int> tris;
            if (p.indices >= 0) {
                View iv(m_, p.indices, where + ", indices");
                iv.Expect(1,
                          {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                          false);
                if (iv.count() % 3) Refuse(iv.where() + ": index count is not a multiple of 3");
                tris.reserve(iv.count());
                for (std::size_t i = 0; i < iv.count(); ++i) {
                    std::uint32_t idx = iv.Index(i);
                    // Indices count within the primitive, so the test is against its own vertex
                    // count and the shift comes after: with first = 24, index 5 is stored as 29.
                    // The sum fits an int because ReadVertices caps the total.
                    if (idx >= n)
                        Refuse(iv.where() + ": index " + std::to_string(idx) + " out of range (" +
                               std::to_string(n) + " vertices)");
                    tris.push_back(int(first + idx));
                }
            } else {
                if (n % 3) Refuse(where + ": vertex count is not a multiple of 3");
                for (std::size_t i = 0; i < n; ++i) tris.push_back(int(first + i));
            }
            // The mirror reverses how a triangle turns as seen from its front; put it back.
            for (std::size_t i = 0; i + 2 < tris.size(); i += 3) std::swap(tris[i + 1], tris[i + 2]);
            subs.push_back(std::move(tris));
            // Pushed once per primitive, like `subs`, so material i belongs to sub-mesh i as
            // CollectMeshDraws expects.
            entry.materials.push_back(MaterialAt(p.material, where));
        }
        auto mesh = std::make_shared<Mesh>();
        mesh->SetName(gm.name.empty() ? Index("mesh", mi) : gm.name);
        mesh->SetVertices(std::move(v.pos));
        if (v.anyUV) mesh->SetUVs(std::move(v.uv));
        if (v.anyColor) mesh->SetColors(std::move(v.col));
        mesh->SetSubMeshCount(int(subs.size()));
        for (std::size_t s = 0; s < subs.size(); ++s) mesh->SetTriangles(std::move(subs[s]), int(s));
        // One primitive without normals makes the whole mesh recalculate, because its entries in
        // the stream are just upward fillers.
        if (v.allNormals && v.anyNormals)
            mesh->SetNormals(std::move(v.nrm));
        else
            mesh->RecalculateNormals();
        mesh->RecalculateBounds();
        entry.mesh = mesh;
        return entry;
    }

    static int Attribute(const tinygltf::Primitive& p, const char* name) {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
    }

    // Appends one primitive's vertices (positions already checked as `vp`) to the streams.
    void ReadVertices(const tinygltf::Primitive& p, const std::string& where, const View& vp, Streams& v) {
        const std::size_t first = v.pos.size(), n = vp.count();
        // Indices are ints, so the mesh may hold at most INT_MAX vertices in total. Subtracting
        // from the limit avoids an overflow that first + n could have.
        if (n > std::size_t(std::numeric_limits<int>::max()) - first) Refuse(where + ": too many vertices");
        for (std::size_t i = 0; i < n; ++i)
            v.pos.push_back({-vp.Float(i, 0), vp.Float(i, 1), vp.Float(i, 2)});
        auto sameCount = [&](const View& a) {
            if (a.count() != n)
                Refuse(a.where() + ": " + std::to_string(a.count()) + " elements for " + std::to_string(n) +
                       " vertices");
        };
        v.nrm.resize(first + n, Vector3::up());
        if (int ni = Attribute(p, "NORMAL"); ni >= 0) {
            View a(m_, ni, where + ", NORMAL");
            a.Expect(3, {TINYGLTF_COMPONENT_TYPE_FLOAT}, false);
            sameCount(a);
            for (std::size_t i = 0; i < n; ++i)
                v.nrm[first + i] = {-a.Float(i, 0), a.Float(i, 1), a.Float(i, 2)};
            v.anyNormals = true;
        } else {
            v.allNormals = false;
        }
        v.uv.resize(first + n, Vector2(0, 0));
        if (int ti = Attribute(p, "TEXCOORD_0"); ti >= 0) {
            View a(m_, ti, where + ", TEXCOORD_0");
            a.Expect(2,
                     {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                      TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                     true);
            sameCount(a);
            // The v axis is turned over: glTF puts v = 0 at the top of the image, so 0.25 becomes
            // 0.75.
            for (std::size_t i = 0; i < n; ++i) v.uv[first + i] = {a.Float(i, 0), 1.f - a.Float(i, 1)};
            v.anyUV = true;
        }
        v.col.resize(first + n, Color::white());
        if (int ci = Attribute(p, "COLOR_0"); ci >= 0) {
            View a(m_, ci, where + ", COLOR_0");
            // Expect takes a single component count, so the choice between 3 and 4 is checked
            // first and then passed back as the expected count. Three-component colours get alpha
            // 1.
            if (a.components() != 3 && a.components() != 4)
                Refuse(a.where() + ": colours are 3 or 4 numbers");
            a.Expect(a.components(),
                     {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                      TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                     true);
            sameCount(a);
            for (std::size_t i = 0; i < n; ++i)
                v.col[first + i] = Color(a.Float(i, 0), a.Float(i, 1), a.Float(i, 2),
                                         a.components() == 4 ? a.Float(i, 3) : 1.f);
            v.anyColor = true;
        }
    }

    Model::Node ConvertNode(std::size_t ni) {
        const tinygltf::Node& g = m_.nodes[ni];
        const std::string at = file_ + ": " + Index("node", ni) + (g.name.empty() ? "" : " '" + g.name + "'");
        Model::Node n;
        n.name = g.name.empty() ? Index("Node", ni) : g.name;
        if (g.mesh >= 0) {
            if (std::size_t(g.mesh) >= m_.meshes.size()) Refuse(at + ": no mesh " + std::to_string(g.mesh));
            n.mesh = g.mesh;
        }
        for (int c : g.children) {
            if (c < 0 || std::size_t(c) >= m_.nodes.size())
                Refuse(at + ": no child node " + std::to_string(c));
            n.children.push_back(c);
        }
        auto finite = [&](double d) {
            if (!std::isfinite(d)) Refuse(at + ": transform values must be finite");
            return float(d);
        };
        if (g.matrix.size() == 16) {
            // Column-major; no shear: columns are the scaled axes.
            float c[4][3];
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 3; ++row) c[col][row] = finite(g.matrix[std::size_t(col * 4 + row)]);
            Vector3 axis[3];
            for (int i = 0; i < 3; ++i) axis[i] = {c[i][0], c[i][1], c[i][2]};
            Vector3 s(axis[0].magnitude(), axis[1].magnitude(), axis[2].magnitude());
            if (s.x < 1e-8f || s.y < 1e-8f || s.z < 1e-8f) Refuse(at + ": matrix with a zero scale");
            // A quaternion cannot hold a reflection, so a negative determinant is moved into the x
            // scale. For diag(1, 1, -2) the scale becomes (-1, 1, 2), and dividing the columns
            // leaves diag(-1, 1, -1), a half turn about y.
            if (Vector3::Dot(Vector3::Cross(axis[0], axis[1]), axis[2]) < 0) s.x = -s.x;
            float r[3][3];
            for (int col = 0; col < 3; ++col) {
                float len = col == 0 ? s.x : col == 1 ? s.y : s.z;
                for (int row = 0; row < 3; ++row) r[row][col] = c[col][row] / len;
            }
            Quaternion q = Quaternion::FromRotationMatrix(r);
            n.position = {-c[3][0], c[3][1], c[3][2]};
            // Mirroring x flips the sign of the y and z parts of a rotation. A quarter turn about
            // y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707), while turns about x and the
            // scale stay as they are.
            n.rotation = Quaternion(q.x, -q.y, -q.z, q.w);
            n.scale = s;
        } else {
            if (g.translation.size() == 3)
                n.position = {-finite(g.translation[0]), finite(g.translation[1]), finite(g.translation[2])};
            if (g.rotation.size() == 4) {
                Quaternion q(finite(g.rotation[0]), -finite(g.rotation[1]), -finite(g.rotation[2]),
                             finite(g.rotation[3]));
                float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                n.rotation = len > 1e-6f ? Quaternion(q.x / len, q.y / len, q.z / len, q.w / len)
                                         : Quaternion::identity();
            }
            if (g.scale.size() == 3) n.scale = {finite(g.scale[0]), finite(g.scale[1]), finite(g.scale[2])};
        }
        n.extras = ToJson(g.extras);
        if (n.extras.is_object())
            if (auto it = n.extras.find("collider"); it != n.extras.end()) n.collider = ReadCollider(*it, at);
        return n;
    }

    static Model::Collider ReadCollider(const nlohmann::json& j, const std::string& at) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
            Refuse(at + ": extras 'collider' must be {\"type\": ..., ...}");
        auto vec = [&](const char* key, Vector3 def) {
            auto it = j.find(key);
            if (it == j.end()) return def;
            if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
                !(*it)[2].is_number())
                Refuse(at + ": collider '" + key + "' must be 3 numbers");
            return Vector3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
        };
        Model::Collider c;
        std::string type = j["type"].get<std::string>();
        Vector3 center = vec("center", Vector3::zero());
        // The centre is mirrored like node positions. The size is not, because it spans the same
        // width on both sides of the centre.
        c.center = {-center.x, center.y, center.z};
        if (type == "box") {
            c.kind = Model::Collider::Kind::Box;
            c.size = vec("size", Vector3::one());
        } else if (type == "sphere") {
            c.kind = Model::Collider::Kind::Sphere;
            if (auto it = j.find("radius"); it != j.end()) {
                if (!it->is_number()) Refuse(at + ": collider 'radius' must be a number");
                c.radius = it->get<float>();
            }
        } else {
            // An unknown type does not refuse the file; BuildNode adds no collider for it.
            c.kind = Model::Collider::Kind::Other;
        }
        return c;
    }

    const tinygltf::Model& m_;
    std::string file_;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<std::shared_ptr<Texture2D>> textures_;
    std::shared_ptr<Material> defaultMaterial_;
};

// Meshes and materials with identical contents are shared by every model that has them (the
// kit's wheels, brakes and steering wheels are one mesh in every vehicle file), so their
// renderers draw together. Kept for the runtime's life.
struct SharedPool {
    std::map<std::uint64_t, std::vector<std::shared_ptr<Mesh>>> meshes;
    std::map<std::string, std::shared_ptr<Material>> materials;
};
SharedPool& Pool() {
    static SharedPool pool;
    return pool;
}
// Drops the pool's references by assigning an empty one. Meshes and materials still held by models
// or renderers stay alive through their shared pointers.
ClassState g_resetPool{[] { Pool() = SharedPool{}; }};

// Mixes the raw bytes into `h`, so T must be plain data without padding. The element count goes in
// as well, so that the border between one vector and the next counts towards the hash.
template <class T>
void HashBytes(std::uint64_t& h, const std::vector<T>& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    for (std::size_t i = 0; i < v.size() * sizeof(T); ++i) h = (h ^ p[i]) * 1099511628211ull;
    h = (h ^ v.size()) * 1099511628211ull;
}

// Decides whether two meshes may be shared, since equal hashes prove nothing. The comparison of
// the streams is bytewise, so 0.0 and -0.0 count as different, which costs sharing and no
// correctness. Names are not compared: the pooled mesh keeps the name it came with.
bool SameMesh(const Mesh& a, const Mesh& b) {
    auto eq = [](const auto& x, const auto& y) {
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0;
    };
    if (a.subMeshCount() != b.subMeshCount() || !eq(a.vertices(), b.vertices()) ||
        !eq(a.normals(), b.normals()) || !eq(a.uv(), b.uv()) || !eq(a.colors(), b.colors()))
        return false;
    for (int i = 0; i < a.subMeshCount(); ++i)
        if (a.GetTriangles(i) != b.GetTriangles(i)) return false;
    return true;
}

// Returns the pooled mesh with the same contents, or adds this one. The result may belong to
// several models, so its vertices must be edited through MeshFilter::mesh(), which copies first.
std::shared_ptr<Mesh> ShareMesh(std::shared_ptr<Mesh> mesh) {
    std::uint64_t h = 1469598103934665603ull;
    HashBytes(h, mesh->vertices());
    HashBytes(h, mesh->normals());
    HashBytes(h, mesh->uv());
    HashBytes(h, mesh->colors());
    for (int i = 0; i < mesh->subMeshCount(); ++i) HashBytes(h, mesh->GetTriangles(i));
    auto& bucket = Pool().meshes[h];
    for (auto& known : bucket)
        if (SameMesh(*known, *mesh)) return known;
    bucket.push_back(mesh);
    return mesh;
}

// Builds a text key from shader name, material name, render queue, properties and keywords;
// materials with equal keys become one. Changing the returned material therefore affects each
// model that shares it.
std::shared_ptr<Material> ShareMaterial(std::shared_ptr<Material> m) {
    std::string key = m->shader()->desc().name + "|" + m->name() + "|" + std::to_string(m->renderQueue());
    std::vector<std::string> parts;
    for (auto& [name, v] : m->properties().vectors()) {
        char buf[160];
        // Nine significant digits tell any two different floats apart, so nearly equal colours do
        // not merge.
        std::snprintf(buf, sizeof buf, "%s=%.9g,%.9g,%.9g,%.9g", name.c_str(), double(v.x), double(v.y),
                      double(v.z), double(v.w));
        parts.push_back(buf);
    }
    // Textures go in by address. Each file decodes its own Texture2D objects, so textured
    // materials from two files get different keys even if the pictures match.
    for (auto& [name, t] : m->properties().textures())
        parts.push_back(name + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(t.get())));
    std::sort(parts.begin(), parts.end());
    for (auto& p : parts) key += "|" + p;
    for (auto& k : m->shaderKeywords()) key += "|#" + k;
    auto& slot = Pool().materials[key];
    if (!slot) slot = m;
    return slot;
}

constexpr int kMaxJsonDepth = 128;

std::string FirstLine(std::string s) {
    if (auto cut = s.find("] "); s.rfind("[json.exception", 0) == 0 && cut != std::string::npos)
        s = s.substr(cut + 2);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    // tinygltf reports several lines; the first names the fault.
    if (auto nl = s.find('\n'); nl != std::string::npos) s = s.substr(0, nl);
    return s;
}

}  // namespace

std::map<std::string, Model::Cached, std::less<>>& Model::Cache() {
    static std::map<std::string, Cached, std::less<>> cache;
    return cache;
}

// Returns a model, or null with `error` set; on success `error` is left untouched. An empty
// `baseDirectory` forbids external buffers and images, so just embedded data works then.
std::shared_ptr<Model> Model::Read(const std::uint8_t* data, std::size_t size, std::string_view displayName,
                                   std::string_view baseDirectory, std::string& error) {
    const std::string file(displayName);
    if (size > std::size_t(std::numeric_limits<unsigned int>::max())) {
        error = file + ": file too large";
        return nullptr;
    }
    tinygltf::TinyGLTF loader;
    Files files{std::string(baseDirectory)};
    loader.SetFsCallbacks({&FileExists, &ExpandFilePath, &ReadWholeFile, &WriteWholeFile, &files});
    loader.SetImageLoader(&KeepImageBytes, nullptr);
    tinygltf::Model gm;
    std::string err, warn;
    bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    const std::uint8_t* json = data;
    std::size_t jsonSize = size;
    // In the binary container a 12-byte header is followed by the length of the first chunk at
    // byte 12, its type at 16 and its JSON at 20. The stated length is capped to what is there:
    // 500 in a 100-byte file gives 80.
    if (binary && size >= 20) {
        std::uint32_t chunk;
        std::memcpy(&chunk, data + 12, 4);
        json = data + 20;
        jsonSize = std::min<std::size_t>(chunk, size - 20);
    }
    const std::string_view jsonText(reinterpret_cast<const char*>(json), jsonSize);
    // Measured on the raw text before parsing, since a recursive reader would otherwise use stack
    // in step with the nesting.
    if (JsonNesting(jsonText, kMaxJsonDepth) > kMaxJsonDepth) {
        error = file + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return nullptr;
    }
    bool ok = false;
    try {
        ok = binary ? loader.LoadBinaryFromMemory(&gm, &err, &warn, data, unsigned(size), files.baseDirectory)
                    : loader.LoadASCIIFromString(&gm, &err, &warn, reinterpret_cast<const char*>(data),
                                                 unsigned(size), files.baseDirectory);
    } catch (const std::exception& e) {
        err = e.what();
        ok = false;
    }
    if (!ok) {
        error = file + ": " + (err.empty() ? std::string("not a glTF file") : FirstLine(err));
        return nullptr;
    }
    try {
        auto model = std::make_shared<Model>();
        auto slash = file.find_last_of('/');
        model->name_ = slash == std::string::npos ? file : file.substr(slash + 1);
        // "cars/van.v2.glb" becomes "van.v2". The dot > 0 test keeps a name such as ".glb" from
        // becoming empty.
        if (auto dot = model->name_.find_last_of('.'); dot != std::string::npos && dot > 0)
            model->name_ = model->name_.substr(0, dot);
        Converter(gm, file).Run(model, model->nodes_, model->roots_, model->meshes_);
        // Pooling waits until the whole file has converted, so a refused file adds nothing to the
        // shared pool. Assigning over the entries drops the duplicates this file brought.
        for (MeshEntry& e : model->meshes_) {
            e.mesh = ShareMesh(e.mesh);
            for (auto& m : e.materials) m = ShareMaterial(m);
        }
        return model;
    } catch (const Refusal& r) {
        error = r.message;
    } catch (const std::exception& e) {
        error = file + ": " + e.what();
    }
    return nullptr;
}

// Failures are cached like models: a second call for the same path returns null and the stored
// error without reading the file again.
std::shared_ptr<const Model> Model::Load(std::string_view relative, std::string& error) {
    auto& cache = Cache();
    if (auto it = cache.find(relative); it != cache.end()) {
        error = it->second.error;
        return it->second.model;
    }
    // The entry is made before reading. References into a std::map stay valid when others are
    // added, so `entry` can be filled step by step.
    Cached& entry = cache[std::string(relative)];
    const std::string file = Content::DisplayName(relative);
    std::string text, why;
    std::string pathError;
    if (Content::Path(relative, &pathError).empty()) {
        entry.error = file + ": " + pathError;
    } else if (!Content::ReadText(relative, text, why)) {
        entry.error = file + ": " + why;
    } else {
        std::string dir(relative);
        auto slash = dir.find_last_of('/');
        // "." stands for the content root; an empty directory would make the file callbacks deny
        // external buffers and images. "cars/van.gltf" gives "cars".
        dir = slash == std::string::npos ? "." : dir.substr(0, slash);
        entry.model =
            Read(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), file, dir, entry.error);
    }
    error = entry.error;
    return entry.model;
}

int Model::vertexCount() const {
    int n = 0;
    for (const MeshEntry& m : meshes_) n += m.mesh->vertexCount();
    return n;
}

// Returns one object per root, none of them activated yet; the caller must do that, as Instantiate
// does.
std::vector<GameObject*> Model::Build(Transform* parent, int layer) const {
    std::vector<GameObject*> made;
    for (int r : roots_) made.push_back(BuildNode(r, parent, layer, 0));
    return made;
}

// Adds a root object of the given name, so a model with several roots comes back as one object.
GameObject* Model::Instantiate(const std::string& name, Transform* parent, int layer) const {
    GameObject* root = GameObject::Create(name, parent);
    root->SetLayer(layer);
    // The nodes are built below an object that may already be active: activate each subtree.
    for (GameObject* node : Build(root->transform(), layer)) Runtime::Current().ActivateHierarchy(node);
    return root;
}

// Builds the node and then its children below it. Components are added and set up while the object
// is still unactivated, so they have their values before activation. `depth` is 0 for a root.
GameObject* Model::BuildNode(int index, Transform* parent, int layer, std::size_t depth) const {
    const Node& n = nodes_[std::size_t(index)];
    GameObject* go = GameObject::CreateUnactivated(n.name, parent, nullptr);
    go->SetLayer(layer);
    Transform* t = go->transform();
    t->SetLocalPosition(n.position);
    t->SetLocalRotation(n.rotation);
    t->SetLocalScale(n.scale);
    if (n.mesh >= 0) {
        const MeshEntry& m = meshes_[std::size_t(n.mesh)];
        go->AddComponent<MeshFilter>()->SetSharedMesh(m.mesh);
        go->AddComponent<MeshRenderer>()->SetSharedMaterials(m.materials);
    }
    if (n.collider) {
        if (n.collider->kind == Collider::Kind::Box) {
            auto* box = go->AddComponent<BoxCollider>();
            box->center = n.collider->center;
            box->size = n.collider->size;
        } else if (n.collider->kind == Collider::Kind::Sphere) {
            auto* sphere = go->AddComponent<SphereCollider>();
            sphere->center = n.collider->center;
            sphere->radius = n.collider->radius;
        }
    }
    if (depth + 1 < kMaxNodeDepth)
        for (int c : n.children) BuildNode(c, t, layer, depth + 1);
    return go;
}

}  // namespace engine
