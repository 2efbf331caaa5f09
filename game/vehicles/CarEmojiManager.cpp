/*
 * Hangs a random bubble over a crashed car. A crash event enters at OnCarCrash, which drops the
 * player's car and flips a coin, then goes to AddEmojiToCar, which clones a template, measures the
 * car and hands the target and height to a HoverAbove component.
 */
#include "game/vehicles/CarEmojiManager.h"

#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Bounds.h"
#include "engine/core/math/Random.h"
#include "engine/data/FieldCodec.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "game/core/GameEvents.h"
#include "game/core/GameUtil.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"
#include "game/vehicles/HoverAbove.h"
#include "game/vehicles/PlayerCar.h"

ENGINE_COMPONENT(CarEmojiManager, engine::Behaviour) { type.Field("emojis", &CarEmojiManager::emojis); }

void CarEmojiManager::Awake() {
    instance = this;
    GameEvents::onCarCrash.Add(this, &CarEmojiManager::OnCarCrash);
}

void CarEmojiManager::OnDestroy() {
    // Cleared only while it still points here, so a newer manager that has already run Awake stays
    // registered when an older one is destroyed.
    if (instance == this) instance = nullptr;
}

void CarEmojiManager::Start() {
    // Warm-up: one copy of each bubble, made and thrown away, so the first crash does not pay
    // for loading them.
    for (auto& e : emojis)
        if (e) engine::Object::Destroy(engine::Object::Instantiate(e.get()));
}

void CarEmojiManager::OnCarCrash(const CarDestructionCrashEvent& evt) {
    CarData* car = evt.carData.get();
    if (!car) return;
    if (PlayerCar::instance && PlayerCar::instance->gameObject() == car->gameObject()) return;
    if (engine::Random::Range(0, 2) == 0) AddEmojiToCar(car);
}

engine::GameObject* CarEmojiManager::AddEmojiToCar(CarData* car) {
    if (!car || emojis.empty() || !car->carBody) return nullptr;
    engine::GameObject* prototype = RandomItem(emojis).get();
    if (!prototype) return nullptr;
    engine::GameObject* bubble = engine::Object::Instantiate(prototype);
    bool any = false;
    engine::Bounds bounds;
    for (engine::Renderer* r : car->GetComponentsInChildren<engine::Renderer>()) {
        // The first box is taken as it is; growing a default box instead would stretch the result
        // to include that default.
        if (!any) {
            bounds = r->bounds();
            any = true;
        } else {
            bounds.Encapsulate(r->bounds());
        }
    }
    auto* hover = bubble->AddComponent<HoverAbove>();
    hover->target = car->carBody->transform();
    // A car 1.5 units tall gets its bubble at height 2; one without renderers gets 0.5.
    hover->height = (any ? bounds.size().y : 0.f) + 0.5f;
    engine::Trace::Write("emoji", {{"car", car->gameObject()->name()}});
    return bubble;
}
