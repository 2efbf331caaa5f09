#pragma once
// Lights the crash arena by the current level's time of day (day, dusk, night): the sky, the
// main light's colour, intensity and direction are set on every reset. Every crash ending moves
// the stored "timeOfDay" counter on by one.
//
// Trace: "lighting" {"timeOfDay": name} on every reset.

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderAssets.h"

class LightingManager : public engine::Behaviour {
public:
    struct LightingConfig {
        std::shared_ptr<engine::Material> skyboxMat;
        engine::Color color = engine::Color::white();
        float intensity = 1;
        engine::Vector3 angle;
    };

    engine::Ref<engine::Light> lightSource;
    LightingConfig daytimeConfig;
    LightingConfig sunsetConfig;
    LightingConfig nightConfig;

    static int timeOfDayIndex();
    static void SetTimeOfDayIndex(int value);

    void Awake() override;
    void Apply(const LightingConfig& config);

private:
    void OnReset();
    void OnCrashEnding();
};

ENGINE_STRUCT_DECLARE(LightingManager::LightingConfig);
