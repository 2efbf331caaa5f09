/*
 * Start finds the light and the glow's material, and Update then changes the intensity and derives
 * the glow's alpha from it. Without a light Update does nothing. Without a glow material only the
 * light flickers.
 */
#include "game/world/LightFlashing.h"

#include "engine/core/Time.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/core/math/Random.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Renderer.h"

ENGINE_COMPONENT(LightFlashing, engine::Behaviour) {
    type.Field("time", &LightFlashing::time);
    type.Field("min", &LightFlashing::min);
    type.Field("max", &LightFlashing::max);
    type.Field("useSmooth", &LightFlashing::useSmooth);
    type.Field("smoothTime", &LightFlashing::smoothTime);
    type.Field("mGlow", &LightFlashing::mGlow);
    type.Field("mLight", &LightFlashing::mLight);
}

void LightFlashing::Start() {
    if (!mLight) mLight = GetComponentInChildren<engine::Light>();
    if (mGlow)
        if (auto* r = mGlow->GetComponent<engine::Renderer>()) mMaterial = r->material();
    if (mMaterial) mColor = mMaterial->GetColor("_TintColor");
    nextChange_ = engine::Time::time() + time;
}

void LightFlashing::Update() {
    if (!mLight) return;
    if (useSmooth) {
        // The target is redrawn every frame, so the intensity wanders; a 0.02 s frame at
        // smoothTime 10 covers 0.2 of the gap.
        mLight->intensity = engine::Mathf::Lerp(mLight->intensity, engine::Random::Range(min, max),
                                                engine::Time::deltaTime() * smoothTime);
    } else if (engine::Time::time() >= nextChange_) {
        mLight->intensity = engine::Random::Range(min, max);
        // Steps from the planned time, not from now, so late frames don't slow the average rate.
        nextChange_ += time;
    }
    if (mMaterial) {
        engine::Color c = mColor;
        // With min 0.5 and max 5, intensity 2.75 gives alpha 0.75.
        c.a = GlowAlpha(mLight->intensity);
        mMaterial->SetColor("_TintColor", c);
    }
}
