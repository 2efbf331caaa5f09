/*
 * Fills one list entry from a car: its name at once, its portrait through the shared IconRenderer.
 */
#include "game/ui/UICarUnlockItem.h"

#include "engine/data/FieldCodec.h"
#include "game/modes/trafficstop/IconRenderer.h"
#include "game/vehicles/CarData.h"

ENGINE_COMPONENT(UICarUnlockItem, engine::Behaviour) {
    ENGINE_FIELD(icon);
    type.Field("name", &UICarUnlockItem::nameLabel);
}

void UICarUnlockItem::Refresh(CarData* car) {
    if (!car) return;
    if (nameLabel) nameLabel->SetText(car->carName);
    // The name is already set here, so an entry without a renderer still shows it and keeps the
    // sprite it had.
    if (!icon || !IconRenderer::instance) return;
    const CarData::ColorPair paint{engine::Color::white(), engine::Color::black()};
    auto sprite = IconRenderer::instance->RenderIcon(
        car->gameObject(),
        [&paint](engine::GameObject* copy) {
            if (auto* data = copy->GetComponent<CarData>()) data->SetColor(paint);
        },
        kIconResolution);
    if (sprite) icon->sprite = sprite;
}
