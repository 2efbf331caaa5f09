/*
 * Start takes the line's material and Update lowers its texture offset by animationSpeed per
 * second, so speed 1 moves it by -0.02 in a 0.02 s frame; without a line nothing scrolls.
 */
#include "game/world/LineRendererAnimator.h"

#include "engine/core/Time.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(LineRendererAnimator, engine::Behaviour) {
    type.Field("animationSpeed", &LineRendererAnimator::animationSpeed);
    type.Field("line", &LineRendererAnimator::line);
}

void LineRendererAnimator::Start() {
    if (!line) line = GetComponent<engine::LineRenderer>();
    if (line) lineMat = line->material();
}

void LineRendererAnimator::Update() {
    if (!lineMat) return;
    offset -= animationSpeed * engine::Time::deltaTime();
    lineMat->SetMainTextureOffset({offset, 0});
}
