/*
 * Reacts as soon as the pointer goes down, without waiting for its release: listeners added in
 * code run before the calls bound in data.
 */
#include "game/ui/UITapToStart.h"

#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(UITapToStart, engine::Behaviour) {
    type.Field("onTap", &UITapToStart::onTapCalls);
}

void UITapToStart::OnPointerDown(engine::PointerEventData&) {
    if (engine::Trace::enabled()) engine::Trace::Write("ui_click", {{"object", gameObject()->name()}});
    onTap.Invoke();
    for (const engine::PersistentCall& call : onTapCalls) call.Invoke();
}
