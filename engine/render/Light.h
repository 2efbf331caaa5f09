#pragma once
// The scene's sun: one directional light (the first enabled one lights the scene), plus the
// ambient colour and sky of RenderSettings. SceneLighting carries those per scene as data.

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/math/Color.h"

namespace engine {

class Material;

enum class LightType { Spot = 0, Directional = 1, Point = 2 };

class Light final : public Behaviour {
public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.f;

    // The light that lights the scene: the first enabled directional light.
    static Light* sun();

    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;

private:
    bool listed_ = false;
    static inline std::vector<Light*> all_;
    static inline ClassState resetStatics{[] { all_.clear(); }};
};

class RenderSettings {
public:
    static Color ambientLight();
    static void SetAmbientLight(const Color& c);
    // The sky drawn by cameras that clear to the sky; null draws the built-in sky.
    static const std::shared_ptr<Material>& skybox();
    static void SetSkybox(std::shared_ptr<Material> m);
    // Shadows of the main (first directional) light on lit materials, for the screen cameras
    // (on by default). The shadow map covers `shadowDistance` units ahead of the camera.
    static bool shadows();
    static void SetShadows(bool on);
    static float shadowDistance();
    static void SetShadowDistance(float units);
    // Samples per pixel of the screen image (1: no anti-aliasing; default 4).
    static int antiAliasing();
    static void SetAntiAliasing(int samples);
};

// Applies its values to RenderSettings when enabled (one per scene).
class SceneLighting final : public Behaviour {
public:
    Color ambientLight{0.42f, 0.45f, 0.52f, 1.f};
    std::shared_ptr<Material> skybox;
    void OnEnable() override;
};

}  // namespace engine
