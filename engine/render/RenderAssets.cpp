/*
 * Turns JSON descriptions from scene and template data into shared meshes, textures and materials.
 * A string generally refers to something that exists already, a registered asset, a built-in
 * texture or an image path, while an object describes something to make. Results of mesh and
 * material descriptions are kept under the description's text, and render textures under their
 * name, so repeated use gives the same object. Failures return null with the reason in `error`.
 * The functions in `detail` adapt all this to the field codecs, which pass a LoadContext for
 * resolving content paths.
 */
#include "engine/render/RenderAssets.h"

#include <filesystem>
#include <map>

#include "engine/core/ClassState.h"
#include "engine/data/Content.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
std::map<std::string, std::shared_ptr<Mesh>> g_meshes;
std::map<std::string, std::shared_ptr<Material>> g_materials;
std::map<std::string, std::shared_ptr<RenderTexture>> g_targets;
// Inline descriptions already made, by their text.
std::map<std::string, std::shared_ptr<Mesh>> g_inlineMeshes;
std::map<std::string, std::shared_ptr<Material>> g_inlineMaterials;
// Empties every table above in one go; a new table has to be added here too. Assets still held
// elsewhere live on through their shared pointers.
ClassState g_resetAssets{[] {
    g_meshes.clear();
    g_materials.clear();
    g_targets.clear();
    g_inlineMeshes.clear();
    g_inlineMaterials.clear();
}};

// Reads exactly n numbers. Values are written as they are read, so a failure can leave `out` half
// filled: [1, "a"] with n = 2 sets out[0] and then returns false. Use `out` only after true.
bool ReadVec(const nlohmann::json& j, int n, float* out) {
    if (!j.is_array() || int(j.size()) != n) return false;
    for (int i = 0; i < n; ++i) {
        if (!j[std::size_t(i)].is_number()) return false;
        out[i] = j[std::size_t(i)].get<float>();
    }
    return true;
}

bool ReadColor(const nlohmann::json& j, Color& c, std::string& error) {
    // The codec's interface asks for a context, but a colour refers to no objects or files, so
    // this one finds nothing and ignores deferred work.
    struct NoContext final : LoadContext {
        GameObject* FindObject(const std::string&) override { return nullptr; }
        GameObject* FindTemplate(const std::string&, std::string&) override { return nullptr; }
        void Defer(std::function<bool(std::string&)>) override {}
        std::string ContentPath(const std::string& r) const override { return r; }
    } none;
    return FieldCodec<Color>::Read(j, c, none, error);
}

// Decodes an image held in a mounted bundle. The error names the bundle and the entry, because
// there is no path on disk to point to.
std::shared_ptr<Texture> LoadMountedTexture(const ContentRoot& root, const std::string& name, std::string& error) {
    std::string bytes;
    if (!root.Read(name, bytes, error)) return nullptr;
    auto t = std::make_shared<Texture2D>(1, 1);
    if (!t->LoadImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) {
        error = root.DisplayName() + ": '" + name + "' is not an image";
        return nullptr;
    }
    t->SetName(name);
    return t;
}

// Prefixes a message with the field it came from. A material whose "texture" is "../a.png"
// reports: 'texture': texture paths are relative to the content folder: '../a.png'.
std::string Where(const std::string& key, const std::string& error) {
    return "'" + key + "': " + error;
}
}  // namespace

// A mesh keeps a name it already has, whereas RegisterMaterial always renames. Registering a name
// again replaces the entry; objects holding the earlier asset keep it.
void RenderAssets::RegisterMesh(const std::string& name, std::shared_ptr<Mesh> mesh) {
    if (mesh && mesh->name().empty()) mesh->SetName(name);
    g_meshes[name] = std::move(mesh);
}
void RenderAssets::RegisterMaterial(const std::string& name, std::shared_ptr<Material> material) {
    if (material) material->SetName(name);
    g_materials[name] = std::move(material);
}
// A name registered with a null mesh gives the same result as an unknown one.
std::shared_ptr<Mesh> RenderAssets::FindMesh(const std::string& name) {
    auto it = g_meshes.find(name);
    return it == g_meshes.end() ? nullptr : it->second;
}
std::shared_ptr<Material> RenderAssets::FindMaterial(const std::string& name) {
    auto it = g_materials.find(name);
    return it == g_materials.end() ? nullptr : it->second;
}
// Finds targets that MakeTexture has made; nothing is created here.
std::shared_ptr<RenderTexture> RenderAssets::FindRenderTexture(const std::string& name) {
    auto it = g_targets.find(name);
    return it == g_targets.end() ? nullptr : it->second;
}

