/*
 * Writes the size of CarData::objects into a label each frame; without a Text, set in the data or
 * found by Awake, Update does nothing.
 */
#include "game/ui/UICarCounter.h"

#include "engine/data/FieldCodec.h"
#include "game/vehicles/CarData.h"
#include "sdk/utility/Format.h"

ENGINE_COMPONENT(UICarCounter, engine::Behaviour) {
    type.Field("display", &UICarCounter::display);
    type.Field("m_Text", &UICarCounter::m_Text);
}

void UICarCounter::Awake() {
    if (!m_Text) m_Text = GetComponent<engine::Text>();
}

void UICarCounter::Update() {
    if (!m_Text) return;
    m_Text->SetText(Lumenor::Utility::Format(display, {CarData::objects.size()}));
}
