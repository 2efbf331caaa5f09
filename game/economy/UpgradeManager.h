#pragma once
// The scene's upgrades, found by id ("bomb", "money", "car", ...). The list is designer data;
// CollectUpgrades fills it with every upgrade under the manager's object (an authoring step).

#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "game/economy/Upgrade.h"

class UpgradeManager : public engine::Behaviour {
public:
    static inline UpgradeManager* instance = nullptr;
    std::vector<engine::Ref<Upgrade>> upgrades;

    // The first upgrade with that id; null when there is none (or no manager).
    static Upgrade* Get(std::string_view id);
    static void Refresh();
    void CollectUpgrades();

    void Awake() override;
    void OnDestroy() override;

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
