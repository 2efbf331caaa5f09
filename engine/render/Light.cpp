/*
 * Keeps the enabled lights in a shared list and the scene-wide lighting settings in file-level
 * variables. A SceneLighting component copies its values into those settings on enabling, and a
 * reset hook restores the defaults.
 */
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/data/FieldCodec.h"
#include "engine/render/Material.h"
#include "engine/render/RenderAssets.h"

namespace engine {

ENGINE_COMPONENT(Light, Behaviour) {
    ENGINE_FIELD(type);
    ENGINE_FIELD(color);
    ENGINE_FIELD(intensity);
}

ENGINE_COMPONENT(SceneLighting, Behaviour) {
    ENGINE_FIELD(ambientLight);
    ENGINE_FIELD(skybox);
}

namespace {
const Color kDefaultAmbient{0.42f, 0.45f, 0.52f, 1.f};
Color g_ambient = kDefaultAmbient;
std::shared_ptr<Material> g_skybox;
constexpr float kDefaultShadowDistance = 80;
constexpr int kDefaultAntiAliasing = 4;
bool g_shadows = true;
float g_shadowDistance = kDefaultShadowDistance;
int g_antiAliasing = kDefaultAntiAliasing;
// Dropping the sky here also gives up this shared reference to its material.
ClassState g_resetLighting{[] {
    g_ambient = kDefaultAmbient;
    g_skybox = nullptr;
    g_shadows = true;
    g_shadowDistance = kDefaultShadowDistance;
    g_antiAliasing = kDefaultAntiAliasing;
}};
}  // namespace

Light::~Light() {
    if (listed_) std::erase(all_, this);
}

void Light::OnEnable() {
    if (!listed_) all_.push_back(this);
    listed_ = true;
}

void Light::OnDisable() {
    if (listed_) std::erase(all_, this);
    listed_ = false;
}

// The list is in order of enabling, so a light switched off and on again moves behind the others.
// Null when no directional light is enabled.
Light* Light::sun() {
    for (Light* l : all_)
        if (l->type == LightType::Directional) return l;
    return nullptr;
}

Color RenderSettings::ambientLight() {
    return g_ambient;
}
void RenderSettings::SetAmbientLight(const Color& c) {
    g_ambient = c;
}
const std::shared_ptr<Material>& RenderSettings::skybox() {
    return g_skybox;
}
void RenderSettings::SetSkybox(std::shared_ptr<Material> m) {
    g_skybox = std::move(m);
}
bool RenderSettings::shadows() { return g_shadows; }
void RenderSettings::SetShadows(bool on) { g_shadows = on; }
float RenderSettings::shadowDistance() { return g_shadowDistance; }
// Kept at 1 unit or more, so 0 becomes 1.
void RenderSettings::SetShadowDistance(float units) { g_shadowDistance = std::max(units, 1.f); }
int RenderSettings::antiAliasing() { return g_antiAliasing; }
// Held to 1..8: 0 becomes 1 and 16 becomes 8.
void RenderSettings::SetAntiAliasing(int samples) { g_antiAliasing = std::clamp(samples, 1, 8); }

// Both values are replaced, so a null skybox clears the previous sky. Nothing is restored on
// disabling; the last component enabled wins.
void SceneLighting::OnEnable() {
    RenderSettings::SetAmbientLight(ambientLight);
    RenderSettings::SetSkybox(skybox);
}

}  // namespace engine
