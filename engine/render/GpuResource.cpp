/*
 * Keeps a list of live GPU resources, so that all can be released before their context goes, and a
 * generation number that outdates caches of GL objects.
 */
#include "engine/render/GpuResource.h"

#include <vector>

namespace engine {
namespace {
std::vector<GpuResource*>& LiveResources() {
    static std::vector<GpuResource*> r;
    return r;
}
bool g_alive = false;
unsigned g_generation = 1;
}  // namespace

GpuResource::GpuResource() {
    auto& r = LiveResources();
    slot_ = r.size();
    r.push_back(this);
}

// Removal takes constant time: the last entry moves into the freed slot and learns its new index,
// so each slot_ keeps matching the list.
GpuResource::~GpuResource() {
    auto& r = LiveResources();
    GpuResource* last = r.back();
    r[slot_] = last;
    last->slot_ = slot_;
    r.pop_back();
}

bool GpuResource::contextAlive() {
    return g_alive;
}
void GpuResource::SetContextAlive(bool alive) {
    g_alive = alive;
    ++g_generation;
}
unsigned GpuResource::contextGeneration() {
    return g_generation;
}

void GpuResource::ReleaseAll() {
    // Releasing never creates or destroys resources, so the list is stable here.
    for (GpuResource* r : LiveResources()) r->ReleaseGpu();
}

}  // namespace engine
