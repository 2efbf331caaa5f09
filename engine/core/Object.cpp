/*
 * Gives each object an id and a weak-handle anchor, and passes destruction requests on to the
 * current runtime.
 */
#include "engine/core/Object.h"

#include <atomic>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"

namespace engine {
namespace {
std::atomic<int> g_nextId{1};
}

Object::Object() : anchor_(std::make_shared<detail::Anchor>()), instanceId_(g_nextId++) { anchor_->target = this; }

// Handles share the anchor and can outlive the object; clearing the target makes them read as
// empty.
Object::~Object() { anchor_->target = nullptr; }

void Object::Destroy(Object* object, float delay) {
    if (!object) return;
    if (!Runtime::Exists()) {
        Debug::LogError("Destroy called without a runtime");
        return;
    }
    Runtime::Current().QueueDestroy(object, delay);
}

void Object::DestroyImmediate(Object* object) {
    if (!object || !Runtime::Exists()) return;
    Runtime::Current().DestroyNow(object);
}

}  // namespace engine
