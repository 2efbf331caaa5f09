#pragma once
// A frame-rate label. Every `refresh` seconds of real time it samples the rate of the frame at
// hand (the whole part of 1 / unscaled frame time) and shows `display` with {0} replaced by it
// ("{0} FPS"); in between it keeps the last sample. A frame without time (a paused clock)
// takes no sample. The label is the Text on the same object unless one is set.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

class UIFpsCounter : public engine::Behaviour {
public:
    float timer = 0;
    float refresh = 0;
    float avgFramerate = 0;
    std::string display = "{0} FPS";
    engine::Ref<engine::Text> m_Text;

    void Awake() override;
    void Update() override;
    // One frame's step with an unscaled frame time of `dt` seconds.
    void Tick(float dt);
};
