/*
 * Turns the active canvases into one vertex array and a list of batches, then plays that list back
 * through OpenGL. Draw calls Build, which walks canvases with Collect; Collect hands graphics to
 * Emit, which writes world-space triangles (through EmitText for labels) and lets Append file them
 * in a batch. A CanvasDraw names a contiguous range of batches_, and a batch a contiguous range of
 * vertices_, so one canvas must be collected completely before the next begins. Sorting afterwards
 * moves only the entries of draws_, which keeps those ranges valid.
 */
#include "engine/ui/UIRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/platform/GL.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UICamera.h"

namespace engine {

namespace {

// Stands for the glyph atlas's texture until drawing (the atlas uploads once per frame, after
// every text has asked for its glyphs).
constexpr unsigned kAtlasTexture = ~0u;

// Positions arrive already in world space, so view-projection is the only transform here and
// elements with different transforms can share one draw call.
const char* kUIVertex = R"(
void main() {
    v_UV = in_UV;
    v_VertexColor = in_Color;
    gl_Position = u_ViewProj * vec4(in_Position, 1.0);
}
)";

const char* kUIFragment = R"(
uniform sampler2D _MainTex;
void main() { o_Color = texture(_MainTex, v_UV) * v_VertexColor; }
)";

// Disjoint rectangles give a size of zero, not a negative one: x spans 0..10 and 20..30 give x0 =
// 20, x1 = 10 and width 0. Collect relies on this to stop below a fully clipped element.
Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

// Exact comparison is enough: clips are copied down the tree unchanged, so elements under the same
// mask hold identical values. A tiny difference would only cost an extra batch.
bool SameRect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Adding 0.5 rounds to nearest, as the cast truncates: 0.5 becomes 127.5 + 0.5 = 128. The clamp
// comes first because converting an out-of-range float to an integer is undefined.
std::uint8_t Byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

// Returns the first enabled match in component order, derived types included, or null. A disabled
// mask or canvas therefore counts as absent.
template <class T>
T* EnabledComponent(GameObject* go) {
    for (auto& c : go->components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) return t;
    return nullptr;
}

}  // namespace

UIRenderer::UIRenderer() {
    ShaderDesc d;
    d.name = "UI/Default";
    d.vertex = kUIVertex;
    d.fragment = kUIFragment;
    // Draw takes only the program from this shader and sets blending, culling and depth state with
    // its own GL calls, so a change to these fields needs its counterpart there.
    d.renderQueue = RenderQueue::kOverlay;
    d.blend = BlendMode::Alpha;
    d.zWrite = false;
    d.zTest = false;
    d.cull = CullMode::Off;
    shader_ = Shader::Register(std::move(d));
}

UIRenderer::~UIRenderer() {
    ReleaseGpu();
}

// Without a live context the names are just forgotten, since the objects went with it. Zeroing
// them makes EnsureGl create new ones, and the zero capacity makes Draw size the new buffer
// afresh.
void UIRenderer::ReleaseGpu() {
    if (contextAlive()) {
        if (vbo_) glDeleteBuffers(1, &vbo_);
        if (vao_) glDeleteVertexArrays(1, &vao_);
    }
    vao_ = vbo_ = 0;
    vboCapacity_ = 0;
}

