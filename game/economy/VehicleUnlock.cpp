/*
 * Reads and writes one vehicle's ownership, progress and waiting flag directly in the settings
 * store, with no cached copy, so each query sees the latest write. The keys are built from the
 * type's name, so two components with the same type share their state.
 */
#include "game/economy/VehicleUnlock.h"

#include <algorithm>

#include "engine/data/FieldCodec.h"
#include "engine/render/RenderAssets.h"
#include "engine/storage/Settings.h"
#include "game/vehicles/CarData.h"

ENGINE_COMPONENT(VehicleUnlock, engine::Behaviour) {
    type.Field("vehicleIndex", &VehicleUnlock::vehicleIndex);
    type.Field("isEnabledInGame", &VehicleUnlock::isEnabledInGame);
    type.Field("vehicleType", &VehicleUnlock::vehicleType);
    type.Field("defaultUnlock", &VehicleUnlock::defaultUnlock);
    type.Field("carData", &VehicleUnlock::carData);
    type.Field("scaleFactor", &VehicleUnlock::scaleFactor);
    type.Field("shouldRecolour", &VehicleUnlock::shouldRecolour);
    type.Field("vehicleColour", &VehicleUnlock::vehicleColour);
    type.Field("icon", &VehicleUnlock::icon);
    type.Field("levelsToUnlock", &VehicleUnlock::levelsToUnlock);
}

const char* VehicleUnlock::VehicleTypeName(VehicleType type) {
    // Indexed by the enumeration's value, so the order must match it exactly. These texts are also
    // storage keys: renaming one would cut players off from what they have saved under it.
    static constexpr const char* kNames[] = {
        "BASE",    "ESTATE",     "SPORT",    "BUS",       "SEDAN",    "SEDAN_2", "SPORT_2", "SPORT_3",
        "SPORT_4", "SPORT_5",    "SPORT_6",  "CLASSIC",   "CLASSIC_2", "TRACTOR", "ELECTRIC", "ELECTRIC_2",
        "MUSCLE",  "MUSCLE_2",   "OFFROAD",  "OFFROAD_2", "SUV",      "SUV_2",   "TRUCK",   "TRUCK_2",
        "VAN",     "VAN_2",      "BATMOBILE", "REALISTIC", "PLANE",   "BOAT",    "UNICORN"};
    const auto i = static_cast<std::int32_t>(type);
    if (i < 0 || i >= static_cast<std::int32_t>(std::size(kNames))) return "";
    return kNames[i];
}

// The default flag wins over the store, so SetOwned(false) cannot take such a vehicle away.
bool VehicleUnlock::isOwned() const { return defaultUnlock || engine::Settings::GetInt(typeName(), 0) == 1; }

void VehicleUnlock::SetOwned(bool owned) { engine::Settings::SetInt(typeName(), owned ? 1 : 0); }

int VehicleUnlock::unlockProgress() const { return engine::Settings::GetInt(typeName() + ".unlockProgress", 0); }

void VehicleUnlock::SetUnlockProgress(int steps) { engine::Settings::SetInt(typeName() + ".unlockProgress", steps); }

bool VehicleUnlock::isAvailableToUnlock() const { return engine::Settings::GetInt(typeName() + ".isAvailable", 0) == 1; }

void VehicleUnlock::SetAvailableToUnlock(bool available) {
    engine::Settings::SetInt(typeName() + ".isAvailable", available ? 1 : 0);
}

bool VehicleUnlock::isActive() const { return engine::Settings::GetString("activeVehicle", "") == typeName(); }

// All vehicles share one key, so activating this one replaces the previous one without a separate
// step.
void VehicleUnlock::SetActive(bool active) {
    if (active) engine::Settings::SetString("activeVehicle", typeName());
}

float VehicleUnlock::UnlockPercentage() const {
    // Also guards the division below. Steps may exceed the need: 7 of 5 would be 1.4 and is
    // clamped to 1.
    if (levelsToUnlock <= 0) return 1;
    return std::clamp(static_cast<float>(unlockProgress()) / static_cast<float>(levelsToUnlock), 0.f, 1.f);
}
