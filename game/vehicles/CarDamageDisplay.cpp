/*
 * Prices a wrecked car as the crash ends and floats the amount above it. Awake subscribes to the
 * crash-ending and reset events and OnDestroy unsubscribes. The crash-ending handler keeps the
 * amount in value, books it and spawns the label; Update then holds the label over the car until
 * the reset handler destroys both.
 */
#include "game/vehicles/CarDamageDisplay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Trace.h"
#include "engine/core/math/Random.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Text.h"
#include "game/cameras/PostCrashCamera.h"
#include "game/core/Currency.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"
#include "game/economy/Upgrade.h"
#include "game/economy/UpgradeManager.h"
#include "game/ui/UICarDamageMoneyDisplay.h"

ENGINE_COMPONENT(CarDamageDisplay, engine::Behaviour) {
    type.Field("damageDisplayTemplate", &CarDamageDisplay::damageDisplayTemplate);
}

void CarDamageDisplay::Awake() {
    carData = GetComponent<CarData>();
    destruction = GetComponent<CarDestruction>();
    GameEvents::onCrashEnding.Add(this, &CarDamageDisplay::OnCrashEnding);
    GameEvents::onReset.Add(this, &CarDamageDisplay::OnReset);
}

void CarDamageDisplay::OnDestroy() {
    GameEvents::onCrashEnding.Remove(this, &CarDamageDisplay::OnCrashEnding);
    GameEvents::onReset.Remove(this, &CarDamageDisplay::OnReset);
}

void CarDamageDisplay::OnCrashEnding() {
    if (!destruction || !destruction->isDamaged()) return;
    const double moneyPerCar = GameManager::instance ? GameManager::instance->moneyPerCar : 0.0;
    Upgrade* money = UpgradeManager::Get("money");
    const double affect = money ? static_cast<double>(money->GetAffect()) : 0.0;
    Level* level = LevelManager::currentLevel();
    const double income = level ? static_cast<double>(level->incomeMultiplier()) : 1.0;
    // With moneyPerCar 100, half the parts gone, an upgrade effect of 20 and an income multiplier
    // of 1.5 this is 100 x 0.5 x 1.2 x 1.5 = 90.
    const auto a = static_cast<float>(moneyPerCar * static_cast<double>(destruction->destructionAmount()) *
                                      (1.0 + affect / 100.0) * income);
    // A base of 90 draws from 80 to 100 and is rounded up. A damaged car that lost no part has a
    // base of 0, draws from -10 to 10 and so gets 5 to 10.
    value = std::max(static_cast<double>(std::ceil(engine::Random::Range(a - 10.f, a + 10.f))), 5.0);
    PostCrashCamera::AddCrashMoney(value);
    engine::Trace::Write("crash_money", {{"car", gameObject()->name()}, {"value", value}});

    // The money is already booked here, so a car without a template still pays and merely shows no
    // label.
    if (!damageDisplayTemplate) return;
    engine::GameObject* label = engine::Object::Instantiate(damageDisplayTemplate.get());
    if (auto* display = label->GetComponent<UICarDamageMoneyDisplay>())
        display->SetMoney(value);
    else if (auto* text = label->GetComponentInChildren<engine::Text>(true))
        text->SetText(Currency::Format(value, 2, true));
    spawnedDisplay = label->transform();
    label->transform()->SetPosition(transform()->position() + engine::Vector3::up());
}

void CarDamageDisplay::Update() {
    if (spawnedDisplay) spawnedDisplay->SetPosition(transform()->position() + engine::Vector3::up());
}

void CarDamageDisplay::OnReset() {
    // The label is not parented to the car here, so it gets its own Destroy.
    if (spawnedDisplay) engine::Object::Destroy(spawnedDisplay->gameObject());
    engine::Object::Destroy(gameObject());
}