std::shared_ptr<Mesh> RenderAssets::MakeMesh(const nlohmann::json& j, std::string& error) {
    if (j.is_string()) {
        if (auto m = FindMesh(j.get<std::string>())) return m;
        error = "no mesh named '" + j.get<std::string>() + "'";
        return nullptr;
    }
    if (!j.is_object() || !j.contains("primitive") || !j["primitive"].is_string()) {
        error = "expected a mesh name or {\"primitive\": box|cylinder|sphere|plane|quad, ...}";
        return nullptr;
    }
    // The JSON library sorts object keys, so the order in which fields are written does not
    // matter. The numbers' spelling does: a radius of 1 and one of 1.0 give different texts and
    // therefore two meshes.
    std::string key = j.dump();
    if (auto it = g_inlineMeshes.find(key); it != g_inlineMeshes.end()) return it->second;
    std::string kind = j["primitive"].get<std::string>();
    // A missing or non-numeric value silently falls back to the default, unlike a bad "size",
    // which is refused.
    auto num = [&](const char* k, float def) {
        return j.contains(k) && j[k].is_number() ? j[k].get<float>() : def;
    };
    // Counts must be written as integers: 24.0 is not one and gives the default.
    auto whole = [&](const char* k, int def) {
        return j.contains(k) && j[k].is_number_integer() ? j[k].get<int>() : def;
    };
    std::shared_ptr<Mesh> m;
    float s[3] = {1, 1, 1};
    if (kind == "box") {
        if (j.contains("size") && !ReadVec(j["size"], 3, s))
            return error = "'size' must be 3 numbers", nullptr;
        m = Mesh::CreateBox({s[0], s[1], s[2]}, whole("subdivisions", 1));
    } else if (kind == "cylinder") {
        m = Mesh::CreateCylinder(num("radius", 0.5f), num("height", 2.f), whole("segments", 24));
    } else if (kind == "sphere") {
        m = Mesh::CreateSphere(num("radius", 0.5f), whole("segments", 24), whole("rings", 16));
    } else if (kind == "plane") {
        // A plane is 10 by 10 unless "size" says otherwise; the other shapes that use s start from
        // 1.
        s[0] = s[1] = 10;
        if (j.contains("size") && !ReadVec(j["size"], 2, s))
            return error = "'size' must be 2 numbers", nullptr;
        m = Mesh::CreatePlane({s[0], s[1]}, whole("subdivisions", 1));
    } else if (kind == "quad") {
        if (j.contains("size") && !ReadVec(j["size"], 2, s))
            return error = "'size' must be 2 numbers", nullptr;
        m = Mesh::CreateQuad({s[0], s[1]});
    } else {
        error = "unknown primitive '" + kind + "' (box, cylinder, sphere, plane, quad)";
        return nullptr;
    }
    // Reached only on success, so a faulty description is checked and reported anew each time.
    // Everyone using the same description gets this same mesh.
    g_inlineMeshes[key] = m;
    return m;
}

