/*
 * Resolves a material's values in layers and caches what the renderer derives from them. A vector
 * read tries the material's own PropertySheet, then the shader's defaults, then a built-in value.
 * Shader and keyword changes raise stateVersion_ and mark the active keyword list dirty, while
 * property edits raise the sheet's own version. program() is cached against the first counter and
 * batchKey() against the sum of both. Equal batch keys only suggest that two materials can be
 * grouped; BatchesWith confirms it by comparing values.
 */
#include "engine/render/Material.h"

#include <algorithm>

#include "engine/render/GpuResource.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
// Values a property reads as when neither the material nor its shader sets it.
Vector4 BuiltinDefault(const std::string& name) {
    // The length test keeps the subtraction from wrapping on short names. "_MainTex_ST" yields
    // scale (1,1) and offset (0,0), so an unset texture transform changes nothing.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "_ST") == 0) return {1, 1, 0, 0};
    if (name == "_Color" || name == "_Color2" || name == "_TintColor" || name == "_Tiling")
        return {1, 1, 1, 1};
    return {};
}
std::shared_ptr<Shader> OrStandard(std::shared_ptr<Shader> s) {
    return s ? s : Shader::Find("Standard");
}
}  // namespace

Material::Material(std::shared_ptr<Shader> shader) : shader_(OrStandard(std::move(shader))) {
    SetName(shader_ ? shader_->name() : "Material");
}

Material::Material(const std::string& shaderName) : Material(Shader::Find(shaderName)) {}

// The caches start in their initial state, so the copy rebuilds its own keywords, program and key
// on first use. Shader and textures are shared by pointer.
Material::Material(const Material& other)
    : Object(),
      shader_(other.shader_),
      props_(other.props_),
      keywords_(other.keywords_),
      renderQueue_(other.renderQueue_) {
    SetName(other.name() + " (Instance)");
}

// Property values and keywords stay; keywords the new shader does not use just drop out of
// activeKeywords().
void Material::SetShader(std::shared_ptr<Shader> shader) {
    shader_ = OrStandard(std::move(shader));
    activeDirty_ = true;
    ++stateVersion_;
}

int Material::renderQueue() const {
    if (renderQueue_ >= 0) return renderQueue_;
    return shader_ ? shader_->renderQueue() : RenderQueue::kGeometry;
}

Color Material::GetColor(const std::string& name) const {
    return Color(GetVector(name));
}

Vector4 Material::GetVector(const std::string& name) const {
    if (auto* v = props_.FindVector(name)) return *v;
    if (shader_) {
        auto& d = shader_->desc().defaults;
        if (auto it = d.find(name); it != d.end()) return it->second;
    }
    return BuiltinDefault(name);
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
    if (auto* t = props_.FindTexture(name)) return *t;
    return nullptr;
}

// Scale and offset share one vector, so each setter reads it first to preserve the other half.
// From (1,1,0,0), scale (2,3) stores (2,3,0,0), and a later offset (0.5,0) stores (2,3,0.5,0).
void Material::SetTextureScale(const std::string& name, Vector2 s) {
    Vector4 st = GetVector(name + "_ST");
    SetVector(name + "_ST", {s.x, s.y, st.z, st.w});
}
Vector2 Material::GetTextureScale(const std::string& name) const {
    Vector4 st = GetVector(name + "_ST");
    return {st.x, st.y};
}
void Material::SetTextureOffset(const std::string& name, Vector2 o) {
    Vector4 st = GetVector(name + "_ST");
    SetVector(name + "_ST", {st.x, st.y, o.x, o.y});
}
Vector2 Material::GetTextureOffset(const std::string& name) const {
    Vector4 st = GetVector(name + "_ST");
    return {st.z, st.w};
}

bool Material::HasProperty(const std::string& name) const {
    if (props_.FindVector(name) || props_.FindTexture(name)) return true;
    if (!shader_) return false;
    auto& d = shader_->desc();
    return d.defaults.count(name) || d.defaultTextures.count(name) ||
           d.fragment.find(name) != std::string::npos || d.vertex.find(name) != std::string::npos;
}

void Material::EnableKeyword(const std::string& keyword) {
    // Returning early keeps the list free of duplicates and the version unchanged, so the cached
    // program and batch key survive.
    if (IsKeywordEnabled(keyword)) return;
    keywords_.push_back(keyword);
    activeDirty_ = true;
    ++stateVersion_;
}

void Material::DisableKeyword(const std::string& keyword) {
    auto it = std::find(keywords_.begin(), keywords_.end(), keyword);
    if (it == keywords_.end()) return;
    keywords_.erase(it);
    activeDirty_ = true;
    ++stateVersion_;
}

