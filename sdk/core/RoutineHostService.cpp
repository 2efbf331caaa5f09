/*
 * Provides the scene object that runs the services' routines and empties the main-thread queue
 * each frame. Initialize creates it, the start and stop calls pass through to its behaviour, and
 * Deinitialize destroys it. Without the object, starting a routine logs an error and stopping does
 * nothing.
 */
#include "sdk/core/RoutineHostService.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "sdk/core/Core.h"
#include "sdk/logging/Log.h"
#include "sdk/utility/ThreadUtility.h"

namespace Lumenor {

ENGINE_COMPONENT(RoutineHostBehaviour, engine::Behaviour) {}

void RoutineHostBehaviour::Update() {
    Utility::ThreadUtility::InvokeAwaitingCallbacks();
}

void RoutineHostService::Initialize() {
    // The core catches this and, given the registration below, abandons the start.
    if (!engine::Runtime::Exists()) throw std::runtime_error("the routine host needs a running runtime");
    auto* object = engine::GameObject::Create(ObjectName);
    engine::SceneManager::DontDestroyOnLoad(object);
    behaviour_ = object->AddComponent<RoutineHostBehaviour>();
    // Work queued before the object existed runs now instead of waiting for the first Update.
    Utility::ThreadUtility::InvokeAwaitingCallbacks();
}

void RoutineHostService::Deinitialize() {
    if (auto* b = behaviour_.get()) {
        b->StopAllCoroutines();
        engine::Object::Destroy(b->gameObject());
    }
    // Later StartRoutine calls then take the empty-handle path.
    behaviour_ = nullptr;
}

engine::Coroutine RoutineHostService::StartRoutine(engine::Routine routine) {
    auto* b = behaviour_.get();
    if (!b) {
        Log::Error("The routine host has no object: the routine does not run.");
        return {};
    }
    return b->StartCoroutine(std::move(routine));
}

void RoutineHostService::StopRoutine(const engine::Coroutine& routine) {
    if (auto* b = behaviour_.get()) b->StopCoroutine(routine);
}

void RoutineHostService::StopAllRoutines() {
    if (auto* b = behaviour_.get()) b->StopAllCoroutines();
}

static const Utility::InterfaceRegistration<IRoutineHostService> hostInterface{"Lumenor.IRoutineHostService"};
static const Utility::ClassRegistration<RoutineHostService, IRoutineHostService, IService> hostClass{
    "Lumenor.RoutineHostService"};
// Can be looked up by its class or IRoutineHostService, but not as IService, which is not listed
// here.
static const ServiceRegistration<RoutineHostService, IRoutineHostService> hostService{
    {.initialization = {.FailCoreInitializationOnServiceInitializationFail = true}}};

}  // namespace Lumenor
