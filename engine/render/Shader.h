#pragma once
// Shaders: GLSL programs with render state (queue, blending, depth, culling) and keyword
// variants. A material picks a shader by name; enabling keyword "X" on the material compiles
// the variant with `#define X` (only keywords the source mentions make variants).
//
// Built in: "Standard" (lit: "_Color", "_MainTex" with scale/offset, "_EmissionColor"; like
// "CarPaint", it multiplies in the mesh's vertex colours),
// "CarPaint" (lit two-colour paint "_Color"/"_Color2" mixed by "_PaintMask", and four dent slots:
// keywords "DEFORM1".."DEFORM4", vectors "_Deform1".."_Deform4" = local centre xyz, radius w),
// "Unlit", "Transparent" (alpha blended, "_TintColor"), "Additive" ("_TintColor"), "Skybox"
// ("_SkyColor", "_HorizonColor", "_GroundColor"), and "Hidden/Blit" for plain copies.
//
// Writing a shader: give the fragment stage (and optionally the vertex stage) as GLSL bodies;
// the engine prepends `#version 330 core`, the keyword defines and its inputs (see the
// header text in Shader.cpp: vertex attributes, per-instance data, camera and light uniforms,
// EngineVertex(position, normal), EngineLighting(albedo, normal), output o_Color).

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/math/Vector4.h"
#include "engine/render/GpuResource.h"

namespace engine {

enum class BlendMode { Opaque = 0, Alpha = 1, Additive = 2, Premultiplied = 3 };
enum class CullMode { Off = 0, Front = 1, Back = 2 };

namespace RenderQueue {
constexpr int kBackground = 1000;
constexpr int kGeometry = 2000;
constexpr int kAlphaTest = 2450;
constexpr int kTransparent = 3000;
constexpr int kOverlay = 4000;
}  // namespace RenderQueue

struct ShaderDesc {
    std::string name;
    std::string vertex;  // empty: the engine's standard vertex stage
    std::string fragment;
    int renderQueue = RenderQueue::kGeometry;
    BlendMode blend = BlendMode::Opaque;
    bool zWrite = true;
    bool zTest = true;
    CullMode cull = CullMode::Back;
    // Defaults of properties a material does not set: textures by built-in name ("white",
    // "black", "gray", "particle"), others as vectors (floats in x).
    std::map<std::string, std::string> defaultTextures;
    std::map<std::string, Vector4> defaults;
};

// One linked variant.
// The texture unit the main light's shadow map is bound to while lit shaders draw.
constexpr int kShadowMapUnit = 15;

struct ShaderProgram {
    unsigned id = 0;
    struct Uniform {
        std::string name;
        int location = -1;
        unsigned type = 0;
        int unit = -1;  // texture unit of samplers
    };
    std::vector<Uniform> uniforms;
    // Engine inputs, -1 when unused.
    int viewProj = -1, view = -1, cameraPos = -1, billboard = -1, time = -1, lightDir = -1, lightColor = -1,
        ambient = -1, projectionParams = -1, shadowMatrix = -1, shadowParams = -1;
    bool failed = false;
};

class Shader final : public Object, public GpuResource {
public:
    explicit Shader(ShaderDesc desc);
    ~Shader() override;

    // A built-in or registered shader; null (and one logged error per name) when unknown.
    static std::shared_ptr<Shader> Find(const std::string& name);
    // Adds a shader under desc.name, replacing one of the same name.
    static std::shared_ptr<Shader> Register(ShaderDesc desc);

    const ShaderDesc& desc() const { return desc_; }
    int renderQueue() const { return desc_.renderQueue; }
    // Whether a keyword changes this shader (it appears in the source).
    bool UsesKeyword(const std::string& keyword) const;

    // The program for these keywords (sorted, only used ones), compiled on first use. Null
    // when no context exists or it does not compile (logged once).
    ShaderProgram* GetProgram(const std::vector<std::string>& keywords);
    void ReleaseGpu() override;

private:
    ShaderDesc desc_;
    std::unordered_map<std::string, std::unique_ptr<ShaderProgram>> variants_;
};

}  // namespace engine