bool Material::IsKeywordEnabled(const std::string& keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// Sorting makes the order of enabling irrelevant, which batchKey() and BatchesWith rely on. The
// returned reference is to a cache that is refilled in place after a keyword or shader change.
const std::vector<std::string>& Material::activeKeywords() const {
    if (activeDirty_) {
        active_.clear();
        for (auto& k : keywords_)
            if (shader_ && shader_->UsesKeyword(k)) active_.push_back(k);
        std::sort(active_.begin(), active_.end());
        activeDirty_ = false;
    }
    return active_;
}

// The shader and render queue stay this material's own, so the copied keywords must be filtered
// again.
void Material::CopyPropertiesFromMaterial(const Material& other) {
    props_ = other.props_;
    keywords_ = other.keywords_;
    activeDirty_ = true;
    ++stateVersion_;
}

ShaderProgram* Material::program() const {
    unsigned context = GpuResource::contextGeneration();
    // Comparing stateVersion_ rather than version() means property edits cause no new program
    // lookup. A new context generation does. A null result is cached too.
    if (programState_ != stateVersion_ || programContext_ != context) {
        program_ = shader_ ? shader_->GetProgram(activeKeywords()) : nullptr;
        programState_ = stateVersion_;
        programContext_ = context;
    }
    return program_;
}

bool IsPerInstanceProperty(const std::string& n) {
    // "_Deform" is 7 characters, plus one digit: "_Deform4" passes, "_Deform5" and "_Deform10" do
    // not.
    if (n.size() == 8 && n.compare(0, 7, "_Deform") == 0) return n[7] >= '1' && n[7] <= '4';
    return n == "_Color" || n == "_Color2" || n == "_MainTex_ST" || n == "_Tiling" || n == "_Offset";
}

// The key mixes in a pointer address and std::hash results, so it is meaningful only within one
// run. Different materials may collide.
std::uint64_t Material::batchKey() const {
    if (batchVersion_ == version()) return batchKey_;
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    const Shader* s = shader_.get();
    mix(&s, sizeof s);
    int queue = renderQueue();
    mix(&queue, sizeof queue);
    // The extra byte is the string's terminating zero. It separates keywords, so "AB","C" and
    // "A","BC" feed different bytes to the hash.
    for (const std::string& k : activeKeywords()) mix(k.data(), k.size() + 1);
    // Unordered maps: combine the entries' hashes in an order-free way.
    std::uint64_t entries = 0;
    for (auto& [name, v] : props_.vectors()) {
        if (IsPerInstanceProperty(name)) continue;
        std::uint64_t e = std::hash<std::string>{}(name) * 31 + std::hash<float>{}(v.x);
        e = e * 31 + std::hash<float>{}(v.y);
        e = e * 31 + std::hash<float>{}(v.z);
        entries += e * 31 + std::hash<float>{}(v.w);
    }
    for (auto& [name, t] : props_.textures())
        entries += std::hash<std::string>{}(name) * 131 + std::hash<const void*>{}(t.get());
    mix(&entries, sizeof entries);
    batchKey_ = h;
    batchVersion_ = version();
    return h;
}

bool Material::BatchesWith(const Material& o) const {
    if (this == &o) return true;
    if (shader_ != o.shader_ || renderQueue() != o.renderQueue() || activeKeywords() != o.activeKeywords())
        return false;
    auto covered = [](const PropertySheet& a, const PropertySheet& b) {
        for (auto& [name, v] : a.vectors()) {
            if (IsPerInstanceProperty(name)) continue;
            const Vector4* w = b.FindVector(name);
            if (!w || !(w->x == v.x && w->y == v.y && w->z == v.z && w->w == v.w)) return false;
        }
        for (auto& [name, t] : a.textures()) {
            const std::shared_ptr<Texture>* u = b.FindTexture(name);
            if (!u || u->get() != t.get()) return false;
        }
        return true;
    };
    // Both directions are needed: checking only the smaller sheet against the larger would miss an
    // extra property. A value set to its default still differs from an unset one.
    return covered(props_, o.props_) && covered(o.props_, props_);
}

Color MaterialPropertyBlock::GetColor(const std::string& name) const {
    return Color(GetVector(name));
}
// There is no fallback to a shader here, so a stored zero and an unset name read alike;
// HasProperty tells them apart.
Vector4 MaterialPropertyBlock::GetVector(const std::string& name) const {
    auto* v = props_.FindVector(name);
    return v ? *v : Vector4{};
}
std::shared_ptr<Texture> MaterialPropertyBlock::GetTexture(const std::string& name) const {
    auto* t = props_.FindTexture(name);
    return t ? *t : nullptr;
}
bool MaterialPropertyBlock::HasProperty(const std::string& name) const {
    return props_.FindVector(name) || props_.FindTexture(name);
}

}  // namespace engine