std::shared_ptr<Texture> RenderAssets::MakeTexture(const nlohmann::json& j, LoadContext* ctx,
                                                   std::string& error) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // The built-in names are tested before any path, so they hide files with exactly these
        // names.
        if (s == "white") return Texture2D::whiteTexture();
        if (s == "black") return Texture2D::blackTexture();
        if (s == "gray") return Texture2D::grayTexture();
        if (s == "particle") return Texture2D::particleTexture();
        // The test looks for two dots anywhere, so a name like "smoke..png" is refused as well.
        if (s.find("..") != std::string::npos || (!s.empty() && s[0] == '/')) {
            error = "texture paths are relative to the content folder: '" + s + "'";
            return nullptr;
        }
        if (ctx) {
            // A picture of a mounted bundle has no file of its own: it is decoded from memory.
            std::error_code ec;
            // A loose file at the content path wins over the bundle's picture. The error_code
            // overload makes a failed file check count as "no such file" instead of throwing.
            if (auto root = Content::FindMounted(s); root && !std::filesystem::is_regular_file(ctx->ContentPath(s), ec))
                return LoadMountedTexture(*root, s, error);
        }
        auto t = Texture2D::Load(ctx ? ctx->ContentPath(s) : s, &error);
        return t;
    }
    if (j.is_object() && j.contains("renderTexture") && j["renderTexture"].is_string()) {
        std::string name = j["renderTexture"].get<std::string>();
        // Indexing creates an empty entry when the name is new; it is filled below or removed
        // again.
        auto& slot = g_targets[name];
        // The first description fixes size, depth and filter. Later ones with the same name get
        // the existing target whatever they ask for, so {"renderTexture": "mirror"} is enough to
        // refer to it.
        if (!slot) {
            int w = j.value("width", 256), h = j.value("height", 256), d = j.value("depth", 24);
            if (w < 1 || h < 1 || w > 8192 || h > 8192) {
                // Removes the empty entry so that a corrected description can still create the
                // target. `slot` refers to that entry and must not be used after this.
                g_targets.erase(name);
                error = "render texture '" + name + "': size must be 1..8192";
                return nullptr;
            }
            slot = std::make_shared<RenderTexture>(w, h, d);
            slot->SetName(name);
            // Clamped because the number is cast straight to the enum.
            slot->SetFilterMode(FilterMode(std::clamp(j.value("filter", 1), 0, 2)));
        }
        return slot;
    }
    error = "expected an image path, a built-in texture name or {\"renderTexture\": name, ...}";
    return nullptr;
}

// Builds the material step by step and gives up at the first faulty field. An inline "name" only
// labels the material: it is not entered among the registered ones, so FindMaterial does not find
// it by that name.
std::shared_ptr<Material> RenderAssets::MakeMaterial(const nlohmann::json& j, LoadContext* ctx,
                                                     std::string& error) {
    if (j.is_string()) {
        if (auto m = FindMaterial(j.get<std::string>())) return m;
        error = "no material named '" + j.get<std::string>() + "'";
        return nullptr;
    }
    if (!j.is_object()) {
        error = "expected a material name or a material description";
        return nullptr;
    }
    std::string key = j.dump();
    // Equal descriptions share one material, so a change made to it shows on everything that uses
    // it.
    if (auto it = g_inlineMaterials.find(key); it != g_inlineMaterials.end()) return it->second;
    std::string shaderName = j.value("shader", "Standard");
    auto shader = Shader::Find(shaderName);
    if (!shader) {
        error = "unknown shader '" + shaderName + "'";
        return nullptr;
    }
    auto m = std::make_shared<Material>(shader);
    if (j.contains("name") && j["name"].is_string()) m->SetName(j["name"].get<std::string>());
    Color c;
    // Short field names for common colour properties. The first pair is spelled out so that the
    // compiler can deduce the element type of the list.
    for (auto [field, prop] : {std::pair{"color", "_Color"},
                               {"color2", "_Color2"},
                               {"emission", "_EmissionColor"},
                               {"tint", "_TintColor"}}) {
        if (!j.contains(field)) continue;
        if (!ReadColor(j[field], c, error)) return error = Where(field, error), nullptr;
        m->SetColor(prop, c);
    }
    float v[4];
    if (j.contains("texture")) {
        auto t = MakeTexture(j["texture"], ctx, error);
        // A texture that cannot be made refuses the whole material instead of leaving the slot
        // empty. Where reads the old message before it is overwritten.
        if (!t) return error = Where("texture", error), nullptr;
        m->SetMainTexture(t);
    }
    if (j.contains("textureScale")) {
        if (!ReadVec(j["textureScale"], 2, v)) return error = "'textureScale' must be 2 numbers", nullptr;
        m->SetMainTextureScale({v[0], v[1]});
    }
    if (j.contains("textureOffset")) {
        if (!ReadVec(j["textureOffset"], 2, v)) return error = "'textureOffset' must be 2 numbers", nullptr;
        m->SetMainTextureOffset({v[0], v[1]});
    }
    // Gives the named group, or null when it is absent or not an object, so a group of the wrong
    // type is skipped without an error. The pointer refers into j.
    auto map = [&](const char* k) -> const nlohmann::json* {
        if (!j.contains(k)) return nullptr;
        return j[k].is_object() ? &j[k] : nullptr;
    };
    // Runs after the short names, so "_Color" in this group replaces the value from "color".
    if (auto* cs = map("colors"))
        for (auto& [name, val] : cs->items()) {
            if (!ReadColor(val, c, error)) return error = Where(name, error), nullptr;
            m->SetColor(name, c);
        }
    if (auto* vs = map("vectors"))
        for (auto& [name, val] : vs->items()) {
            if (!ReadVec(val, 4, v)) return error = Where(name, "expected 4 numbers"), nullptr;
            m->SetVector(name, {v[0], v[1], v[2], v[3]});
        }
    if (auto* fs = map("floats"))
        for (auto& [name, val] : fs->items()) {
            if (!val.is_number()) return error = Where(name, "expected a number"), nullptr;
            m->SetFloat(name, val.get<float>());
        }
    // Each entry takes the same forms as "texture", including a render texture, which lets a
    // material show what a camera drew.
    if (auto* ts = map("textures"))
        for (auto& [name, val] : ts->items()) {
            auto t = MakeTexture(val, ctx, error);
            if (!t) return error = Where(name, error), nullptr;
            m->SetTexture(name, t);
        }
    // Unlike the groups above, a wrong type here is an error.
    if (j.contains("keywords")) {
        if (!j["keywords"].is_array()) return error = "'keywords' must be a list of names", nullptr;
        for (auto& k : j["keywords"]) {
            if (!k.is_string()) return error = "'keywords' must be a list of names", nullptr;
            m->EnableKeyword(k.get<std::string>());
        }
    }
    if (j.contains("renderQueue")) {
        if (!j["renderQueue"].is_number_integer())
            return error = "'renderQueue' must be a whole number", nullptr;
        m->SetRenderQueue(j["renderQueue"].get<int>());
    }
    // Stored only once every field has been accepted, so a half-built material is never handed out
    // later.
    g_inlineMaterials[key] = m;
    return m;
}

