#pragma once
// The renderer: owns the display (window or headless GL context) and the screen target, draws
// every enabled camera in depth order each frame (cameras with a target texture first), and
// shows the frame at the end of the frame. Without any GL context it logs one line and does
// nothing but simulate particles and trails, so the rest of the engine runs the same.
//
// Other modules drawing on top of the cameras (the UI) do so from their own OnRender (they
// order after this system) with BindScreenTarget().
//
// Must not: change scene objects; wait on the GPU except for read-backs.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/render/Renderer.h"

namespace engine {

class Camera;
class Display;
class Material;
class Mesh;
class RenderTexture;
class Shader;
class Texture;
struct ShaderProgram;

struct FrameStats {
    int drawCalls = 0;  // GL draw calls (an instanced draw counts once)
    int instances = 0;  // objects drawn (mesh parts)
    int triangles = 0;
    int setPassCalls = 0;  // program / material changes
    int cameras = 0;
    int shadowDrawCalls = 0;  // of drawCalls, those of the shadow map
    double renderMs = 0;  // CPU time spent drawing in the frame
};

class RenderSystem final : public RuntimeSystem {
public:
    RenderSystem();
    ~RenderSystem() override;

    // False when no GL context could be made (everything draws nothing).
    bool available() const { return ok_; }
    Display* display() const { return display_.get(); }
    // The current runtime's render system, or null when it has none.
    static RenderSystem* Get();
    // False when the environment turns drawing off (CRASHCAR_RENDER=none): a render system
    // then makes no GL context and only simulates.
    static bool drawingEnabled();
    // The framebuffer the screen image is drawn into (0 without GL); multisampled when
    // anti-aliasing is on, so read pixels from screenReadFramebuffer().
    static unsigned screenFramebuffer();
    // The screen image as drawn so far, resolved to one sample per pixel, for reading.
    static unsigned screenReadFramebuffer();

    void OnFrameStart() override;
    void OnRender() override;
    void OnEndFrame() override;
    int order() const override { return -100; }

    // Draws one camera now (into its target); `replacement` draws every object with that
    // shader instead of its material's.
    void RenderCamera(Camera& camera, const std::shared_ptr<Shader>& replacement);
    // Copies `source` into `dest` (null: the active render target, else the screen) through
    // `material` (null: a plain copy), which gets the source as "_MainTex".
    void Blit(Texture* source, RenderTexture* dest, Material* material);
    void BindScreenTarget();

    // The screen as RGBA bytes, top row first. False without GL.
    bool ReadScreen(std::vector<unsigned char>& rgba, int& width, int& height);
    // Waits for the GPU to finish (benchmarks).
    void Finish();

    const FrameStats& lastFrameStats() const { return last_; }
    const FrameStats& currentFrameStats() const { return stats_; }

private:
    struct Prepared;
    void EnsureScreenTarget();
    unsigned ResolveScreen();
    // Collects and sorts what `cam` would draw inside `viewProj` (casters only: opaque meshes
    // of any layer) and writes their per-instance records after the pass's first (sky) record.
    void PrepareItems(Camera& cam, const Matrix4x4& viewProj, const Vector3& camPos, const Vector3& camFwd,
                      const std::shared_ptr<Shader>& replacement, bool castersOnly, std::vector<Prepared>& items);
    void RenderShadowMap(Camera& cam);
    // Draws items [first, last) in order, batching neighbours that differ only per instance.
    void DrawItems(std::vector<Prepared>& items, std::size_t first, std::size_t last, const Matrix4x4& view,
                   const Matrix4x4& viewProj, const Vector3& camPos);
    void UseProgram(ShaderProgram* p, const Shader& shader, const Matrix4x4& view, const Matrix4x4& viewProj,
                    const Vector3& camPos);
    void ApplyProperties(ShaderProgram& p, const Material& m, const Shader& shader,
                         const PropertySheet* overrides);
    void SetState(const Shader& s, bool forceNoCull = false);
    void DrawInstanced(Mesh& mesh, int subMesh, std::size_t firstInstance, int count);
    void UploadInstances();
    void DrawSky(const Camera& cam, const Matrix4x4& view, const Matrix4x4& viewProj);

    std::vector<std::size_t> groupOrder_;  // PrepareItems' scratch: opaque items by merge key
    std::unique_ptr<Display> display_;
    bool ok_ = false;
    bool warnedNoCamera_ = false;  // said once per runtime
    unsigned screenFbo_ = 0, screenColor_ = 0, screenDepth_ = 0;
    unsigned resolveFbo_ = 0, resolveColor_ = 0;
    int screenW_ = 0, screenH_ = 0, screenSamples_ = 0;
    // The main light's shadow map, drawn once per frame for the first screen camera.
    unsigned shadowFbo_ = 0, shadowTex_ = 0;
    bool shadowReady_ = false;   // drawn this frame
    bool shadowActive_ = false;  // the pass being drawn samples it
    Matrix4x4 shadowMatrix_ = Matrix4x4::identity();
    unsigned instanceVbo_ = 0;
    std::size_t instanceCapacity_ = 0;
    std::vector<float> instanceData_;
    std::shared_ptr<Mesh> quad_;
    std::shared_ptr<Material> defaultSky_, blitMaterial_;
    ShaderProgram* currentProgram_ = nullptr;
    const Shader* currentState_ = nullptr;
    int billboardMode_ = -1;
    FrameStats stats_, last_;
    bool presentedThisFrame_ = false;
    std::vector<DrawItem> scratch_;
};

}  // namespace engine
