#pragma once
// Runs the SDK services' delayed routines on a scene object that lives across scene loads,
// and hands the work queued for the main thread (ThreadUtility) over once per frame.

#include "engine/core/Routine.h"

namespace Lumenor {

class IRoutineHostService {
public:
    virtual ~IRoutineHostService() = default;
    // Starts a routine; an empty handle when the host has no object (not initialized).
    virtual engine::Coroutine StartRoutine(engine::Routine routine) = 0;
    virtual void StopRoutine(const engine::Coroutine& routine) = 0;
    virtual void StopAllRoutines() = 0;
};

}  // namespace Lumenor
