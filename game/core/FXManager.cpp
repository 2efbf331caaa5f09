/*
 * Spawns a copy of the template, labels it and places it in the world. The static call works
 * through the instance that Awake sets, and OnDestroy clears it only if no newer manager has
 * replaced it.
 */
#include "game/core/FXManager.h"

#include "engine/core/Object.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Text.h"

ENGINE_COMPONENT(FXManager, engine::Behaviour) {
    type.Field("floatingTextTemplate", &FXManager::floatingTextTemplate);
}

void FXManager::Awake() {
    instance = this;
}

void FXManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

engine::GameObject* FXManager::MakeFloatingText(const engine::Vector3& position, const std::string& text) {
    if (!instance || !instance->floatingTextTemplate) return nullptr;
    engine::GameObject* copy = engine::Object::Instantiate(instance->floatingTextTemplate.get());
    // A template without a text label is still copied, placed and traced.
    if (auto* label = copy->GetComponentInChildren<engine::Text>(true)) label->SetText(text);
    copy->transform()->SetPosition(position);
    engine::Trace::Write("floating_text", {{"text", text}});
    return copy;
}
