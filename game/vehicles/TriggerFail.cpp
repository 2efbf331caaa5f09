/*
 * Starts a delayed check when the player's car enters the trigger, and raises onEnterFailTrigger
 * if the car is still undamaged when the check runs. The check is scheduled under kTag, the tag
 * OnReset cancels by.
 */
#include "game/vehicles/TriggerFail.h"

#include "engine/core/Ref.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/physics/Collider.h"
#include "game/core/GameEvents.h"
#include "game/core/Scheduler.h"
#include "game/vehicles/PlayerCar.h"

ENGINE_COMPONENT(TriggerFail, engine::Behaviour) {}

void TriggerFail::Start() { GameEvents::onReset.Add(this, &TriggerFail::OnReset); }

void TriggerFail::OnDestroy() { GameEvents::onReset.Remove(this, &TriggerFail::OnReset); }

void TriggerFail::OnReset() { Scheduler::Cancel(kTag); }

void TriggerFail::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    PlayerCar* car = other->GetComponentInParent<PlayerCar>();
    if (!car) return;
    engine::Ref<PlayerCar> player(car);
    Scheduler::Schedule(
        [player] {
            // Tested when the delay ends, not on entry: the car may have crashed or been destroyed
            // in the meantime, and the captured Ref then reads as null.
            if (!player || player->hasTakenDamage) return;
            // The hub has no raise operation for this one: it is raised here, traced as the
            // hub traces its own.
            engine::Trace::Write("hub", {{"event", "onEnterFailTrigger"}});
            GameEvents::onEnterFailTrigger.Invoke();
        },
        kDelay, kTag);
}
