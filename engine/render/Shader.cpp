/*
 * Turns shader descriptions into linked GL programs, one per keyword list, and keeps a registry of
 * shaders by name that fills itself with the built-in ones on first use. Find and Register hand
 * out shared Shader objects; GetProgram puts the keyword defines and a common header in front of
 * each stage, compiles on the first request and caches the outcome, failures included. The common
 * headers hold the transform, billboard, lighting and shadow code, so a shader's own source
 * supplies little more than main. Without a live GL context no program is made or deleted.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <set>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/platform/GL.h"

namespace engine {
namespace {

// Inputs every vertex stage gets. Per-instance data: the object-to-world matrix and the
// renderer's "_Color", "_Color2", "_MainTex" scale/offset and dent spheres "_Deform1".."4" (so
// renderers that differ only in those still draw in one instanced call).
const char* kVertexHeader = R"(
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec3 in_Normal;
layout(location = 2) in vec2 in_UV;
layout(location = 3) in vec4 in_Color;
layout(location = 4) in mat4 i_Model;
layout(location = 8) in vec4 i_Color;
layout(location = 9) in vec4 i_Color2;
layout(location = 10) in vec4 i_ST;
layout(location = 11) in vec4 i_Deform1;
layout(location = 12) in vec4 i_Deform2;
layout(location = 13) in vec4 i_Deform3;
layout(location = 14) in vec4 i_Deform4;
uniform mat4 u_ViewProj;
uniform mat4 u_View;
uniform vec3 _WorldSpaceCameraPos;
uniform int u_Billboard;
uniform vec4 _Time;
uniform mat4 u_ShadowMatrix;   // world to the shadow map's texture space (xy) and depth (z)
out vec3 v_WorldPos;
out vec4 v_ShadowPos;
out vec3 v_Normal;
out vec2 v_UV;
out vec2 v_UV0;
out vec4 v_VertexColor;
out vec4 v_Color;
out vec4 v_Color2;

// Object-space position and normal to clip space, filling the varyings. Billboard mode 1
// (particles): in_Normal = (corner x, corner y, half size), expanded facing the camera. Mode 2
// (lines, trails): in_Normal = tangent x half width, in_UV.y picks the side; the strip turns
// to face the camera.
void EngineVertex(vec3 p, vec3 n) {
    vec3 wp;
    vec3 wn;
    vec3 camRight = vec3(u_View[0][0], u_View[1][0], u_View[2][0]);
    vec3 camUp = vec3(u_View[0][1], u_View[1][1], u_View[2][1]);
    if (u_Billboard == 1) {
        vec3 c = (i_Model * vec4(p, 1.0)).xyz;
        wp = c + (camRight * n.x + camUp * n.y) * n.z;
        wn = normalize(_WorldSpaceCameraPos - c);
    } else if (u_Billboard == 2) {
        vec3 c = (i_Model * vec4(p, 1.0)).xyz;
        float w = length(n);
        vec3 dir = w > 0.0 ? n / w : camRight;
        vec3 toCam = normalize(_WorldSpaceCameraPos - c);
        vec3 side = cross(dir, toCam);
        float sl = length(side);
        side = sl > 1e-5 ? side / sl : camUp;
        wp = c + side * w * (in_UV.y * 2.0 - 1.0);
        wn = toCam;
    } else {
        wp = (i_Model * vec4(p, 1.0)).xyz;
        // The inverse transpose of a rotation-and-scale matrix M is M divided by the squared
        // scale of each axis: exact for transforms without shear, and far cheaper.
        mat3 m = mat3(i_Model);
        vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
        wn = normalize(m * (n / max(s2, vec3(1e-12))));
    }
    v_WorldPos = wp;
    v_ShadowPos = u_ShadowMatrix * vec4(wp, 1.0);
    v_Normal = wn;
    v_UV0 = in_UV;
    v_UV = in_UV * i_ST.xy + i_ST.zw;
    v_VertexColor = in_Color;
    v_Color = i_Color;
    v_Color2 = i_Color2;
    gl_Position = u_ViewProj * vec4(wp, 1.0);
}
)";

// The depth bias grows as the light grazes the surface: ndl 1 gives 1 x the bias, ndl 0.5 gives 2
// x, and ndl near 0 almost 3 x. The shadow strength then blends towards lit: if the four lookups
// add up to 2, the point is half lit, and a strength of 0.8 returns 1 + (0.5 - 1) * 0.8 = 0.6.
// EngineLit scales only the directional part by that, so ambient light remains in full shadow.
const char* kFragmentHeader = R"(
in vec3 v_WorldPos;
in vec4 v_ShadowPos;
in vec3 v_Normal;
in vec2 v_UV;
in vec2 v_UV0;
in vec4 v_VertexColor;
in vec4 v_Color;
in vec4 v_Color2;
uniform vec3 _WorldSpaceCameraPos;
uniform vec3 _LightDir;     // direction the light travels, world space
uniform vec3 _LightColor;   // colour × intensity
uniform vec3 _AmbientColor;
uniform vec4 _Time;
uniform sampler2DShadow u_ShadowMap;
uniform vec4 u_ShadowParams;   // x: on, y: one texel, z: depth bias, w: strength
out vec4 o_Color;

// How much of the main light reaches this point: 1 lit, lower in the shadow of something
// between it and the light. The map compares with bilinear filtering, so four lookups half a
// texel apart weigh a 3 x 3 texel neighbourhood (a soft edge for a quarter of the lookups of
// a 3 x 3 grid); outside the shadow map everything is lit. Callers skip it where the surface
// faces away from the light, which needs no shadow.
float EngineShadow(float ndl) {
    if (u_ShadowParams.x < 0.5) return 1.0;
    vec3 c = v_ShadowPos.xyz / v_ShadowPos.w;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    float z = c.z - u_ShadowParams.z * (1.0 + 2.0 * (1.0 - ndl));
    float h = 0.5 * u_ShadowParams.y;
    float lit = texture(u_ShadowMap, vec3(c.xy + vec2(-h, -h), z)) + texture(u_ShadowMap, vec3(c.xy + vec2(h, -h), z)) +
                texture(u_ShadowMap, vec3(c.xy + vec2(-h, h), z)) + texture(u_ShadowMap, vec3(c.xy + vec2(h, h), z));
    return mix(1.0, lit * 0.25, u_ShadowParams.w);
}

// Ambient plus the main light over `albedo`, the light scaled by `lit`.
vec3 EngineLit(vec3 albedo, float ndl, float lit) {
    return albedo * (_AmbientColor + _LightColor * ndl * lit);
}
vec3 EngineLighting(vec3 albedo, vec3 n) {
    float ndl = max(dot(n, -_LightDir), 0.0);
    return EngineLit(albedo, ndl, ndl > 0.0 ? EngineShadow(ndl) : 0.0);
}
// Lambert plus a soft highlight, for glossy paint; both dim in shadow, and faces turned away
// from the light get neither.
vec3 EngineLightingGloss(vec3 albedo, vec3 n, float gloss) {
    vec3 v = normalize(_WorldSpaceCameraPos - v_WorldPos);
    vec3 h = normalize(v - _LightDir);
    float ndl = max(dot(n, -_LightDir), 0.0);
    float lit = ndl > 0.0 ? EngineShadow(ndl) : 0.0;
    // x^48 by squaring: the same curve as pow() for a fraction of its cost per pixel.
    float x = max(dot(n, h), 0.0);
    float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
    float highlight = x16 * x16 * x16 * gloss;
    return EngineLit(albedo, ndl, lit) + _LightColor * highlight * lit;
}
)";

const char* kStandardVertex = "void main() { EngineVertex(in_Position, in_Normal); }\n";

// The normal is flipped on back faces so that a surface seen from behind is lit for the side in
// view. Emission is added after lighting, so neither the light's angle nor a shadow dims it.
const char* kStandardFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _EmissionColor;
void main() {
    vec4 tex = texture(_MainTex, v_UV);
    // Vertex colours shade the albedo (meshes without them read white).
    vec3 albedo = tex.rgb * v_Color.rgb * v_VertexColor.rgb;
    vec3 n = normalize(v_Normal);
    if (!gl_FrontFacing) n = -n;
    o_Color = vec4(EngineLighting(albedo, n) + _EmissionColor.rgb, tex.a * v_Color.a);
}
)";

// Dents: each enabled slot pushes the vertices inside its sphere towards the middle of the
// part (the same direction for all of them, so split edges stay closed), deepest at the
// centre with a smooth falloff; the normal tilts with the slope of the dent. The spheres come
// per instance, so dented parts of the same mesh still draw together.
const char* kDentVertex = R"(
uniform float _DeformDepth;
void Dent(inout vec3 p, inout vec3 n, vec4 d) {
    float r = d.w;
    if (r <= 0.0) return;
    vec3 off = p - d.xyz;
    float dist = length(off);
    if (dist >= r) return;
    float len = length(d.xyz);
    vec3 dir = len > 1e-4 ? -d.xyz / len : -n;
    float x = 1.0 - dist / r;               // 1 at the centre, 0 at the rim
    float f = x * x * (3.0 - 2.0 * x);
    float depth = _DeformDepth * r;
    p += dir * depth * f;
    // Slope of the dent: d(depth f)/d(dist) along the radial direction.
    float df = -6.0 * x * (1.0 - x) / r;
    vec3 radial = dist > 1e-5 ? off / dist : vec3(0.0);
    vec3 g = depth * df * radial;
    g -= n * dot(g, n);
    n = normalize(n - g);
}
void Dents(inout vec3 p, inout vec3 n) {
#ifdef DEFORM1
    Dent(p, n, i_Deform1);
#endif
#ifdef DEFORM2
    Dent(p, n, i_Deform2);
#endif
#ifdef DEFORM3
    Dent(p, n, i_Deform3);
#endif
#ifdef DEFORM4
    Dent(p, n, i_Deform4);
#endif
}
)";

// Dents are applied in object space, before the model matrix, so a dent scales with its object. A
// slot takes effect only when its DEFORM keyword is defined and its radius is above 0, and each
// dent works on the position and normal left by the one before. With radius 0.4 and _DeformDepth
// 0.5 the centre moves 0.2; halfway to the rim x is 0.5, the falloff is 0.25 * 2 = 0.5, and the
// vertex moves 0.1.
const std::string kCarPaintVertex = std::string(kDentVertex) + R"(
void main() {
    vec3 p = in_Position;
    vec3 n = in_Normal;
    Dents(p, n);
    EngineVertex(p, n);
}
)";

// The shadow map's vertex stage: the dented position and nothing else the fragment stage
// would interpolate.
const std::string kShadowCasterVertex = std::string(kDentVertex) + R"(
void main() {
    vec3 p = in_Position;
    vec3 n = in_Normal;
    Dents(p, n);
    gl_Position = u_ViewProj * (i_Model * vec4(p, 1.0));
}
)";

// The mask is read with v_UV0, the untransformed coordinates, so tiling or shifting _MainTex
// leaves the paint pattern in place. A mask value of 0 gives v_Color and 1 gives v_Color2. Output
// alpha is fixed at 1, whatever the texture or colours hold.
const char* kCarPaintFragment = R"(
uniform sampler2D _MainTex;
uniform sampler2D _PaintMask;
uniform vec4 _EmissionColor;
uniform float _Glossiness;
void main() {
    vec4 tex = texture(_MainTex, v_UV);
    float m = texture(_PaintMask, v_UV0).r;
    vec3 paint = mix(v_Color.rgb, v_Color2.rgb, m) * v_VertexColor.rgb;
    vec3 n = normalize(v_Normal);
    if (!gl_FrontFacing) n = -n;
    o_Color = vec4(EngineLightingGloss(tex.rgb * paint, n, _Glossiness) + _EmissionColor.rgb, 1.0);
}
)";

const char* kUnlitFragment = R"(
uniform sampler2D _MainTex;
void main() {
    vec4 c = texture(_MainTex, v_UV) * v_Color * v_VertexColor;
    o_Color = c;
}
)";

// With ADDITIVE the colour is scaled by alpha here, so fading alpha also fades the light added:
// (1, 0.5, 0) at alpha 0.5 is written as (0.5, 0.25, 0).
const char* kTintedFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _TintColor;
void main() {
    vec4 c = texture(_MainTex, v_UV) * _TintColor * v_Color * v_VertexColor;
#ifdef ADDITIVE
    o_Color = vec4(c.rgb * c.a, c.a);
#else
    o_Color = c;
#endif
}
)";

// Drawn as a full-screen triangle pair at the far plane; the view ray comes from the inverse
// of the camera's view-projection.
const char* kSkyVertex = R"(
uniform mat4 u_InvViewProj;
out vec3 v_Dir;
void main() {
    vec4 far = u_InvViewProj * vec4(in_Position.xy, 1.0, 1.0);
    vec4 near = u_InvViewProj * vec4(in_Position.xy, -1.0, 1.0);
    v_Dir = far.xyz / far.w - near.xyz / near.w;
    v_UV = in_UV;
    gl_Position = vec4(in_Position.xy, 1.0, 1.0);
}
)";

// An exponent below 1 leaves the horizon colour quickly, and the ground side faster than the sky
// side: at y = 0.5 the mix is about 0.66 towards the sky, at y = -0.5 about 0.76 towards the
// ground. The glow is the sun term to the 64th power, which peaks at a quarter of the light
// colour.
const char* kSkyFragment = R"(
in vec3 v_Dir;
uniform vec4 _SkyColor;
uniform vec4 _HorizonColor;
uniform vec4 _GroundColor;
void main() {
    vec3 dir = normalize(v_Dir);
    float y = dir.y;
    // Above the horizon towards the sky colour, below towards the ground (one pow per pixel).
    bool up = y > 0.0;
    vec3 c = mix(_HorizonColor.rgb, up ? _SkyColor.rgb : _GroundColor.rgb, pow(abs(y), up ? 0.6 : 0.4));
    // Sun glow towards the light.
    float sun = max(dot(dir, -_LightDir), 0.0);
    float s2 = sun * sun, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s32 = s16 * s16;
    c += _LightColor * 0.25 * (s32 * s32);
    o_Color = vec4(c, 1.0);
}
)";

// Positions are taken as clip coordinates, so the mesh must span -1 to 1 and no camera matrix
// applies. The varyings not written here, such as v_WorldPos, v_Normal and v_ShadowPos, are
// undefined, so a fragment stage paired with this one must not read them.
const char* kBlitVertex = R"(
void main() {
    v_UV = in_UV;
    v_UV0 = in_UV;
    v_Color = vec4(1.0);
    v_VertexColor = vec4(1.0);
    gl_Position = vec4(in_Position.xy, 0.0, 1.0);
}
)";

const char* kBlitFragment = R"(
uniform sampler2D _MainTex;
void main() { o_Color = texture(_MainTex, v_UV); }
)";

// A function-local static is built on the first call, so static initialisers elsewhere can use the
// registry in whatever order they run. An empty map is the signal that the built-ins have yet to
// be added.
std::map<std::string, std::shared_ptr<Shader>>& Registry() {
    static std::map<std::string, std::shared_ptr<Shader>> r;
    return r;
}
// Names Find has already logged as missing, so that a lookup repeated each frame logs once.
std::set<std::string>& Reported() {
    static std::set<std::string> s;
    return s;
}
// After a reset the next Find or Register sees an empty registry and adds the built-ins anew,
// which also discards custom shaders and replacements. Shaders still held through a shared_ptr
// elsewhere live on, but are no longer the ones Find returns.
ClassState g_resetShaders{[] {
    Registry().clear();
    Reported().clear();
}};

void AddBuiltins() {
    auto& r = Registry();
    // Entries go straight into the map: Register calls this function while the registry is empty,
    // so using it here would recurse without end.
    auto add = [&](ShaderDesc d) {
        // The name is copied before the description is moved from, as the map key is needed
        // afterwards.
        std::string name = d.name;
        r[name] = std::make_shared<Shader>(std::move(d));
    };
    {
        ShaderDesc d;
        d.name = "Standard";
        d.fragment = kStandardFragment;
        d.defaults["_EmissionColor"] = {0, 0, 0, 0};
        add(d);
    }
    {
        ShaderDesc d;
        d.name = "CarPaint";
        d.vertex = kCarPaintVertex;
        d.fragment = kCarPaintFragment;
        d.defaultTextures["_PaintMask"] = "black";
        d.defaults["_EmissionColor"] = {0, 0, 0, 0};
        // A float uniform's default sits in the first of the four components; the rest are
        // padding.
        d.defaults["_Glossiness"] = {0.6f, 0, 0, 0};
        d.defaults["_DeformDepth"] = {0.5f, 0, 0, 0};
        add(d);
    }
    {
        ShaderDesc d;
        d.name = "Unlit";
        d.fragment = kUnlitFragment;
        add(d);
    }
    {
        ShaderDesc d;
        d.name = "Transparent";
        d.fragment = kTintedFragment;
        d.renderQueue = RenderQueue::kTransparent;
        d.blend = BlendMode::Alpha;
        // Without depth writes a transparent surface does not block others drawn after it that lie
        // behind it; depth testing against opaque objects is a separate setting.
        d.zWrite = false;
        d.cull = CullMode::Off;
        d.defaultTextures["_MainTex"] = "white";
        add(d);
    }
    {
        ShaderDesc d;
        d.name = "Additive";
        // The define is part of the source rather than a keyword, so each variant of this shader
        // has it. It may stand here because GetProgram still places the #version line ahead of it.
        d.fragment = std::string("#define ADDITIVE 1\n") + kTintedFragment;
        d.renderQueue = RenderQueue::kTransparent;
        d.blend = BlendMode::Additive;
        d.zWrite = false;
        d.cull = CullMode::Off;
        add(d);
    }
    {
        ShaderDesc d;
        d.name = "Skybox";
        d.vertex = kSkyVertex;
        d.fragment = kSkyFragment;
        d.renderQueue = RenderQueue::kBackground;
        d.zWrite = false;
        d.cull = CullMode::Off;
        d.defaults["_SkyColor"] = {0.30f, 0.52f, 0.86f, 1};
        d.defaults["_HorizonColor"] = {0.78f, 0.86f, 0.93f, 1};
        d.defaults["_GroundColor"] = {0.36f, 0.34f, 0.32f, 1};
        add(d);
    }
    {
        // Depth only, for the shadow map: every opaque object is drawn with this instead of its
        // own shader, dents included, with no fragment work. Only the faces turned away from
        // the light are drawn: closed shapes cast the same shadow, surfaces facing the light
        // cannot shadow themselves (no acne), and a flat ground casts nothing at all.
        ShaderDesc d;
        d.name = "Hidden/ShadowCaster";
        d.vertex = kShadowCasterVertex;
        d.fragment = "void main() {}\n";
        d.cull = CullMode::Front;
        // Same default as CarPaint, so that the shadow of a dented part matches its drawn shape;
        // change both together.
        d.defaults["_DeformDepth"] = {0.5f, 0, 0, 0};
        // add takes the description by value, so d is intact here and the two-sided version needs
        // just a new name and cull mode.
        add(d);
        // For objects drawn two-sided: both sides cast.
        d.name = "Hidden/ShadowCasterTwoSided";
        d.cull = CullMode::Off;
        add(d);
    }
    {
        ShaderDesc d;
        d.name = "Hidden/Blit";
        d.vertex = kBlitVertex;
        d.fragment = kBlitFragment;
        d.zWrite = false;
        // With no depth test the copy covers the target whatever its depth buffer holds.
        d.zTest = false;
        d.cull = CullMode::Off;
        add(d);
    }
}

std::string InfoLog(GLuint obj, bool program) {
    GLint len = 0;
    program ? glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &len) : glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &len);
    // GL reports a length of 0 when there is no log, and otherwise counts the terminating null.
    // The buffer gets at least one character, and the nulls and line ends are trimmed below, so an
    // absent log comes back as an empty string.
    std::string log(std::size_t(std::max(len, 1)), '\0');
    program ? glGetProgramInfoLog(obj, len, nullptr, log.data())
            : glGetShaderInfoLog(obj, len, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// Returns the compiled stage, which the caller must delete, or 0 after a failure. On failure the
// GL object is already deleted and error holds the stage and its log; on success error is left as
// it was.
GLuint Compile(GLenum stage, const std::string& src, std::string& error) {
    GLuint s = glCreateShader(stage);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = (stage == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ") + InfoLog(s, false);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

Shader::Shader(ShaderDesc desc) : desc_(std::move(desc)) {
    // Reads desc_ because the parameter desc has been moved from by now.
    SetName(desc_.name);
}

Shader::~Shader() {
    ReleaseGpu();
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    auto& r = Registry();
    if (r.empty()) AddBuiltins();
    if (auto it = r.find(name); it != r.end()) return it->second;
    // insert reports true only for a name not yet in the set, which limits the error to one per
    // name until the reset.
    if (Reported().insert(name).second) Debug::LogError("Shader '" + name + "' not found");
    return nullptr;
}

std::shared_ptr<Shader> Shader::Register(ShaderDesc desc) {
    auto& r = Registry();
    // The built-ins have to go in first. Find adds them only to an empty registry, so a custom
    // shader stored before them would keep them out until the next reset. It also lets a custom
    // shader replace a built-in of the same name instead of being overwritten by it.
    if (r.empty()) AddBuiltins();
    auto s = std::make_shared<Shader>(std::move(desc));
    // An existing entry of this name is replaced for later lookups; whoever already holds the old
    // shader keeps it.
    r[s->desc().name] = s;
    return s;
}

// A plain text search of the shader's own two sources, not of the common headers or the standard
// vertex stage used when vertex is empty. CarPaint matches "DEFORM1" through its dent code and
// Standard does not. Part of a longer word counts as well: "DEFORM" would match too.
bool Shader::UsesKeyword(const std::string& keyword) const {
    return desc_.vertex.find(keyword) != std::string::npos ||
           desc_.fragment.find(keyword) != std::string::npos;
}

// Pointers returned by GetProgram dangle after this call. The variants are dropped even when the
// context is gone, since their ids mean nothing then, and the next GetProgram compiles again.
// Failed variants have no program to delete, hence the id check.
void Shader::ReleaseGpu() {
    if (contextAlive())
        for (auto& [_, p] : variants_)
            if (p->id) glDeleteProgram(p->id);
    variants_.clear();
}

// Returns the program for this keyword list, or null without a context or when it failed to build.
// The pointer stays valid while other variants are added, because each program is its own heap
// object, and ends with ReleaseGpu.
ShaderProgram* Shader::GetProgram(const std::vector<std::string>& keywords) {
    if (!contextAlive()) return nullptr;
    std::string key;
    // The space after each keyword keeps lists apart: {"A", "B"} gives "A B " while {"AB"} gives
    // "AB ". Order counts, so {"B", "A"} is compiled as a second variant; callers should pass
    // keywords in a fixed order.
    for (auto& k : keywords) key += k + ' ';
    auto& slot = variants_[key];
    // A failed variant stays in the cache, so a broken shader is compiled and logged once rather
    // than at each draw.
    if (slot) return slot->failed ? nullptr : slot.get();
    slot = std::make_unique<ShaderProgram>();
    ShaderProgram& prog = *slot;

    // GLSL wants #version before any other statement, and the defines must precede the header and
    // source whose #ifdef lines test them.
    std::string defines = "#version 330 core\n";
    for (auto& k : keywords) defines += "#define " + k + " 1\n";
    std::string vs = defines + kVertexHeader + (desc_.vertex.empty() ? kStandardVertex : desc_.vertex);
    std::string fs = defines + kFragmentHeader + desc_.fragment;
    std::string error;
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    // The fragment stage is skipped when the vertex stage fails, so error describes the first
    // failure.
    GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, error) : 0;
    if (!v || !f) {
        if (v) glDeleteShader(v);
        Debug::LogError("Shader '" + desc_.name + "' [" + key + "] does not compile: " + error);
        prog.failed = true;
        return nullptr;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, v);
    glAttachShader(id, f);
    glLinkProgram(id);
    // Deleting an attached stage only marks it; GL frees it together with the program, so nothing
    // more has to be tracked.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        Debug::LogError("Shader '" + desc_.name + "' [" + key + "] does not link: " + InfoLog(id, true));
        glDeleteProgram(id);
        prog.failed = true;
        return nullptr;
    }
    prog.id = id;
    // glUniform1i writes to the current program, so this one must be bound before the sampler
    // units are assigned below.
    glUseProgram(id);
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    // Plain 2D samplers get units from 0 upwards in the order GL lists them. The shadow map has a
    // fixed unit of its own: GL rejects a draw in which samplers of different types share a unit.
    int unit = 0;
    // Only active uniforms are listed. One that the linked code does not use is skipped, and its
    // field in prog keeps its initial value.
    for (GLint i = 0; i < count; ++i) {
        char name[128];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, GLuint(i), sizeof name, &len, &size, &type, name);
        std::string n(name, std::size_t(len));
        // GL lists an array as "name[0]"; cutting at the bracket gives the bare name, which still
        // resolves to the first element.
        if (auto b = n.find('['); b != std::string::npos) n.resize(b);
        GLint loc = glGetUniformLocation(id, n.c_str());
        // Uniforms the engine itself feeds get a field each, with u_InvViewProj stored in
        // projectionParams. What matches no name in this chain falls through to the uniforms list,
        // so a new engine-fed uniform needs a branch here.
        if (n == "u_ViewProj")
            prog.viewProj = loc;
        else if (n == "u_View")
            prog.view = loc;
        else if (n == "_WorldSpaceCameraPos")
            prog.cameraPos = loc;
        else if (n == "u_Billboard")
            prog.billboard = loc;
        else if (n == "_Time")
            prog.time = loc;
        else if (n == "_LightDir")
            prog.lightDir = loc;
        else if (n == "_LightColor")
            prog.lightColor = loc;
        else if (n == "_AmbientColor")
            prog.ambient = loc;
        else if (n == "u_InvViewProj")
            prog.projectionParams = loc;
        else if (n == "u_ShadowMap")
            glUniform1i(loc, kShadowMapUnit);
        else if (n == "u_ShadowMatrix")
            prog.shadowMatrix = loc;
        else if (n == "u_ShadowParams")
            prog.shadowParams = loc;
        else {
            // A unit of -1 marks a uniform that is not a 2D sampler. CarPaint's _MainTex and
            // _PaintMask, for example, take units 0 and 1 in whichever order GL lists them.
            ShaderProgram::Uniform u{n, loc, type, -1};
            if (type == GL_SAMPLER_2D) {
                u.unit = unit++;
                glUniform1i(loc, u.unit);
            }
            prog.uniforms.push_back(std::move(u));
        }
    }
    // Leaves no program bound, not the one that was current before, so a caller must bind the
    // result before setting uniforms or drawing.
    glUseProgram(0);
    return &prog;
}

}  // namespace engine
