#pragma once
// GPU copies of meshes, textures and shader programs. They are made on first use while a GL
// context exists and must all go before that context does: the render system releases every
// live resource when it shuts down, and a resource used again later (a mesh kept by game code
// across runtimes) is simply uploaded again into the next context.

#include <cstdint>

namespace engine {

class GpuResource {
public:
    GpuResource();
    virtual ~GpuResource();
    GpuResource(const GpuResource&) = delete;
    GpuResource& operator=(const GpuResource&) = delete;

    // Deletes the GL objects (the context is current) and forgets them.
    virtual void ReleaseGpu() = 0;

    // True while a GL context made by the render system is current on this thread.
    static bool contextAlive();
    // Changes whenever a context comes or goes (caches of GL objects compare it).
    static unsigned contextGeneration();
    // Used by the render system: the context came up, or is about to go.
    static void SetContextAlive(bool alive);
    static void ReleaseAll();

private:
    std::size_t slot_;
};

}  // namespace engine
