#pragma once
// Materials: a shader, its property values (colours, vectors, floats, textures with scale and
// offset), enabled keywords and a render queue. Materials are shared assets (std::shared_ptr):
// renderers that share one draw together; a renderer's own copy comes from
// Renderer::material(). MaterialPropertyBlock holds per-renderer overrides that leave the
// shared material untouched.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector4.h"

namespace engine {

class Shader;
class Texture;
struct ShaderProgram;

// Properties the renderer passes per drawn object rather than per material ("_Color",
// "_Color2", "_MainTex_ST", "_Tiling", "_Offset" and the dent spheres "_Deform1".."_Deform4"):
// materials, and property blocks, that differ only in these still draw in one instanced call.
bool IsPerInstanceProperty(const std::string& name);

// Named values of one material or block. Colours, vectors and floats are all kept as vectors
// (a float in x); "<texture>_ST" holds a texture's scale (xy) and offset (zw).
class PropertySheet {
public:
    void SetVector(const std::string& name, const Vector4& v) {
        vectors_[name] = v;
        ++version_;
    }
    void SetTexture(const std::string& name, std::shared_ptr<Texture> t) {
        textures_[name] = std::move(t);
        ++version_;
    }
    const Vector4* FindVector(const std::string& name) const {
        auto it = vectors_.find(name);
        return it == vectors_.end() ? nullptr : &it->second;
    }
    // Null when unset; an entry set to null means "no texture".
    const std::shared_ptr<Texture>* FindTexture(const std::string& name) const {
        auto it = textures_.find(name);
        return it == textures_.end() ? nullptr : &it->second;
    }
    bool empty() const { return vectors_.empty() && textures_.empty(); }
    void Clear() {
        vectors_.clear();
        textures_.clear();
        ++version_;
    }
    const std::unordered_map<std::string, Vector4>& vectors() const { return vectors_; }
    const std::unordered_map<std::string, std::shared_ptr<Texture>>& textures() const { return textures_; }
    unsigned version() const { return version_; }

private:
    std::unordered_map<std::string, Vector4> vectors_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> textures_;
    unsigned version_ = 0;
};

class Material final : public Object {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    // By shader name; an unknown name gives the "Standard" shader (the error is logged).
    explicit Material(const std::string& shaderName);
    // A copy with its own identity (what a renderer's instanced material is).
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    static std::shared_ptr<Material> Create(const std::string& shaderName) {
        return std::make_shared<Material>(shaderName);
    }

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> shader);

    // -1: the shader's queue.
    int renderQueue() const;
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    // Shortcuts for "_Color" and "_MainTex".
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
    Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
    void SetMainTextureScale(Vector2 s) { SetTextureScale("_MainTex", s); }
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(Vector2 o) { SetTextureOffset("_MainTex", o); }

    void SetColor(const std::string& name, const Color& c) { props_.SetVector(name, Vector4(c)); }
    Color GetColor(const std::string& name) const;
    void SetVector(const std::string& name, const Vector4& v) { props_.SetVector(name, v); }
    Vector4 GetVector(const std::string& name) const;
    void SetFloat(const std::string& name, float f) { props_.SetVector(name, {f, 0, 0, 0}); }
    float GetFloat(const std::string& name) const { return GetVector(name).x; }
    void SetInt(const std::string& name, int i) { SetFloat(name, float(i)); }
    int GetInt(const std::string& name) const { return int(GetFloat(name)); }
    void SetTexture(const std::string& name, std::shared_ptr<Texture> t) {
        props_.SetTexture(name, std::move(t));
    }
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;
    void SetTextureScale(const std::string& name, Vector2 s);
    Vector2 GetTextureScale(const std::string& name) const;
    void SetTextureOffset(const std::string& name, Vector2 o);
    Vector2 GetTextureOffset(const std::string& name) const;
    // Set on this material, or given a default by its shader.
    bool HasProperty(const std::string& name) const;

    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    bool IsKeywordEnabled(const std::string& keyword) const;
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }
    // Keywords that make a variant of the current shader, sorted.
    const std::vector<std::string>& activeKeywords() const;

    // Copies the property values of another material (not its shader).
    void CopyPropertiesFromMaterial(const Material& other);

    const PropertySheet& properties() const { return props_; }
    // Changes whenever a property, keyword or the shader changes.
    unsigned version() const { return props_.version() + stateVersion_; }

    // The compiled program of the shader and keywords (cached; null when unavailable).
    ShaderProgram* program() const;

    // Materials that draw the same way apart from per-instance properties (a renderer's own
    // copy with dents, say) have the same key and BatchesWith each other.
    std::uint64_t batchKey() const;
    bool BatchesWith(const Material& other) const;

private:
    std::shared_ptr<Shader> shader_;
    PropertySheet props_;
    std::vector<std::string> keywords_;
    mutable std::vector<std::string> active_;
    mutable bool activeDirty_ = true;
    int renderQueue_ = -1;
    unsigned stateVersion_ = 0;
    mutable ShaderProgram* program_ = nullptr;
    mutable unsigned programState_ = ~0u, programContext_ = 0;
    mutable std::uint64_t batchKey_ = 0;
    mutable unsigned batchVersion_ = ~0u;
};

class MaterialPropertyBlock {
public:
    void SetColor(const std::string& name, const Color& c) { props_.SetVector(name, Vector4(c)); }
    void SetVector(const std::string& name, const Vector4& v) { props_.SetVector(name, v); }
    void SetFloat(const std::string& name, float f) { props_.SetVector(name, {f, 0, 0, 0}); }
    void SetInt(const std::string& name, int i) { SetFloat(name, float(i)); }
    void SetTexture(const std::string& name, std::shared_ptr<Texture> t) {
        props_.SetTexture(name, std::move(t));
    }
    // Zero / null when not set here.
    Color GetColor(const std::string& name) const;
    Vector4 GetVector(const std::string& name) const;
    float GetFloat(const std::string& name) const { return GetVector(name).x; }
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;
    bool HasProperty(const std::string& name) const;
    bool isEmpty() const { return props_.empty(); }
    void Clear() { props_.Clear(); }
    const PropertySheet& properties() const { return props_; }

private:
    PropertySheet props_;
};

}  // namespace engine
