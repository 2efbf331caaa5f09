/*
 * Runs the player's car through one attempt, mostly in answer to GameEvents. Entering gameplay
 * sets isMoving, which lets Update send steering input; a sling launch turns the boosters on, and
 * the first crash damage turns them off and opens the initial crash. At crash ending a name label
 * is spawned, which Update then keeps above the car. A reset destroys the car, and OnDestroy
 * removes the handlers and the label.
 */
#include "game/vehicles/PlayerCar.h"

#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/HapticUtil.h"
#include "game/economy/GarageManager.h"

ENGINE_COMPONENT(PlayerCar, engine::Behaviour) {
    type.Field("damageDisplayTemplate", &PlayerCar::damageDisplayTemplate);
}

void PlayerCar::Awake() {
    instance = this;
    carData = GetComponent<CarData>();
    controller = GetComponent<CarController>();
    destruction = GetComponent<CarDestruction>();
    if (destruction) destruction->onTakeCrashDamage.Add(this, &PlayerCar::OnCrash);
    GameEvents::onReset.Add(this, &PlayerCar::OnReset);
    GameEvents::onEnterGameplay.Add(this, &PlayerCar::OnEnterGameplay);
    GameEvents::onCrashEnding.Add(this, &PlayerCar::OnCrashEnding);
    GameEvents::onSlingshotLaunch.Add(this, &PlayerCar::OnSlingshotLaunch);
}

void PlayerCar::OnDestroy() {
    if (destruction) destruction->onTakeCrashDamage.Remove(this, &PlayerCar::OnCrash);
    GameEvents::onReset.Remove(this, &PlayerCar::OnReset);
    GameEvents::onEnterGameplay.Remove(this, &PlayerCar::OnEnterGameplay);
    GameEvents::onCrashEnding.Remove(this, &PlayerCar::OnCrashEnding);
    GameEvents::onSlingshotLaunch.Remove(this, &PlayerCar::OnSlingshotLaunch);
    // The label is a separate object, not a child of the car, so it would outlive the car if it
    // were not destroyed here.
    if (spawnedDisplay) engine::Object::Destroy(spawnedDisplay->gameObject());
    // A newer car may already have taken over instance in its Awake; the test keeps this one from
    // clearing it.
    if (instance == this) instance = nullptr;
}

void PlayerCar::Start() {
    const GarageManager* garage = GarageManager::instance;
    if (carData && garage && garage->activeVehicle && garage->activeVehicle->shouldRecolour)
        carData->SetColor(garage->activeVehicle->vehicleColour);
}

void PlayerCar::OnEnterGameplay() { isMoving = true; }

void PlayerCar::Update() {
    if (spawnedDisplay) spawnedDisplay->SetPosition(transform()->position() + engine::Vector3::up());
    if (!isMoving || !controller) return;
    // Left alone gives -1 and right alone 1; holding both buttons, or neither, steers straight.
    const float steering = leftInput && !rightInput ? -1.f : rightInput && !leftInput ? 1.f : 0.f;
    controller->SetInput(1, steering, 0);
}

void PlayerCar::FixedUpdate() {
    engine::Rigidbody* body = carData && carData->carBody ? carData->carBody.get() : nullptr;
    if (!body) return;
    // Only the upward part is capped: (3, 7, 10) becomes (3, 4, 10), while a fall such as y = -20
    // is left alone.
    engine::Vector3 v = body->velocity();
    if (v.y > kMaxRiseSpeed) {
        v.y = kMaxRiseSpeed;
        body->SetVelocity(v);
    }
}

void PlayerCar::SetBoosters(bool on) {
    if (!carData) return;
    for (auto& b : carData->boosterParticles)
        if (b) b->SetActive(on);
}

void PlayerCar::OnSlingshotLaunch() { SetBoosters(true); }

void PlayerCar::OnCrash(const CarDestructionCrashEvent&) {
    if (hasTakenDamage) {
        HapticUtil::Haptic(HapticTypes::LightImpact);
        return;
    }
    SetBoosters(false);
    // Set before EnterInitialCrash, so a further hit raised from inside it takes the light branch
    // above. TriggerFail also reads this flag.
    hasTakenDamage = true;
    GameEvents::EnterInitialCrash();
    HapticUtil::Haptic(HapticTypes::HeavyImpact);
}

void PlayerCar::OnCrashEnding() {
    if (!damageDisplayTemplate) return;
    engine::GameObject* label = engine::Object::Instantiate(damageDisplayTemplate.get());
    const std::string name = GameManager::instance ? GameManager::instance->playerName : "You";
    if (auto* text = label->GetComponentInChildren<engine::Text>(true)) text->SetText(name);
    spawnedDisplay = label->transform();
    spawnedDisplay->SetPosition(transform()->position() + engine::Vector3::up());
}

void PlayerCar::OnReset() { engine::Object::Destroy(gameObject()); }
