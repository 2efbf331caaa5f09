#pragma once
// One unlockable vehicle of the garage: which vehicle it is, the car it builds, its paint and how
// many finished attempts it takes to earn it. Scene component, one per vehicle, placed under the
// garage's object.
//
// Stored, under the vehicle type's name TYPE: owned TYPE (1/0), progress TYPE + ".unlockProgress",
// available (declined, waiting in the garage) TYPE + ".isAvailable" (1/0); the active vehicle is
// the text "activeVehicle". States: locked -> ready (progress full) -> owned, or ready ->
// available -> owned.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "game/vehicles/ColorPair.h"

class CarData;

class VehicleUnlock : public engine::Behaviour {
public:
    // The enumeration's member names are the vehicles' stored keys.
    enum class VehicleType : std::int32_t {
        BASE = 0,
        ESTATE = 1,
        SPORT = 2,
        BUS = 3,
        SEDAN = 4,
        SEDAN_2 = 5,
        SPORT_2 = 6,
        SPORT_3 = 7,
        SPORT_4 = 8,
        SPORT_5 = 9,
        SPORT_6 = 10,
        CLASSIC = 11,
        CLASSIC_2 = 12,
        TRACTOR = 13,
        ELECTRIC = 14,
        ELECTRIC_2 = 15,
        MUSCLE = 16,
        MUSCLE_2 = 17,
        OFFROAD = 18,
        OFFROAD_2 = 19,
        SUV = 20,
        SUV_2 = 21,
        TRUCK = 22,
        TRUCK_2 = 23,
        VAN = 24,
        VAN_2 = 25,
        BATMOBILE = 26,
        REALISTIC = 27,
        PLANE = 28,
        BOAT = 29,
        UNICORN = 30,
    };
    // "SPORT_2" for SPORT_2; "" for a value outside the enumeration.
    static const char* VehicleTypeName(VehicleType type);

    // 1-based position among the enabled vehicles, set when the garage loads.
    std::int32_t vehicleIndex = 0;
    bool isEnabledInGame = true;
    VehicleType vehicleType = VehicleType::BASE;
    bool defaultUnlock = false;
    // The template of the player's crash car.
    engine::Ref<CarData> carData;
    float scaleFactor = 1.f;
    bool shouldRecolour = true;
    CarDataColorPair vehicleColour;  // CarData::ColorPair
    std::shared_ptr<engine::Texture2D> icon;
    std::int32_t levelsToUnlock = 0;

    std::string typeName() const { return VehicleTypeName(vehicleType); }
    // Owned when stored so, or owned from the start (the editor-only "unlock all" switch has no
    // meaning in a built game).
    bool isOwned() const;
    void SetOwned(bool owned);
    int unlockProgress() const;
    void SetUnlockProgress(int steps);
    bool isAvailableToUnlock() const;
    void SetAvailableToUnlock(bool available);
    bool isActive() const;
    // Setting true stores this vehicle as the active one; setting false does nothing.
    void SetActive(bool active);
    // Progress over the steps needed, clamped to 0..1 (1 when no steps are needed).
    float UnlockPercentage() const;
    void Progress() { SetUnlockProgress(unlockProgress() + 1); }
};
