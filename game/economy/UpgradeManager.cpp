/*
 * Gives static access to the scene's upgrades through the instance that Awake registers; without
 * one, lookups give null and Refresh does nothing.
 */
#include "game/economy/UpgradeManager.h"

#include "engine/core/GameObject.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(UpgradeManager, engine::Behaviour) {
    type.Field("upgrades", &UpgradeManager::upgrades);
}

void UpgradeManager::Awake() {
    instance = this;
}

void UpgradeManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

Upgrade* UpgradeManager::Get(std::string_view id) {
    if (!instance) return nullptr;
    for (auto& u : instance->upgrades)
        if (u && u->id == id) return u.get();
    return nullptr;
}

void UpgradeManager::Refresh() {
    if (!instance) return;
    for (auto& u : instance->upgrades)
        if (u) u->Refresh();
}

// Clearing first keeps a repeated run from listing upgrades twice.
void UpgradeManager::CollectUpgrades() {
    upgrades.clear();
    for (Upgrade* u : gameObject()->GetComponentsInChildren<Upgrade>(true)) upgrades.emplace_back(u);
}
