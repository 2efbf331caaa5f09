#include "game/ui/UIShopSample.h"

#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "game/core/Currencies.h"
#include "game/economy/UpgradeManager.h"

ENGINE_COMPONENT(UIShopSample, engine::Behaviour) {
    ENGINE_FIELD(startMoney);
}

void UIShopSample::Start() {
    if (Currencies::money().amount() == 0) Currencies::money().Set(startMoney);
    // The game's first reset would draw the upgrade buttons; the sample has no game to reset.
    UpgradeManager::Refresh();
}
