/*
 * Draws the scene with OpenGL once per frame and keeps the image in an offscreen screen target
 * until it is shown or read back. OnFrameStart clears the counters, OnRender simulates effects,
 * fills the shadow map and renders the cameras, and OnEndFrame presents the result. Each pass goes
 * through PrepareItems, which culls, sorts and uploads one instance record per draw, and then
 * DrawItems, which merges neighbouring draws into instanced calls. The passes share instanceData_,
 * scratch_ and the cached program and state pointers, so a pass must be drawn before the next one
 * is prepared, and the caches are cleared whenever the view or the GL state changes behind them.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <tuple>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/Display.h"
#include "engine/platform/GL.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuResource.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
// DrawInstanced reads a record as eleven vec4 attributes, 176 bytes in all. PrepareItems and Blit
// write the same layout by fixed offsets (16 for colour, 24 for uv, 28 for dents), so a change of
// size or order has to be made in all three and in the shaders.
constexpr int kInstanceFloats = 44;  // model 16, colour 4, colour 2 4, uv scale/offset 4, dents 4 × 4
// Queues below this count as opaque: they are grouped for merging, drawn before the sky and may
// cast shadows. A material with renderQueue 3000 is at or above it, so it is drawn after the sky,
// sorted far to near, and casts none.
constexpr int kTransparentQueue = 2500;
// Side of the square shadow map in texels. RenderShadowMap also snaps its box by this number and
// UseProgram passes its inverse to shaders, so the three stay in step through this constant.
constexpr int kShadowMapSize = 1024;
constexpr float kShadowBias = 0.0015f;
constexpr float kShadowStrength = 0.75f;
RenderSystem* g_system = nullptr;

// A plane as a*x + b*y + c*z + d, positive or zero on the inner side. The normal is not scaled to
// length one, so the value serves for its sign, not as a distance.
struct Plane4 {
    float a, b, c, d;
};

// A point is inside the clip volume when -w <= x <= w, and likewise for y and z, so each plane is
// the last matrix row plus or minus another row. With an identity matrix r3 + r0 is (1,0,0,1),
// which reads x >= -1.
void FrustumPlanes(const Matrix4x4& m, Plane4 out[6]) {
    Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    Vector4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) out[i] = {p[i].x, p[i].y, p[i].z, p[i].w};
}

// Tests the box corner that lies furthest along each plane's normal; if even that is behind one
// plane, the whole box is. For the plane x >= -1, a box at x = -3 with extent 1 gives -2 + 1 = -1
// and is outside, while one at -1.5 gives -0.5 + 1 = 0.5 and stays. A box near a frustum corner
// may be kept though it is not visible, which costs a draw but loses nothing.
bool Outside(const Plane4 planes[6], const Bounds& b) {
    for (int i = 0; i < 6; ++i) {
        const Plane4& p = planes[i];
        float dist = p.a * b.center.x + p.b * b.center.y + p.c * b.center.z + p.d;
        float radius =
            std::abs(p.a) * b.extents.x + std::abs(p.b) * b.extents.y + std::abs(p.c) * b.extents.z;
        if (dist + radius < 0) return true;
    }
    return false;
}

const std::string kColor = "_Color", kColor2 = "_Color2", kMainST = "_MainTex_ST", kTiling = "_Tiling",
                  kOffset = "_Offset";
// The order matters: slot i goes to floats 28 + 4i of the instance record.
const std::string kDeform[4] = {"_Deform1", "_Deform2", "_Deform3", "_Deform4"};

// A renderer's overrides win over the material's own value. Null means neither sets the name, and
// the caller then picks a default.
const Vector4* Lookup(const PropertySheet* overrides, const Material& m, const std::string& name) {
    if (overrides)
        if (auto* v = overrides->FindVector(name)) return v;
    return m.properties().FindVector(name);
}
}  // namespace

// A draw item with what the renderer worked out for it.
struct RenderSystem::Prepared {
    DrawItem item;
    // The shader that supplies blend, depth and cull state. In a replacement or shadow pass this
    // is not the material's own.
    const Shader* shader = nullptr;
    // Not null for items that PrepareItems keeps; draws without a program are dropped there.
    ShaderProgram* program = nullptr;
    int queue = 0;
    // Depth along the camera's forward axis, not straight-line distance: something 10 ahead and 4
    // to the side has 10. It orders the transparent items.
    float distance = 0;
    std::size_t instance = 0;  // index of its record in instanceData_
    std::uint64_t batch = 0;   // the material's batch key
    // Opaque items: the draws that can merge with this one form a group, drawn where its first
    // member came in collection order.
    std::size_t group = 0;
};

// ok_ becomes true only once a graphics context exists. Without it the system still lives and
// simulates renderers, and the drawing methods return early, so a new method that calls GL has to
// test ok_ as well.
RenderSystem::RenderSystem() {
    g_system = this;
    if (!drawingEnabled()) {
        Debug::Log("Rendering disabled (CRASHCAR_RENDER=none): frames are simulated but not drawn");
        return;
    }
    DisplayOptions opts;
    opts.headless = !Runtime::Exists() || Runtime::Current().options().headless;
    opts.width = Screen::width();
    opts.height = Screen::height();
    std::string error;
    display_ = Display::Create(opts, error);
    if (!display_) {
        Debug::LogWarning("Rendering disabled: no graphics context (" + error + ")");
        return;
    }
    ok_ = true;
    // Set before the first GL object is made below, and cleared in the destructor after the last
    // one is deleted.
    GpuResource::SetContextAlive(true);
    Debug::Log("Rendering to " + display_->description() + " at " + std::to_string(Screen::width()) + "x" +
               std::to_string(Screen::height()));
    glGenBuffers(1, &instanceVbo_);
    // Two units wide and high, the same span as clip space from -1 to 1, so it serves both the sky
    // and Blit as a full-screen surface.
    quad_ = Mesh::CreateQuad({2, 2});
    defaultSky_ = std::make_shared<Material>(Shader::Find("Skybox"));
    blitMaterial_ = std::make_shared<Material>(Shader::Find("Hidden/Blit"));
    EnsureScreenTarget();
}

// GL objects must go while their context still exists, so display_ is reset last. Targets that
// were never made, such as the shadow map or the resolve buffer, still have the name 0, which the
// glDelete calls ignore.
RenderSystem::~RenderSystem() {
    if (ok_) {
        quad_.reset();
        defaultSky_.reset();
        blitMaterial_.reset();
        GpuResource::ReleaseAll();
        glDeleteBuffers(1, &instanceVbo_);
        glDeleteFramebuffers(1, &screenFbo_);
        glDeleteRenderbuffers(1, &screenColor_);
        glDeleteRenderbuffers(1, &screenDepth_);
        glDeleteFramebuffers(1, &resolveFbo_);
        glDeleteRenderbuffers(1, &resolveColor_);
        glDeleteFramebuffers(1, &shadowFbo_);
        glDeleteTextures(1, &shadowTex_);
        GpuResource::SetContextAlive(false);
    }
    display_.reset();
    // A system made later may already have taken the pointer, so it is cleared only when it still
    // refers to this one.
    if (g_system == this) g_system = nullptr;
}

// Only the exact value "none" turns drawing off; an unset variable or another value leaves it on.
bool RenderSystem::drawingEnabled() {
    const char* mode = std::getenv("CRASHCAR_RENDER");
    return !(mode && std::string(mode) == "none");
}

RenderSystem* RenderSystem::Get() {
    if (!Runtime::Exists()) return nullptr;
    return Runtime::Current().GetSystem<RenderSystem>();
}

// The framebuffer cameras draw into, which may be multisampled and then cannot be read directly;
// screenReadFramebuffer gives the readable one. Returns 0 when there is no system or no context.
unsigned RenderSystem::screenFramebuffer() {
    RenderSystem* s = Get();
    if (!s || !s->ok_) return 0;
    s->EnsureScreenTarget();
    return s->screenFbo_;
}

// Creates the screen target on first use and rebuilds it when the window size or the sample count
// changes. A rebuild leaves framebuffer 0 bound and loses the old picture, so callers bind their
// own framebuffer after this call, not before.
void RenderSystem::EnsureScreenTarget() {
    int w = Screen::width(), h = Screen::height();
    int samples = RenderSettings::antiAliasing();
    // The request is clamped before it is compared below. If 8 samples are asked for and the
    // driver allows 4, the stored value is 4 and later calls match it, instead of rebuilding the
    // target each time.
    if (samples > 1) {
        GLint max = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &max);
        samples = std::min(samples, int(max));
    }
    if (screenFbo_ && w == screenW_ && h == screenH_ && samples == screenSamples_) return;
    if (!screenFbo_) {
        glGenFramebuffers(1, &screenFbo_);
        glGenRenderbuffers(1, &screenColor_);
        glGenRenderbuffers(1, &screenDepth_);
    }
    // Gives an existing renderbuffer new storage, so its name and its role stay the same across
    // resizes. The new contents are undefined, which is why the targets are cleared afterwards.
    auto storage = [&](unsigned rb, GLenum format, int n) {
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (n > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, format, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    };
    storage(screenColor_, GL_RGBA8, samples);
    // Depth without stencil (nothing draws with one): a software rasteriser then tests and
    // writes depth alone, per sample.
    storage(screenDepth_, GL_DEPTH_COMPONENT24, samples);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, screenColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, screenDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Debug::LogError("Screen target " + std::to_string(w) + "x" + std::to_string(h) + " is incomplete");
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (samples > 1) {
        // Multisampled pixels cannot be read or shown directly: they are resolved into this.
        if (!resolveFbo_) {
            glGenFramebuffers(1, &resolveFbo_);
            glGenRenderbuffers(1, &resolveColor_);
        }
        storage(resolveColor_, GL_RGBA8, 1);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    screenW_ = w;
    screenH_ = h;
    screenSamples_ = samples;
}

// Returns a framebuffer whose pixels can be read: the screen target itself when it has one sample
// per pixel, otherwise the resolve target after averaging the samples into it. It leaves
// framebuffer 0 bound.
unsigned RenderSystem::ResolveScreen() {
    EnsureScreenTarget();
    if (screenSamples_ <= 1) return screenFbo_;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // The scissor test also clips blits, so a rectangle left from a camera would resolve only part
    // of the screen.
    glDisable(GL_SCISSOR_TEST);
    // A multisample resolve cannot scale, so both rectangles are the same size; EnsureScreenTarget
    // allocates the two buffers together to keep that true.
    glBlitFramebuffer(0, 0, screenW_, screenH_, 0, 0, screenW_, screenH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return resolveFbo_;
}

unsigned RenderSystem::screenReadFramebuffer() {
    RenderSystem* s = Get();
    if (!s || !s->ok_) return 0;
    return s->ResolveScreen();
}

void RenderSystem::BindScreenTarget() {
    if (!ok_) return;
    EnsureScreenTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glViewport(0, 0, screenW_, screenH_);
}

// Counters start again here, so draws made at any point between this and OnEndFrame belong to the
// same frame.
void RenderSystem::OnFrameStart() {
    stats_ = FrameStats{};
    presentedThisFrame_ = false;
    if (display_) display_->PumpEvents();
}

void RenderSystem::OnRender() {
    auto start = std::chrono::steady_clock::now();
    float dt = Time::deltaTime();
    // Simulation may enable or disable renderers (a finished effect): iterate a copy.
    std::vector<Renderer*> simulated = Renderer::simulated();
    // This comes before the ok_ test so that effects advance, and finish, even when nothing is
    // drawn.
    for (Renderer* r : simulated) r->Simulate(dt);
    if (!ok_) return;
    EnsureScreenTarget();

    std::vector<Camera*> cams = Camera::allCameras();
    // Cameras that render into a texture go first, whatever their depth, so that screen cameras
    // can show this frame's image: a texture camera of depth 5 runs before a screen camera of
    // depth -1. Within each kind lower depth comes first, and the stable sort keeps equal depths
    // in list order.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
        bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
        if (ta != tb) return ta;
        return a->depth < b->depth;
    });
    if (cams.empty() && !warnedNoCamera_) {
        warnedNoCamera_ = true;
        Debug::LogWarning("no camera in the loaded scenes: the screen stays black (add a Camera to the scene)");
    }
    // One shadow map is made per frame, around the first active screen camera in drawing order.
    // Later screen cameras reuse it, so they get shadows only where its box reaches. Clearing the
    // flag first keeps an old map from being used when shadows are off or there is no sun.
    shadowReady_ = false;
    if (RenderSettings::shadows() && Light::sun())
        for (Camera* c : cams)
            if (Ref<Camera>(c) && c->isActiveAndEnabled() && !c->targetTexture) {
                RenderShadowMap(*c);
                break;
            }
    bool screenDrawn = false;
    for (Camera* c : cams) {
        Ref<Camera> alive(c);
        if (!alive || !c->isActiveAndEnabled()) continue;
        RenderCamera(*c, c->replacementShader());
        if (!c->targetTexture) screenDrawn = true;
    }
    if (!screenDrawn) {
        // Nothing draws the screen: show black rather than the previous frame.
        glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
        glViewport(0, 0, screenW_, screenH_);
        // glClear obeys the scissor rectangle, so it has to be off for the whole target to turn
        // black.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    stats_.renderMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Presents at most once per frame, then copies the counters to last_, which holds the finished
// frame's numbers after OnFrameStart clears stats_.
void RenderSystem::OnEndFrame() {
    if (ok_ && !presentedThisFrame_) {
        // A headless display shows nothing: the multisampled image is resolved only when
        // something reads it (ReadScreen, screenReadFramebuffer), not every frame. Its drawing
        // is still handed over now, so that a software rasteriser works on it while the game
        // thread goes on, rather than from the next frame's first target switch or read-back.
        if (display_->kind() == Display::Kind::Window)
            display_->Present(ResolveScreen(), screenW_, screenH_);
        else
            glFlush();
        presentedThisFrame_ = true;
    }
    last_ = stats_;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void RenderSystem::SetState(const Shader& s, bool forceNoCull) {
    // Repeated calls with the same shader cost nothing. A forced no-cull state is stored as null,
    // because it differs from what the shader asks for: if a billboard is followed by a mesh with
    // the same shader, the mesh must set culling again. Code that changes blend, depth or cull
    // state directly has to null currentState_ too.
    if (currentState_ == &s && !forceNoCull) return;
    currentState_ = forceNoCull ? nullptr : &s;
    const ShaderDesc& d = s.desc();
    switch (d.blend) {
        case BlendMode::Opaque:
            glDisable(GL_BLEND);
            break;
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            // Alpha has its own factors so that coverage builds up properly in the target. Drawing
            // alpha 0.5 over alpha 0.5 stores 0.5 + 0.5 * 0.5 = 0.75; with the colour factors it
            // would store 0.25 + 0.25 = 0.5.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            // Colour is added as it stands, without scaling by source alpha, and the target's
            // alpha is left unchanged.
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Premultiplied:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
    }
    if (d.zTest) {
        glEnable(GL_DEPTH_TEST);
        // Equal depth passes, so of two coplanar surfaces the one drawn later shows. That makes
        // the draw order visible, and PrepareItems keeps it the same from run to run.
        glDepthFunc(GL_LEQUAL);
    } else {
        // With the depth test disabled GL writes no depth either, whatever the mask below says.
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(d.zWrite ? GL_TRUE : GL_FALSE);
    if (d.cull == CullMode::Off || forceNoCull) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        // Which side is the back depends on the winding; the passes set clockwise triangles as
        // front.
        glCullFace(d.cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
}

void RenderSystem::UseProgram(ShaderProgram* p, const Shader&, const Matrix4x4& view,
                              const Matrix4x4& viewProj, const Vector3& camPos) {
    // The values below are uploaded only when the program changes. A pass with another view,
    // camera position or shadow state must therefore null currentProgram_ first, or the program
    // keeps the previous pass's matrices.
    if (currentProgram_ == p) return;
    currentProgram_ = p;
    // Minus one means the new program's billboard uniform is not known yet, so DrawItems sends it
    // for the next item.
    billboardMode_ = -1;
    glUseProgram(p->id);
    ++stats_.setPassCalls;
    if (p->viewProj >= 0) glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, viewProj.data());
    if (p->view >= 0) glUniformMatrix4fv(p->view, 1, GL_FALSE, view.data());
    // This uniform receives the inverse of the view-projection matrix, which takes clip positions
    // back to world space.
    if (p->projectionParams >= 0)
        glUniformMatrix4fv(p->projectionParams, 1, GL_FALSE, viewProj.inverse().data());
    if (p->cameraPos >= 0) glUniform3f(p->cameraPos, camPos.x, camPos.y, camPos.z);
    if (p->time >= 0) {
        float t = Time::time();
        // The same clock at four speeds: at t = 10 the shader sees 0.5, 10, 20 and 30.
        glUniform4f(p->time, t / 20, t, t * 2, t * 3);
    }
    Light* sun = Light::sun();
    // Without a sun the direction points straight down and the colour is black, so the direction
    // stays a valid unit vector while the light adds nothing.
    Vector3 dir = sun ? sun->transform()->forward() : Vector3(0, -1, 0);
    Color lc = sun ? sun->color * sun->intensity : Color(0, 0, 0, 1);
    Color amb = RenderSettings::ambientLight();
    // In order: shadows on or off, the size of one texel (1/1024), the depth bias and the
    // strength. When the first is 0 the shadow matrix is not uploaded and may be out of date.
    if (p->shadowParams >= 0)
        glUniform4f(p->shadowParams, shadowActive_ ? 1.f : 0.f, 1.f / kShadowMapSize, kShadowBias, kShadowStrength);
    if (p->shadowMatrix >= 0 && shadowActive_) glUniformMatrix4fv(p->shadowMatrix, 1, GL_FALSE, shadowMatrix_.data());
    if (p->lightDir >= 0) glUniform3f(p->lightDir, dir.x, dir.y, dir.z);
    if (p->lightColor >= 0) glUniform3f(p->lightColor, lc.r, lc.g, lc.b);
    if (p->ambient >= 0) glUniform3f(p->ambient, amb.r, amb.g, amb.b);
}

// Sets the uniforms of the program in use, so UseProgram has to come first. Values are looked up
// in the overrides, then the material, then the shader's defaults.
void RenderSystem::ApplyProperties(ShaderProgram& p, const Material& m, const Shader& shader,
                                   const PropertySheet* overrides) {
    const ShaderDesc& desc = shader.desc();
    for (auto& u : p.uniforms) {
        if (u.unit >= 0) {
            std::shared_ptr<Texture> tex;
            const std::shared_ptr<Texture>* found = overrides ? overrides->FindTexture(u.name) : nullptr;
            if (!found) found = m.properties().FindTexture(u.name);
            // An entry may exist and hold a null texture. A null in the overrides hides the
            // material's texture and falls through to the shader's default, not back to the
            // material.
            if (found) tex = *found;
            if (!tex) {
                auto it = desc.defaultTextures.find(u.name);
                // A sampler with no default, or one with an unrecognised name, gets white, which
                // leaves a colour multiplied by it unchanged.
                std::string n = it == desc.defaultTextures.end() ? "white" : it->second;
                tex = n == "black"      ? Texture2D::blackTexture()
                      : n == "gray"     ? Texture2D::grayTexture()
                      : n == "particle" ? Texture2D::particleTexture()
                                        : Texture2D::whiteTexture();
            }
            glActiveTexture(GL_TEXTURE0 + GLenum(u.unit));
            glBindTexture(GL_TEXTURE_2D, tex->GetNativeTexture());
            continue;
        }
        Vector4 v;
        if (const Vector4* f = Lookup(overrides, m, u.name)) {
            v = *f;
        } else if (auto it = desc.defaults.find(u.name); it != desc.defaults.end()) {
            v = it->second;
        } else {
            v = m.GetVector(u.name);
        }
        switch (u.type) {
            case GL_FLOAT:
                glUniform1f(u.location, v.x);
                break;
            case GL_FLOAT_VEC2:
                glUniform2f(u.location, v.x, v.y);
                break;
            case GL_FLOAT_VEC3:
                glUniform3f(u.location, v.x, v.y, v.z);
                break;
            case GL_FLOAT_VEC4:
                glUniform4f(u.location, v.x, v.y, v.z, v.w);
                break;
            case GL_INT:
            case GL_BOOL:
                // Integers and booleans are stored as floats and cut towards zero, so 2.9 arrives
                // as 2.
                glUniform1i(u.location, int(v.x));
                break;
            default:
                break;
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

// Sends the records of the whole pass at once; the draws then pick theirs by offset. Capacity is
// in bytes and at least doubles when it grows: from 1000, a need of 1200 gives 2000 and a need of
// 5000 gives 5000. Each upload replaces the previous contents, so earlier record indices are no
// longer valid.
void RenderSystem::UploadInstances() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    std::size_t bytes = instanceData_.size() * sizeof(float);
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the previous contents so the driver need not wait for earlier draws.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instanceData_.data());
}

// Draws `count` copies of one submesh using consecutive records from the last UploadInstances. The
// program, its uniforms and the render state must already be set. A mesh that fails to bind or has
// no indices is skipped and not counted.
void RenderSystem::DrawInstanced(Mesh& mesh, int subMesh, std::size_t firstInstance, int count) {
    if (!mesh.Bind()) return;
    int n = mesh.indexCount(subMesh);
    if (n == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    // The first record is chosen by moving the attribute pointers: instance 3 starts at byte 3 *
    // 176 = 528. This is why they are set again for each draw.
    std::size_t base = firstInstance * kInstanceFloats * sizeof(float);
    for (int i = 0; i < kInstanceFloats / 4; ++i) {
        // Attributes 4 to 14 hold the record, one vec4 of 16 bytes each; the model matrix takes
        // the first four.
        GLuint loc = GLuint(4 + i);
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + std::size_t(i) * 16));
        // A divisor of 1 advances the attribute once per instance rather than once per vertex.
        glVertexAttribDivisor(loc, 1);
    }
    glDrawElementsInstanced(
        GL_TRIANGLES, n, GL_UNSIGNED_INT,
        reinterpret_cast<void*>(std::size_t(mesh.indexOffset(subMesh)) * sizeof(unsigned)), count);
    ++stats_.drawCalls;
    stats_.instances += count;
    stats_.triangles += n / 3 * count;
}

// Fills the pixels still at the cleared depth. It draws with instance record 0, so it must run
// after PrepareItems has uploaded the pass. A sky material without a usable shader or program
// leaves the background colour.
void RenderSystem::DrawSky(const Camera&, const Matrix4x4& view, const Matrix4x4& viewProj) {
    Material* sky = RenderSettings::skybox() ? RenderSettings::skybox().get() : defaultSky_.get();
    const Shader* shader = sky->shader().get();
    if (!shader) return;
    ShaderProgram* p = const_cast<Shader*>(shader)->GetProgram(sky->activeKeywords());
    if (!p) return;
    SetState(*shader, true);
    // At the far plane (depth 1): passes only where the clear value is still in the buffer.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    // Forces the uniforms out again even if the last item used this program, since the sky passes
    // a zero camera position. Both caches are cleared again at the end so that the transparent
    // items get the real position and their own depth state.
    currentProgram_ = nullptr;
    UseProgram(p, *shader, view, viewProj, Vector3::zero());
    ApplyProperties(*p, *sky, *shader, nullptr);
    DrawInstanced(*quad_, 0, 0, 1);
    currentState_ = nullptr;
    currentProgram_ = nullptr;
}

// Renders one camera into its texture or the screen target, and does nothing if the target has no
// framebuffer or the viewport is under one pixel. The view differs for each camera, so the caches
// are dropped at the start as well as the end.
void RenderSystem::RenderCamera(Camera& cam, const std::shared_ptr<Shader>& replacement) {
    if (!ok_) return;
    auto start = std::chrono::steady_clock::now();
    RenderTexture* rt = cam.targetTexture.get();
    // The screen target is brought up to date before screenFbo_ is read, as the first call creates
    // it.
    unsigned fbo = rt ? rt->framebuffer() : (EnsureScreenTarget(), screenFbo_);
    if (!fbo) return;
    Rect px = cam.pixelRect();
    if (px.width < 1 || px.height < 1) return;
    ++stats_.cameras;
    currentProgram_ = nullptr;
    currentState_ = nullptr;

    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(GLint(px.x), GLint(px.y), GLsizei(px.width), GLsizei(px.height));
    // The viewport does not limit glClear but the scissor does. Without it, a camera covering half
    // the screen would wipe the other half.
    glScissor(GLint(px.x), GLint(px.y), GLsizei(px.width), GLsizei(px.height));
    glEnable(GL_SCISSOR_TEST);
    glFrontFace(GL_CW);
    // Clearing depth also obeys the depth mask, which an earlier draw may have left off.
    glDepthMask(GL_TRUE);
    Color bg = cam.backgroundColor;
    switch (cam.clearFlags) {
        // A skybox camera clears too: the sky needs depth 1 to draw on, and a replacement pass
        // draws no sky and shows this colour.
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor:
            glClearColor(bg.r, bg.g, bg.b, bg.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }

    Matrix4x4 view = cam.worldToCameraMatrix();
    Matrix4x4 viewProj = cam.projectionMatrix() * view;
    Vector3 camPos = cam.transform()->position();
    Vector3 camFwd = cam.transform()->forward();

    std::vector<Prepared> items;
    PrepareItems(cam, viewProj, camPos, camFwd, replacement, false, items);

    // The map covers the surroundings of a screen camera, so cameras with their own texture do
    // without it, as do replacement passes.
    shadowActive_ = shadowReady_ && !rt && !replacement;
    glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
    glBindTexture(GL_TEXTURE_2D, shadowActive_ ? shadowTex_ : 0);
    glActiveTexture(GL_TEXTURE0);
    // The sky goes between the opaque and the transparent queues: drawn at the far plane
    // with the depth test, it shades only the pixels no opaque object covers.
    const auto firstTransparent = std::partition_point(
        items.begin(), items.end(), [](const Prepared& p) { return p.queue < kTransparentQueue; });
    // The search for this boundary relies on PrepareItems having put the transparent items last.
    const std::size_t opaque = std::size_t(firstTransparent - items.begin());
    DrawItems(items, 0, opaque, view, viewProj, camPos);
    if (cam.clearFlags == CameraClearFlags::Skybox && !replacement) DrawSky(cam, view, viewProj);
    DrawItems(items, opaque, items.size(), view, viewProj, camPos);

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
    currentProgram_ = nullptr;
    currentState_ = nullptr;
    shadowActive_ = false;
    stats_.renderMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void RenderSystem::PrepareItems(Camera& cam, const Matrix4x4& viewProj, const Vector3& camPos,
                                const Vector3& camFwd, const std::shared_ptr<Shader>& replacement,
                                bool castersOnly, std::vector<Prepared>& items) {
    // The sky needs one instance record; it is the first of the pass.
    instanceData_.assign(kInstanceFloats, 0.f);
    {
        // Record 0 has an identity model, white for both colours, uv scale 1,1, uv offset 0,0 and
        // no dents. Floats 16 to 27 are set to 1, then the two offsets at 26 and 27 go back to 0.
        Matrix4x4 id = Matrix4x4::identity();
        std::memcpy(instanceData_.data(), id.data(), 16 * sizeof(float));
        std::fill(instanceData_.begin() + 16, instanceData_.begin() + 28, 1.f);
        instanceData_[26] = instanceData_[27] = 0.f;
    }

    Plane4 planes[6];
    FrustumPlanes(viewProj, planes);
    scratch_.clear();
    for (Renderer* r : Renderer::all()) {
        GameObject* go = r->gameObject();
        // The layer number selects a bit of the mask: layer 3 needs the value 8 in it. The shadow
        // pass skips the test, so an object hidden from this camera can still cast a shadow.
        if (!castersOnly && !((cam.cullingMask >> go->layer()) & 1)) continue;
        if (Outside(planes, r->bounds())) continue;
        r->CollectDraws(scratch_, cam);
    }

    items.clear();
    items.reserve(scratch_.size());
    // Casters drawn two-sided by their own shader cast from both sides.
    const std::shared_ptr<Shader> twoSidedCaster =
        castersOnly ? Shader::Find("Hidden/ShadowCasterTwoSided") : std::shared_ptr<Shader>();
    for (const DrawItem& d : scratch_) {
        Prepared p;
        p.item = d;
        const Shader* own = d.material->shader().get();
        const Shader* s = replacement ? replacement.get() : own;
        // A surface drawn from both sides, such as a thin sheet, would let light through on its
        // culled side if it used the ordinary caster.
        if (castersOnly && own && own->desc().cull == CullMode::Off && twoSidedCaster) s = twoSidedCaster.get();
        if (!s) continue;
        p.shader = s;
        if (replacement) {
            // The material's keywords are cut to those the replacement knows and sorted, so
            // materials that list the same ones in a different order ask for the same program.
            std::vector<std::string> kw;
            for (auto& k : d.material->shaderKeywords())
                if (s->UsesKeyword(k)) kw.push_back(k);
            std::sort(kw.begin(), kw.end());
            p.program = const_cast<Shader*>(s)->GetProgram(kw);
        } else {
            p.program = d.material->program();
        }
        if (!p.program) continue;
        p.queue = d.material->renderQueue();
        // Transparent surfaces cast no shadow, and neither do billboards.
        if (castersOnly && (p.queue >= kTransparentQueue || d.billboard != 0)) continue;
        p.batch = d.material->batchKey();
        p.distance = Vector3::Dot(d.model.GetPosition() - camPos, camFwd);
        items.push_back(p);
    }
    // Within an opaque queue, draws that can merge into one instanced draw go together, and the
    // groups follow the collection order (the renderers' registration order) of their first
    // members. Groups are found by sorting indices on the merge key, where addresses only bring
    // equal keys together: an order taken from addresses would change from run to run, and
    // coplanar surfaces would then tie differently. (Drawing the groups front to back, by their
    // nearest members, saved under 1 % of the software rasteriser's shading of a frame.)
    auto mergeKey = [&items](std::size_t i) {
        const Prepared& p = items[i];
        return std::tuple(p.queue, reinterpret_cast<std::uintptr_t>(p.program), p.batch,
                          reinterpret_cast<std::uintptr_t>(p.item.mesh), p.item.subMesh, p.item.billboard);
    };
    auto mergeKeyLess = [&mergeKey](std::size_t ia, std::size_t ib) {
        const auto ka = mergeKey(ia), kb = mergeKey(ib);
        // Equal keys fall back to collection order, which makes the result exact and keeps indices
        // ascending inside a run.
        return ka != kb ? ka < kb : ia < ib;
    };
    auto merges = [&items, &mergeKey](std::size_t ia, std::size_t ib) {
        // A draw whose overrides do not fit in the instance record cannot share a call, so it
        // forms a group of its own.
        return items[ia].item.overridesInstanceable && items[ib].item.overridesInstanceable &&
               mergeKey(ia) == mergeKey(ib);
    };
    groupOrder_.clear();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].queue < kTransparentQueue) groupOrder_.push_back(i);
    std::sort(groupOrder_.begin(), groupOrder_.end(), mergeKeyLess);
    // Each run of mergeable draws is named after its lowest index. If A, B, A are collected as 0,
    // 1, 2, the keys bring 0 and 2 together; they get group 0 and B gets group 1, so the final
    // order is A, A, B and the two A draws become one call.
    for (std::size_t r = 0; r < groupOrder_.size();) {
        std::size_t e = r + 1;
        while (e < groupOrder_.size() && merges(groupOrder_[r], groupOrder_[e])) ++e;
        // Indices ascend within a run, so its first is the group's first in collection order.
        for (std::size_t k = r; k < e; ++k) items[groupOrder_[k]].group = groupOrder_[r];
        r = e;
    }
    // Opaque items come first, by queue and then group, and the stable sort keeps collection order
    // within a group. For transparent items sortingOrder outranks the queue, and then the furthest
    // is drawn first, because blending needs what lies behind to be there already.
    std::stable_sort(items.begin(), items.end(), [](const Prepared& a, const Prepared& b) {
        bool ta = a.queue >= kTransparentQueue, tb = b.queue >= kTransparentQueue;
        if (ta != tb) return tb;
        if (!ta) {
            if (a.queue != b.queue) return a.queue < b.queue;
            return a.group < b.group;
        }
        if (a.item.sortingOrder != b.item.sortingOrder) return a.item.sortingOrder < b.item.sortingOrder;
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.distance > b.distance;
    });

    // Per-instance records.
    for (Prepared& p : items) {
        // Records are appended in drawing order, so neighbours in `items` are neighbours in the
        // buffer, which DrawItems needs to merge them. The first item gets 1, since record 0 is
        // taken. Sorting after this point would break the link.
        p.instance = instanceData_.size() / kInstanceFloats;
        const Material& m = *p.item.material;
        const PropertySheet* o = p.item.overrides;
        auto get = [&](const std::string& name, Vector4 def) {
            const Vector4* v = Lookup(o, m, name);
            return v ? *v : def;
        };
        Vector4 c = get(kColor, Vector4(1, 1, 1, 1)), c2 = get(kColor2, Vector4(1, 1, 1, 1));
        Vector4 st = get(kMainST, Vector4(1, 1, 0, 0));
        Vector4 tiling = get(kTiling, Vector4(1, 1, 0, 0)), offset = get(kOffset, Vector4(0, 0, 0, 0));
        float rec[kInstanceFloats];
        std::memcpy(rec, p.item.model.data(), 16 * sizeof(float));
        for (int slot = 0; slot < 4; ++slot) {
            Vector4 d = get(kDeform[slot], Vector4(0, 0, 0, 0));
            float* out = rec + 28 + slot * 4;
            out[0] = d.x, out[1] = d.y, out[2] = d.z, out[3] = d.w;
        }
        // The two ways to place a texture are combined: scales multiply and offsets add. A
        // _MainTex_ST of (2,2,0.1,0) with tiling (3,1) and offset (0.5,0) gives (6,2,0.6,0).
        float extra[12] = {c.x,
                           c.y,
                           c.z,
                           c.w,
                           c2.x,
                           c2.y,
                           c2.z,
                           c2.w,
                           st.x * tiling.x,
                           st.y * tiling.y,
                           st.z + offset.x,
                           st.w + offset.y};
        std::memcpy(rec + 16, extra, sizeof extra);
        instanceData_.insert(instanceData_.end(), rec, rec + kInstanceFloats);
    }
    UploadInstances();

}

// The main light's view of what is around the camera: an orthographic box `shadowDistance`
// across, centred ahead of the camera, snapped to whole shadow-map texels so that edges do
// not crawl as the camera moves.
void RenderSystem::RenderShadowMap(Camera& cam) {
    Light* sun = Light::sun();
    if (!sun) return;
    if (!shadowFbo_) {
        glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampling now returns the result of comparing a reference depth with the stored one, not
        // the depth itself, so shaders must read it through a shadow sampler.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        // The framebuffer has depth alone, so no colour buffer may be named for drawing or
        // reading.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            Debug::LogError("Shadow map target is incomplete; shadows are off");
            // Turning the setting off stops OnRender from asking for a map, and logging this
            // error, on each later frame.
            RenderSettings::SetShadows(false);
            return;
        }
    }
    const float size = RenderSettings::shadowDistance();
    const float radius = size * 0.5f;
    const Quaternion rot = sun->transform()->rotation();
    Vector3 fwd = cam.transform()->forward();
    // Only the horizontal direction counts, so looking up or down does not move the box. A camera
    // facing straight down has almost none left, and normalising it would be unstable, hence the
    // fixed direction.
    fwd.y = 0;
    fwd = fwd.sqrMagnitude() > 1e-6f ? fwd.normalized() : Vector3::forward();
    // Most of the box should lie where the camera looks: with a shadowDistance of 100 the centre
    // is 40 units ahead.
    const Vector3 centre = cam.transform()->position() + fwd * (radius * 0.8f);
    // In the light's view space (looking down -Z), snap the centre to texels, then stand the
    // light camera far enough back to see everything that can cast into the box.
    const Matrix4x4 atOrigin = Matrix4x4::WorldToCameraMatrix(Vector3::zero(), rot);
    Vector3 c = atOrigin.MultiplyPoint(centre);
    // With size 100 a texel is about 0.0977 units, and a centre at x = 3.14 snaps to 32 texels,
    // which is 3.125.
    const float texel = size / kShadowMapSize;
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // At size 100 the light camera stands 150 units behind the centre and its far plane is at 250,
    // so the depth range reaches 100 units beyond the centre. Behind is +z here because the view
    // looks down -Z.
    const float back = radius + 100;
    const Vector3 lightPos = atOrigin.inverse().MultiplyPoint({c.x, c.y, c.z + back});
    const Matrix4x4 view = Matrix4x4::WorldToCameraMatrix(lightPos, rot);
    const Matrix4x4 proj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.5f, back + radius + 50);
    const Matrix4x4 viewProj = proj * view;
    Matrix4x4 toTexture = Matrix4x4::identity();
    // Takes clip coordinates from -1..1 to the 0..1 used for texture lookups and stored depth: -1
    // becomes 0 and 1 becomes 1.
    toTexture.m00 = toTexture.m11 = toTexture.m22 = 0.5f;
    toTexture.m03 = toTexture.m13 = toTexture.m23 = 0.5f;
    shadowMatrix_ = toTexture * viewProj;

    std::vector<Prepared> items;
    const std::shared_ptr<Shader> caster = Shader::Find("Hidden/ShadowCaster");
    // Culls against the light's box, not the camera's view, so casters out of sight still count.
    // The camera is passed on for renderers that need it to collect their draws.
    PrepareItems(cam, viewProj, lightPos, rot * Vector3::forward(), caster, true, items);
    currentProgram_ = nullptr;
    currentState_ = nullptr;
    shadowActive_ = false;
    glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
    // The map must not be bound for sampling while it is being drawn into; GL leaves the result of
    // that undefined.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDisable(GL_SCISSOR_TEST);
    glFrontFace(GL_CW);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, more on steep slopes, so that lit
    // surfaces do not shadow themselves. It has to be disabled afterwards or it would shift the
    // cameras' depth too.
    glPolygonOffset(1.5f, 3.f);
    const int drawCalls = stats_.drawCalls;
    DrawItems(items, 0, items.size(), view, viewProj, lightPos);
    // Shadow draws are counted in drawCalls as well; the difference is their share.
    stats_.shadowDrawCalls += stats_.drawCalls - drawCalls;
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The colour mask also limits glClear, so leaving it off would stop later cameras from
    // clearing or drawing colour.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    currentProgram_ = nullptr;
    currentState_ = nullptr;
    // Reached only after the map is filled, so RenderCamera never samples one that was abandoned
    // above.
    shadowReady_ = true;
}

void RenderSystem::DrawItems(std::vector<Prepared>& items, std::size_t first, std::size_t last,
                             const Matrix4x4& view, const Matrix4x4& viewProj, const Vector3& camPos) {
    // These remember what this call last uploaded. They start empty, so the first item always
    // sends its properties.
    const Material* boundMaterial = nullptr;
    const PropertySheet* boundOverrides = nullptr;
    unsigned boundVersion = 0;
    for (std::size_t i = first; i < last;) {
        Prepared& p = items[i];
        // Extend the batch over following items that differ only in per-instance values.
        std::size_t j = i + 1;
        if (p.item.overridesInstanceable) {
            while (j < last) {
                const Prepared& q = items[j];
                // Different materials may share a draw when their batch keys match and BatchesWith
                // confirms it. The instance test below requires consecutive records, as one call
                // reads them in a row: items with records 5, 6 and 7 become one draw of 3 starting
                // at 5.
                bool sameMaterial = q.item.material == p.item.material ||
                                    (q.batch == p.batch && q.item.material->BatchesWith(*p.item.material));
                if (q.program != p.program || !sameMaterial || q.item.mesh != p.item.mesh || q.item.subMesh != p.item.subMesh ||
                    q.item.billboard != p.item.billboard || !q.item.overridesInstanceable ||
                    q.instance != p.instance + (j - i))
                    break;
                ++j;
            }
        }
        SetState(*p.shader, p.item.billboard != 0);
        // Has to be read before UseProgram, which makes the two equal.
        bool programChanged = currentProgram_ != p.program;
        UseProgram(p.program, *p.shader, view, viewProj, camPos);
        // Overrides that fit the instance record are already in it and need no uniforms. Others
        // are uploaded for this draw, and again each time, while the version check catches a
        // material edited since its last upload.
        const PropertySheet* o = p.item.overridesInstanceable ? nullptr : p.item.overrides;
        if (programChanged || boundMaterial != p.item.material || boundOverrides != o ||
            boundVersion != p.item.material->version() || o) {
            ApplyProperties(*p.program, *p.item.material, *p.shader, o);
            // UseProgram has counted the pass if it switched programs; this counts a change of
            // properties alone.
            if (!programChanged) ++stats_.setPassCalls;
            boundMaterial = p.item.material;
            boundOverrides = o;
            boundVersion = p.item.material->version();
        }
        // The billboard mode is a uniform of the program, so it is sent when the mode differs from
        // the last one sent, which includes the -1 that follows a program switch.
        if (billboardMode_ != p.item.billboard && p.program->billboard >= 0) {
            glUniform1i(p.program->billboard, p.item.billboard);
            billboardMode_ = p.item.billboard;
        } else if (p.program->billboard >= 0 && billboardMode_ < 0) {
            glUniform1i(p.program->billboard, p.item.billboard);
            billboardMode_ = p.item.billboard;
        }
        DrawInstanced(*p.item.mesh, p.item.subMesh, p.instance, int(j - i));
        i = j;
    }
}

// Draws a full-screen quad into `dest`, or the active render texture, or else the screen. It
// overwrites the shared instance buffer and the cached state, so it must not run between
// PrepareItems and DrawItems.
void RenderSystem::Blit(Texture* source, RenderTexture* dest, Material* material) {
    if (!ok_) return;
    RenderTexture* target = dest ? dest : RenderTexture::active();
    unsigned fbo = target ? target->framebuffer() : (EnsureScreenTarget(), screenFbo_);
    if (!fbo) return;
    int w = target ? target->width() : screenW_, h = target ? target->height() : screenH_;
    Material* m = material ? material : blitMaterial_.get();
    const Shader* shader = m->shader().get();
    if (!shader) return;
    ShaderProgram* p = const_cast<Shader*>(shader)->GetProgram(m->activeKeywords());
    if (!p) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    currentProgram_ = nullptr;
    currentState_ = nullptr;
    SetState(*shader, true);
    // Overrides the shader's own depth settings so that the quad reaches every pixel and leaves
    // the target's depth alone.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    Matrix4x4 id = Matrix4x4::identity();
    UseProgram(p, *shader, id, id, Vector3::zero());
    if (p->billboard >= 0) glUniform1i(p->billboard, 0);
    PropertySheet sheet;
    if (source) {
        // The source as "_MainTex" over the material's own values.
        sheet = m->properties();
        // The texture goes into a local copy of the properties, so the material itself is not
        // changed. The pointer has an empty owner and does not keep `source` alive; the caller
        // must do so for the length of the call.
        sheet.SetTexture("_MainTex", std::shared_ptr<Texture>(std::shared_ptr<Texture>{}, source));
    }
    ApplyProperties(*p, *m, *shader, source ? &sheet : nullptr);
    instanceData_.assign(kInstanceFloats, 0.f);
    std::memcpy(instanceData_.data(), id.data(), 16 * sizeof(float));
    for (int i = 16; i < 26; ++i) instanceData_[std::size_t(i)] = 1.f;
    instanceData_[26] = instanceData_[27] = 0.f;
    UploadInstances();
    DrawInstanced(*quad_, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    currentProgram_ = nullptr;
    currentState_ = nullptr;
}

// Copies the screen as RGBA rows, top row first. Returns false and leaves the outputs untouched
// when there is no context. The read-back waits for pending drawing to finish, so it is costly
// within a frame.
bool RenderSystem::ReadScreen(std::vector<unsigned char>& rgba, int& width, int& height) {
    if (!ok_) return false;
    EnsureScreenTarget();
    width = screenW_;
    height = screenH_;
    std::vector<unsigned char> raw(std::size_t(width) * height * 4);
    // ResolveScreen runs before the bind and leaves framebuffer 0 bound, so its result has to be
    // bound afterwards, as happens here.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ResolveScreen());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.resize(raw.size());
    std::size_t row = std::size_t(width) * 4;
    // GL returns the bottom row first, so rows are copied in reverse: in an image 3 high, output
    // row 0 comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[std::size_t(y) * row], &raw[std::size_t(height - 1 - y) * row], row);
    // The screen is opaque whatever alpha the cameras cleared to.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

// Blocks until the GPU or rasteriser has completed all submitted work, unlike the glFlush in
// OnEndFrame, which only hands it over.
void RenderSystem::Finish() {
    if (ok_) glFinish();
}

}  // namespace engine