namespace detail {
// The reverse of the string form: an asset is written as its name, and no asset as JSON null.
nlohmann::json AssetName(const Object* o) {
    if (!o) return nullptr;
    return o->name();
}
// The context goes unused, since meshes are registered or computed and need no content path.
std::shared_ptr<Mesh> MakeMeshFn::Run(const nlohmann::json& j, LoadContext&, std::string& e) {
    return RenderAssets::MakeMesh(j, e);
}
std::shared_ptr<Material> MakeMaterialFn::Run(const nlohmann::json& j, LoadContext& c, std::string& e) {
    return RenderAssets::MakeMaterial(j, &c, e);
}
std::shared_ptr<Texture> MakeTextureFn::Run(const nlohmann::json& j, LoadContext& c, std::string& e) {
    return RenderAssets::MakeTexture(j, &c, e);
}
std::shared_ptr<Texture2D> MakeTexture2DFn::Run(const nlohmann::json& j, LoadContext& c, std::string& e) {
    auto t = std::dynamic_pointer_cast<Texture2D>(RenderAssets::MakeTexture(j, &c, e));
    // An empty message here means a texture was made but is of another kind. If making it failed,
    // MakeTexture's own message is kept. This relies on `e` being empty on entry.
    if (!t && e.empty()) e = "expected an image, not a render texture";
    return t;
}
std::shared_ptr<RenderTexture> MakeRenderTextureFn::Run(const nlohmann::json& j, LoadContext& c,
                                                        std::string& e) {
    // Strings are refused up front because they stand for images. For an object MakeTexture
    // returns a render texture or null, so the cast below loses nothing.
    if (!j.is_object())
        return e = "expected {\"renderTexture\": name, \"width\": .., \"height\": ..}", nullptr;
    auto t = std::dynamic_pointer_cast<RenderTexture>(RenderAssets::MakeTexture(j, &c, e));
    return t;
}
// Shaders can only be named, not described inline.
std::shared_ptr<Shader> MakeShaderFn::Run(const nlohmann::json& j, LoadContext&, std::string& e) {
    if (!j.is_string()) return e = "expected a shader name", nullptr;
    auto s = Shader::Find(j.get<std::string>());
    if (!s) e = "unknown shader '" + j.get<std::string>() + "'";
    return s;
}
}  // namespace detail

}  // namespace engine
