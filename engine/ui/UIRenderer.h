#pragma once
// Draws the UI on top of the cameras' image. Every frame it walks the enabled canvases, asks
// each graphic for its geometry, and builds one vertex buffer for all of them: a canvas
// becomes a run of batches, a batch being consecutive geometry with the same texture and
// clip rectangle, drawn with one call. Canvases draw back to front: world-space canvases
// (depth-tested against the scene), then screen-space camera canvases, then overlays, each
// group by sorting order; a nested canvas with overrideSorting draws as a canvas of its own.
// Texts draw through the glyph atlas at their on-screen pixel size; RectMask2D and Mask clip
// their children with a scissor rectangle (the screen bounds of their rectangle); a Mask
// that hides its graphic does not draw it.
//
// Buffers keep their capacity between frames, so a UI that does not change allocates nothing.
// Must not: change the UI objects (layout has already run when it draws).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Rect.h"
#include "engine/render/GpuResource.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Camera;
class Canvas;
class GameObject;
class Shader;
class Text;

struct UIDrawStats {
    int canvases = 0;
    int drawCalls = 0;
    int vertices = 0;
};

class UIRenderer final : public GpuResource {
public:
    UIRenderer();
    ~UIRenderer() override;

    // Draws every enabled canvas into the screen target (and camera canvases into their
    // camera's target). Does nothing without a GL context.
    void Draw();
    const UIDrawStats& lastStats() const { return stats_; }
    GlyphAtlas& atlas() { return atlas_; }

    void ReleaseGpu() override;

    // Pixel size of a canvas unit of this element on screen (its rectangle's vertical axis).
    static float PixelsPerUnit(const Graphic& g, const Camera* camera);

private:
    struct Vertex {
        float x, y, z;
        float u, v;
        std::uint8_t r, g, b, a;
    };
    struct Batch {
        unsigned texture = 0;
        Rect clip;  // screen pixels
        int first = 0, count = 0;
    };
    struct CanvasDraw {
        Canvas* canvas = nullptr;
        const Camera* camera = nullptr;
        int group = 0;  // 0 world space, 1 camera, 2 overlay
        float cameraDepth = 0;
        int sortingOrder = 0;
        float distance = 0;
        int sequence = 0;
        size_t firstBatch = 0, batchCount = 0;
    };

    void Build();
    void Collect(CanvasDraw& draw, GameObject* go, Rect clip, bool isRoot);
    void Emit(CanvasDraw& draw, Graphic& g, const Rect& clip);
    void EmitText(const Text& t, const Camera* camera, const Matrix4x4& m, const Color& c);
    void Append(CanvasDraw& draw, unsigned texture, const Rect& clip, size_t firstVertex);
    Rect ScreenRectOf(const Graphic* g, GameObject* go, const Camera* camera) const;
    bool EnsureGl();

    std::shared_ptr<Shader> shader_;
    GlyphAtlas atlas_;
    unsigned vao_ = 0, vbo_ = 0;
    size_t vboCapacity_ = 0;
    unsigned whiteTex_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::vector<CanvasDraw> draws_;
    std::vector<CanvasDraw> pendingNested_;
    std::vector<Rect> pendingClips_;
    UIMesh scratch_;
    Rect screen_;
    UIDrawStats stats_;
};

}  // namespace engine
