#pragma once
// One vehicle in the garage list: its preview picture, a border that is green on the active
// vehicle, a black silhouette while the vehicle is not owned, and an unlock button for a vehicle
// waiting in the garage while a rewarded video (RV_CLAIMCART) is available. Choosing an owned
// vehicle makes it the active one and closes the garage; the unlock button claims the vehicle
// for a video watched to the end.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

class VehicleUnlock;

class UIVehicleShopItem : public engine::Behaviour {
public:
    engine::Ref<engine::Image> border;
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Button> unlockButton;
    engine::Ref<VehicleUnlock> unlock;

    void Fill(VehicleUnlock* vehicle);
    void Select();
    void Unlock();

    void Awake() override;

private:
    bool wired_ = false;
};