// Creates the buffers on first use; a non-zero vao_ marks the work as done. Returns false without
// a context, and Draw then gives up for that frame.
bool UIRenderer::EnsureGl() {
    if (!contextAlive()) return false;
    if (vao_) return true;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = sizeof(Vertex);
    // The indices 0, 2 and 3 feed in_Position, in_UV and in_Color, and must agree with the
    // locations the shader program uses.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(3);
    // GL_TRUE maps bytes 0..255 back to 0..1, undoing Byte. A colour takes 4 bytes per vertex
    // instead of 16.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Without a camera world units are pixels, so the length of the transformed unit vector is the
// answer: a scale of 2 gives 2. Through a camera, two points one unit apart are projected and
// measured at the rectangle's centre, because perspective makes the size depend on depth.
float UIRenderer::PixelsPerUnit(const Graphic& g, const Camera* camera) {
    RectTransform* rt = g.rectTransform();
    if (!rt) return 1.f;
    if (!camera) return rt->TransformVector(Vector3(0, 1, 0)).magnitude();
    Vector2 c = rt->rect().center();
    Vector3 a = rt->TransformPoint(Vector3(c.x, c.y, 0)), b = rt->TransformPoint(Vector3(c.x, c.y + 1.f, 0));
    return (UICamera::WorldToScreen(camera, b) - UICamera::WorldToScreen(camera, a)).magnitude();
}

// The result is axis-aligned, so a turned element clips to its bounding box: a 100 by 100 square
// at 45 degrees gives about 141 by 141. An object without a RectTransform yields the whole screen,
// which narrows no clip.
Rect UIRenderer::ScreenRectOf(const Graphic*, GameObject* go, const Camera* camera) const {
    auto* rt = ComponentCast<RectTransform>(go->transform());
    if (!rt) return screen_;
    Rect local = rt->rect();
    if (auto* m = EnabledComponent<RectMask2D>(go)) {
        const Vector4& p = m->padding;  // left, bottom, right, top
        local =
            Rect::MinMaxRect(local.xMin() + p.x, local.yMin() + p.y, local.xMax() - p.z, local.yMax() - p.w);
    }
    const Vector3 corners[4] = {
        Vector3(local.xMin(), local.yMin(), 0), Vector3(local.xMin(), local.yMax(), 0),
        Vector3(local.xMax(), local.yMax(), 0), Vector3(local.xMax(), local.yMin(), 0)};
    // The bounds start inside out so that the first corner replaces both minimum and maximum.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vector3& c : corners) {
        Vector2 s = UICamera::WorldToScreen(camera, rt->TransformPoint(c));
        x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    // Whole pixels: a pixel is kept when its centre is inside.
    x0 = std::round(x0), y0 = std::round(y0), x1 = std::round(x1), y1 = std::round(y1);
    return Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

// Files the vertices from firstVertex to the end of vertices_. If the last batch holds vertices 0
// to 5 and six more follow with the same texture and clip, its count becomes 12 and both need one
// draw call. A graphic that emitted nothing leaves no batch.
void UIRenderer::Append(CanvasDraw& draw, unsigned texture, const Rect& clip, size_t firstVertex) {
    const int count = static_cast<int>(vertices_.size() - firstVertex);
    if (count <= 0) return;
    // Only a batch of this same canvas may grow. Extending the previous canvas's batch would tie
    // this geometry to that canvas's place in the sorted order, and to its camera.
    if (batches_.size() > draw.firstBatch) {
        Batch& last = batches_.back();
        if (last.texture == texture && SameRect(last.clip, clip) &&
            static_cast<size_t>(last.first + last.count) == firstVertex) {
            last.count += count;
            return;
        }
    }
    batches_.push_back(Batch{texture, clip, static_cast<int>(firstVertex), count});
    ++draw.batchCount;
}

// Writes six vertices per visible glyph, using glyphs rasterised for the label's size on screen;
// with an outline the whole text is written nine times. The caller batches the result, so
// returning early simply draws nothing.
void UIRenderer::EmitText(const Text& t, const Camera* camera, const Matrix4x4& m, const Color& c) {
    const Font* font = t.font();
    if (!font) return;
    const TextLayout& layout = t.layout();
    if (layout.glyphs.empty() || layout.fontSize <= 0) return;
    const float k = PixelsPerUnit(t, camera);
    // Written as a negation so that NaN is rejected as well as a collapsed scale.
    if (!(k > 1e-4f)) return;
    // A layout size of 20 units at 1.5 pixels per unit asks the atlas for 30-pixel glyphs.
    const int px =
        std::clamp(static_cast<int>(std::lround(layout.fontSize * k)), 1, GlyphAtlas::kMaxPixelSize);
    // An overlay label that is not turned or skewed lands on whole pixels, one texel per pixel.
    const bool snap = !camera && std::fabs(m(0, 1)) < 1e-6f && std::fabs(m(1, 0)) < 1e-6f && m(0, 0) > 0 &&
                      std::fabs(m(0, 0) - m(1, 1)) < 1e-4f * m(0, 0);
    // Converts atlas texels to canvas units. Snapped labels use the exact scale instead of the
    // rounded size: 15 units at scale 1.5 is 22.5, rounded to 23, and 23 / 15 = 1.533 would make
    // texels slightly smaller than pixels.
    const float texelsPerUnit = snap ? m(0, 0) : static_cast<float>(px) / layout.fontSize;
    const float aw = static_cast<float>(atlas_.width()), ah = static_cast<float>(atlas_.height());
    auto emit = [&](Vector2 offset, const Color& col) {
        const std::uint8_t r = Byte(col.r), g = Byte(col.g), b = Byte(col.b), a = Byte(col.a);
        for (const PlacedGlyph& pg : layout.glyphs) {
            const GlyphAtlas::Glyph e = atlas_.Get(*font, pg.codepoint, px);
            // Glyphs without pixels, such as a space, need no quad; pen positions come from the
            // layout, so nothing has to be advanced here.
            if (e.width <= 0 || e.height <= 0) continue;
            Vector2 pen = pg.pen;
            if (snap) {
                // Finds the pen in pixels and moves it by the rounding error, converted back to
                // units. With scale 2 and translation 100, a pen at 10.3 lands on 120.6; the 0.4
                // missing to 121 becomes 0.2 units, giving 10.5.
                float wx = m(0, 0) * pen.x + m(0, 3), wy = m(1, 1) * pen.y + m(1, 3);
                pen.x += (std::round(wx) - wx) / m(0, 0);
                pen.y += (std::round(wy) - wy) / m(1, 1);
            }
            // The offset is added after snapping, so outline copies keep their exact distance from
            // the glyph they surround.
            pen = pen + offset;
            const float x0 = pen.x + static_cast<float>(e.xoff) / texelsPerUnit;
            const float x1 = x0 + static_cast<float>(e.width) / texelsPerUnit;
            // yoff counts downwards from the baseline while y points up, hence the subtraction: a
            // yoff of -12 puts the top edge 12 texels above the pen.
            const float y1 = pen.y - static_cast<float>(e.yoff) / texelsPerUnit;
            const float y0 = y1 - static_cast<float>(e.height) / texelsPerUnit;
            // Atlas rows run from the top, as texture rows from v = 0.
            const float u0 = static_cast<float>(e.x) / aw, u1 = static_cast<float>(e.x + e.width) / aw;
            const float vt = static_cast<float>(e.y) / ah, vb = static_cast<float>(e.y + e.height) / ah;
            auto put = [&](float x, float y, float u, float v) {
                Vector3 w = m.MultiplyPoint3x4(Vector3(x, y, 0));
                vertices_.push_back(Vertex{w.x, w.y, w.z, u, v, r, g, b, a});
            };
            put(x0, y0, u0, vb), put(x0, y1, u0, vt), put(x1, y1, u1, vt);
            put(x0, y0, u0, vb), put(x1, y1, u1, vt), put(x1, y0, u1, vb);
        }
    };
    if (t.hasOutline()) {
        // Eight copies around the glyph, in the outline colour faded with the text.
        Color oc = t.outlineColor;
        // A text at alpha 0.5 with an outline at 0.8 draws each copy at 0.4.
        oc.a *= c.a;
        // The factor is 1 / sqrt(2), which puts the diagonal copies at the same distance w as the
        // straight ones.
        const float w = t.outlineWidth, d = w * 0.7071068f;
        const Vector2 around[8] = {{w, 0}, {-w, 0}, {0, w}, {0, -w}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
        for (const Vector2& o : around) emit(o, oc);
    }
    // Comes last so that the text covers the outline copies; within a batch, later triangles paint
    // over earlier ones.
    emit(Vector2(0, 0), c);
}

void UIRenderer::Emit(CanvasDraw& draw, Graphic& g, const Rect& clip) {
    RectTransform* rt = g.rectTransform();
    if (!rt) return;
    const Color dc = g.DrawColor();
    if (dc.a <= 0.f) return;
    const Matrix4x4& m = rt->localToWorldMatrix();
    // Taken before any geometry is written: Append derives the vertex count from it.
    const size_t first = vertices_.size();
    unsigned texture = whiteTex_;
    if (auto* text = dynamic_cast<const Text*>(&g)) {
        EmitText(*text, draw.camera, m, dc);
        texture = kAtlasTexture;
    } else {
        scratch_.vertices.clear();
        g.PopulateMesh(scratch_);
        for (const UIVertex& v : scratch_.vertices) {
            Vector3 w = m.MultiplyPoint3x4(v.position);
            vertices_.push_back(Vertex{w.x, w.y, w.z, v.uv.x, v.uv.y, Byte(v.color.r), Byte(v.color.g),
                                       Byte(v.color.b), Byte(v.color.a)});
        }
        // A graphic with no texture, or one without a GL name, keeps the white texture and so
        // shows its plain vertex colours.
        if (Texture* tex = g.mainTexture())
            if (unsigned id = tex->GetNativeTexture()) texture = id;
    }
    Append(draw, texture, clip, first);
}

// Visits an object before its children and children in order, so descendants and later siblings
// paint on top. An inactive object hides its whole subtree. Build passes isRoot as true for queued
// nested canvases too; otherwise they would be queued again and never drawn.
void UIRenderer::Collect(CanvasDraw& draw, GameObject* go, Rect clip, bool isRoot) {
    if (!go->activeInHierarchy()) return;
    if (!isRoot) {
        // A nested canvas that sorts on its own draws as a canvas of its own, after this one
        // is complete (each canvas's batches stay together).
        if (auto* nested = EnabledComponent<Canvas>(go); nested && nested->overrideSorting) {
            // The copy keeps the parent's camera, group, depth and distance, so the nested canvas
            // competes within the same group by its own sorting order. The clip is queued
            // alongside, so masks above it still apply.
            CanvasDraw nd = draw;
            nd.canvas = nested;
            nd.sortingOrder = nested->sortingOrder;
            nd.batchCount = 0;
            pendingNested_.push_back(nd);
            pendingClips_.push_back(clip);
            return;
        }
    }
    Rect childClip = clip;
    bool hideOwn = false;
    if (EnabledComponent<RectMask2D>(go)) childClip = Intersect(clip, ScreenRectOf(nullptr, go, draw.camera));
    if (auto* mask = EnabledComponent<Mask>(go)) {
        childClip = Intersect(childClip, ScreenRectOf(nullptr, go, draw.camera));
        hideOwn = !mask->showMaskGraphic;
    }
    // Own graphics use the incoming clip, not childClip: a mask cuts what lies below it, not the
    // graphic on its own object.
    if (!hideOwn)
        for (auto& c : go->components())
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) Emit(draw, *g, clip);
    if (childClip.width <= 0 || childClip.height <= 0) return;  // everything below is clipped away
    for (auto& child : go->childObjects()) Collect(draw, child.get(), childClip, false);
}

// Starts from empty lists, so Draw can run it twice in one frame without doubling geometry.
void UIRenderer::Build() {
    vertices_.clear();
    batches_.clear();
    draws_.clear();
    whiteTex_ = Texture2D::whiteTexture()->GetNativeTexture();
    screen_ = Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    int sequence = 0;
    for (Canvas* canvas : Canvas::allCanvases()) {
        // Nested canvases are skipped here because Collect reaches them through their parents.
        if (!canvas->isActiveAndEnabled() || !canvas->isRootCanvas()) continue;
        CanvasDraw d;
        d.canvas = canvas;
        d.camera = canvas->eventCamera();
        if (d.camera && !d.camera->isActiveAndEnabled()) continue;
        if (!d.camera && canvas->renderMode == RenderMode::WorldSpace) continue;  // no camera to see it
        // A missing camera decides before the render mode does: a ScreenSpaceCamera canvas whose
        // eventCamera is null draws as an overlay.
        d.group = !d.camera ? 2 : canvas->renderMode == RenderMode::ScreenSpaceCamera ? 1 : 0;
        d.cameraDepth = d.camera ? d.camera->depth : 0.f;
        d.sortingOrder = canvas->sortingOrder;
        if (d.camera)
            d.distance = (canvas->transform()->position() - d.camera->transform()->position()).magnitude();
        Rect clip = d.camera ? Intersect(screen_, d.camera->pixelRect()) : screen_;
        pendingNested_.clear();
        pendingClips_.clear();
        d.sequence = sequence++;
        // Must be set before Collect, as Append uses it to tell this canvas's batches from earlier
        // ones.
        d.firstBatch = batches_.size();
        Collect(d, canvas->gameObject(), clip, true);
        // Stored by value, so this has to follow Collect, which fills in batchCount.
        draws_.push_back(d);
        // Nested sorting canvases (and theirs in turn).
        for (size_t i = 0; i < pendingNested_.size(); ++i) {
            // Copies, not references: Collect may append to both pending lists and reallocate
            // them. The loop rereads the size each turn and so picks up canvases nested deeper.
            CanvasDraw nd = pendingNested_[i];
            Rect nclip = pendingClips_[i];
            nd.sequence = sequence++;
            nd.firstBatch = batches_.size();
            nd.batchCount = 0;
            Collect(nd, nd.canvas->gameObject(), nclip, true);
            draws_.push_back(nd);
        }
    }
    // Back to front: world space, camera canvases, overlays; inside a group by camera depth,
    // sorting order, then the farther first (and otherwise the order canvases came in).
    std::stable_sort(draws_.begin(), draws_.end(), [](const CanvasDraw& a, const CanvasDraw& b) {
        // The group outranks everything: a world-space canvas with sorting order 5 still draws
        // before an overlay with -1. Overlays keep depth and distance 0, so sorting order and then
        // sequence decide among them.
        if (a.group != b.group) return a.group < b.group;
        if (a.cameraDepth != b.cameraDepth) return a.cameraDepth < b.cameraDepth;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.sequence < b.sequence;
    });
}

// Statistics are reset first, so a frame that returns early reports zeros instead of the previous
// counts.
void UIRenderer::Draw() {
    stats_ = UIDrawStats{};
    RenderSystem* rs = RenderSystem::Get();
    if (!rs || !rs->available() || !EnsureGl()) return;
    if (Canvas::allCanvases().empty()) return;
    // Texts that met a full atlas saw their glyphs move: build again with the atlas as it is.
    const unsigned generation = atlas_.generation();
    Build();
    // Vertices written before the atlas changed hold texture coordinates of the old glyph places.
    // The rebuild happens at most once per frame.
    if (atlas_.generation() != generation) Build();
    if (vertices_.empty()) return;
    ShaderProgram* program = shader_->GetProgram({});
    if (!program) return;
    // Fetched after the last Build, when every label has requested its glyphs; it replaces
    // kAtlasTexture in the batches below.
    const unsigned atlasTex = atlas_.GetNativeTexture();

    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const size_t bytes = vertices_.size() * sizeof(Vertex);
    // At least doubles when it grows: with 1000 bytes, a need for 1100 gives 2000 and a need for
    // 5000 gives 5000. It shrinks only through ReleaseGpu.
    if (bytes > vboCapacity_) vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
    // Orphan last frame's data so the driver need not wait for it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());

    glUseProgram(program->id);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: drawing 0.5 over 1 gives
    // 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    // Elements test against the scene's depth but write none, so layers of the UI cannot hide one
    // another; paint order alone decides.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    // Maps screen pixels straight to clip space; the wide depth range keeps overlay elements moved
    // or turned out of the z = 0 plane visible.
    const Matrix4x4 overlay = Matrix4x4::Ortho(0, screen_.width, 0, screen_.height, -100000.f, 100000.f);
    for (const CanvasDraw& d : draws_) {
        if (d.batchCount == 0) continue;
        Rect viewport = screen_;
        if (d.camera && d.camera->targetTexture) {
            unsigned fbo = d.camera->targetTexture->framebuffer();
            if (!fbo) continue;
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            viewport = d.camera->pixelRect();
        } else {
            rs->BindScreenTarget();
            if (d.camera) viewport = d.camera->pixelRect();
        }
        // Bound again for each canvas, so drawing does not depend on what the target switch above
        // leaves bound.
        glBindVertexArray(vao_);
        glUseProgram(program->id);
        glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y),
                   static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height));
        const Matrix4x4 viewProj =
            d.camera ? d.camera->projectionMatrix() * d.camera->worldToCameraMatrix() : overlay;
        if (program->viewProj >= 0) glUniformMatrix4fv(program->viewProj, 1, GL_FALSE, viewProj.data());
        // Canvases seen through a camera sit in its scene: nearer objects stay in front.
        if (d.camera && !d.camera->targetTexture)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        ++stats_.canvases;
        for (size_t i = d.firstBatch; i < d.firstBatch + d.batchCount; ++i) {
            const Batch& b = batches_[i];
            // The viewport cuts the clip once more, and anything under one pixel is skipped
            // because the integer casts would turn a width of 0.9 into 0.
            Rect s = Intersect(b.clip, viewport);
            if (s.width < 1 || s.height < 1) continue;
            glScissor(static_cast<GLint>(s.x), static_cast<GLint>(s.y), static_cast<GLsizei>(s.width),
                      static_cast<GLsizei>(s.height));
            glBindTexture(GL_TEXTURE_2D, b.texture == kAtlasTexture ? atlasTex : b.texture);
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
            ++stats_.drawCalls;
        }
    }
    // Counts all vertices uploaded, including those of batches skipped above.
    stats_.vertices = static_cast<int>(vertices_.size());
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // Depth writes must come back on: with the mask off, a later depth clear would have no effect.
    glDepthMask(GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace engine
