/*
 * Samples the frame rate on a countdown and writes the latest sample to a label each frame; Update
 * only supplies the time step to Tick.
 */
#include "game/ui/UIFpsCounter.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/data/FieldCodec.h"
#include "sdk/utility/Format.h"

ENGINE_COMPONENT(UIFpsCounter, engine::Behaviour) {
    type.Field("timer", &UIFpsCounter::timer);
    type.Field("refresh", &UIFpsCounter::refresh);
    type.Field("avgFramerate", &UIFpsCounter::avgFramerate);
    type.Field("display", &UIFpsCounter::display);
    type.Field("m_Text", &UIFpsCounter::m_Text);
}

void UIFpsCounter::Awake() {
    if (!m_Text) m_Text = GetComponent<engine::Text>();
}

void UIFpsCounter::Update() {
    Tick(engine::Time::unscaledDeltaTime());
}

// The frame that finds the timer at or below 0 rearms it, and a sample is taken on the frame that
// runs it out. With refresh at 0 each frame samples: 0.016 s gives 62.5, cut to 62.
void UIFpsCounter::Tick(float dt) {
    if (timer <= 0)
        timer = refresh;
    else
        timer -= dt;
    // 1 / 0 has no whole part: a frame that took no time keeps the last sample.
    if (timer <= 0 && dt > 0) avgFramerate = std::trunc(1.f / dt);
    if (m_Text) m_Text->SetText(Lumenor::Utility::Format(display, {avgFramerate}));
}
