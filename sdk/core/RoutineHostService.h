#pragma once
// The routine host: a persistent object "core_RoutineHost" whose behaviour dispatches the
// main-thread queue in its Update (so queued callbacks run in the frame after they were
// queued, at the same point of every frame) and owns the services' routines.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "sdk/core/IRoutineHostService.h"
#include "sdk/core/IService.h"

namespace Lumenor {

class RoutineHostBehaviour : public engine::Behaviour {
public:
    void Update() override;
};

class RoutineHostService : public IRoutineHostService, public IService {
public:
    static constexpr const char* ObjectName = "core_RoutineHost";

    // Needs a running runtime; throws without one.
    void Initialize() override;
    void Deinitialize() override;

    engine::Coroutine StartRoutine(engine::Routine routine) override;
    void StopRoutine(const engine::Coroutine& routine) override;
    void StopAllRoutines() override;

    RoutineHostBehaviour* behaviour() const { return behaviour_.get(); }

private:
    engine::Ref<RoutineHostBehaviour> behaviour_;
};

}  // namespace Lumenor
