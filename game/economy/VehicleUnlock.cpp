#include "game/economy/VehicleUnlock.h"

#include "engine/data/FieldCodec.h"
#include "engine/render/RenderAssets.h"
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
    static constexpr const char* kNames[] = {
        "BASE",    "ESTATE",     "SPORT",    "BUS",       "SEDAN",    "SEDAN_2", "SPORT_2", "SPORT_3",
        "SPORT_4", "SPORT_5",    "SPORT_6",  "CLASSIC",   "CLASSIC_2", "TRACTOR", "ELECTRIC", "ELECTRIC_2",
        "MUSCLE",  "MUSCLE_2",   "OFFROAD",  "OFFROAD_2", "SUV",      "SUV_2",   "TRUCK",   "TRUCK_2",
        "VAN",     "VAN_2",      "BATMOBILE", "REALISTIC", "PLANE",   "BOAT",    "UNICORN"};
    const auto i = static_cast<std::int32_t>(type);
    if (i < 0 || i >= static_cast<std::int32_t>(std::size(kNames))) return "";
    return kNames[i];
}
