/*
 * Turns lists of points into strip meshes for lines and trails. Each Simulate gathers world-space
 * points with a fraction from start to end and passes them to the strip builder, which updates the
 * bounds at once but leaves the mesh until a draw asks for it. Lines take their points from a
 * field, while trails record and age their own.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Shader.h"

namespace engine {

ENGINE_COMPONENT(LineRenderer, Renderer) {
    ENGINE_FIELD(positions);
    ENGINE_FIELD(useWorldSpace);
    ENGINE_FIELD(loop);
    ENGINE_FIELD(startWidth);
    ENGINE_FIELD(endWidth);
    ENGINE_FIELD(widthMultiplier);
    ENGINE_FIELD(startColor);
    ENGINE_FIELD(endColor);
    ENGINE_FIELD(textureMode);
}

ENGINE_COMPONENT(TrailRenderer, Renderer) {
    ENGINE_FIELD(time);
    ENGINE_FIELD(minVertexDistance);
    ENGINE_FIELD(startWidth);
    ENGINE_FIELD(endWidth);
    ENGINE_FIELD(widthMultiplier);
    ENGINE_FIELD(startColor);
    ENGINE_FIELD(endColor);
    ENGINE_FIELD(emitting);
    ENGINE_FIELD(textureMode);
}

void StripBuilder::Build(const std::vector<Vector3>& pts, const std::vector<float>& t, float startWidth,
                         float endWidth, const Color& startColor, const Color& endColor, LineTextureMode mode,
                         bool loop) {
    points_ = int(pts.size());
    // Too few points for a segment: the earlier path and bounds stay, but mesh() returns null, so
    // nothing is drawn.
    if (points_ < 2) return;
    path_ = pts;
    frac_ = t;
    if (loop) {
        path_.push_back(pts[0]);
        // The closing point repeats the first position with the end's fraction, so the closing
        // segment keeps the end width and colour instead of blending back to the start.
        frac_.push_back(1.f);
    }
    startWidth_ = startWidth, endWidth_ = endWidth;
    startColor_ = startColor, endColor_ = endColor;
    mode_ = mode;
    Vector3 mn = path_[0], mx = path_[0];
    for (const Vector3& p : path_) mn = Vector3::Min(mn, p), mx = Vector3::Max(mx, p);
    bounds_.SetMinMax(mn, mx);
    // The strip's sides lie off the path, so the box around the points alone would be too tight.
    bounds_.Expand(std::max(startWidth, endWidth));
    meshDirty_ = true;
}

Mesh* StripBuilder::mesh() {
    if (points_ < 2) return nullptr;
    // Built at most once per Build, so several cameras drawing the same strip share the work.
    if (meshDirty_) BuildMesh();
    return mesh_.get();
}

void StripBuilder::BuildMesh() {
    meshDirty_ = false;
    if (!mesh_) {
        mesh_ = std::make_shared<Mesh>();
        mesh_->MarkDynamic();
    }
    const std::vector<Vector3>& path = path_;
    std::size_t n = path.size();
    std::vector<Vector3> v, nrm;
    std::vector<Vector2> uv;
    std::vector<Color> col;
    v.reserve(n * 2), nrm.reserve(n * 2), uv.reserve(n * 2), col.reserve(n * 2);
    float total = 0;
    for (std::size_t i = 1; i < n; ++i) total += Vector3::Distance(path[i - 1], path[i]);
    float run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) run += Vector3::Distance(path[i - 1], path[i]);
        // The direction runs from the previous point to the next, which smooths corners; an end
        // point uses itself for the missing neighbour.
        Vector3 prev = path[i > 0 ? i - 1 : i], next = path[i + 1 < n ? i + 1 : i];
        Vector3 tangent = (next - prev).normalized();
        float f = frac_[i];
        // Widths 1 to 0 at fraction 0.25 give a half width of 0.375.
        float half = (startWidth_ + (endWidth_ - startWidth_) * f) * 0.5f;
        Color c = Color::LerpUnclamped(startColor_, endColor_, f);
        // For points 1 and then 3 units apart, Stretch gives u 0, 0.25, 1 and Tile gives 0, 1, 4.
        // A path of no length gets 0 rather than a division by zero.
        float u = mode_ == LineTextureMode::Stretch ? (total > 0 ? run / total : 0) : run;
        // Both vertices of a pair sit on the path itself. The normal carries the direction scaled
        // by the half width and the second texture coordinate tells the side, so the mesh depends
        // on no camera.
        for (int side = 0; side < 2; ++side) {
            v.push_back(path[i]);
            nrm.push_back(tangent * half);
            uv.push_back({u, float(side)});
            col.push_back(c);
        }
    }
    std::vector<int> idx;
    idx.reserve((n - 1) * 6);
    for (int i = 0; i + 1 < int(n); ++i) {
        int a = 2 * i;
        // Two triangles join each pair of vertices to the next: segment 1 uses 2, 4, 3 and 3, 4,
        // 5.
        idx.insert(idx.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    mesh_->Clear();
    mesh_->SetVertices(std::move(v));
    mesh_->SetNormals(std::move(nrm));
    mesh_->SetUVs(std::move(uv));
    mesh_->SetColors(std::move(col));
    mesh_->SetTriangles(std::move(idx));
}

void LineRenderer::Awake() {
    if (materials_.empty()) materials_.push_back(DefaultMaterial("Transparent"));
}

void TrailRenderer::Awake() {
    if (materials_.empty()) materials_.push_back(DefaultMaterial("Transparent"));
}

void LineRenderer::SetPosition(int index, const Vector3& p) {
    // An index out of range is ignored. The strip shows a change after the next Simulate.
    if (index >= 0 && index < positionCount()) positions[std::size_t(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions[std::size_t(index)] : Vector3::zero();
}

void LineRenderer::Simulate(float) {
    std::vector<Vector3> world = positions;
    if (!useWorldSpace)
        for (auto& p : world) p = transform()->TransformPoint(p);
    std::vector<float> t(world.size());
    // Fractions go by index, not distance: five points get 0, 0.25, 0.5, 0.75, 1. A lone point
    // gets 0, avoiding 0 / 0.
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = t.size() > 1 ? float(i) / float(t.size() - 1) : 0.f;
    strip_.Build(world, t, startWidth * widthMultiplier, endWidth * widthMultiplier, startColor, endColor,
                 textureMode, loop);
}

Bounds LineRenderer::bounds() const {
    return strip_.bounds();
}

void LineRenderer::CollectDraws(std::vector<DrawItem>& out, const Camera&) {
    Mesh* m = strip_.mesh();
    if (!m) return;
    std::size_t first = out.size();
    // The strip is already in world space, hence the identity matrix. Only the items added here
    // are marked below, as `out` may hold other draws.
    CollectMeshDraws(out, m, Matrix4x4::identity(), *this);
    for (std::size_t i = first; i < out.size(); ++i) out[i].billboard = 2;
}

void TrailRenderer::OnEnable() {
    Renderer::OnEnable();
    // Forgets the old path, so the trail doesn't join the place where it was disabled to the new
    // one.
    points_.clear();
}

void TrailRenderer::Simulate(float dt) {
    clock_ += dt;
    // Ageing goes on when emission stops, so a trail left behind shortens until it is gone.
    std::erase_if(points_, [&](const Point& p) { return clock_ - p.born > time; });
    if (!emitting && points_.empty()) {
        // Nothing to draw and nothing to lay: an idle trail (most skid marks) costs no more.
        strip_.Clear();
        return;
    }
    Vector3 head = transform()->position();
    if (emitting) {
        // Points are stored oldest first; a new one is laid only after the object has moved far
        // enough from the last.
        if (points_.empty() || Vector3::Distance(points_.back().p, head) >= minVertexDistance)
            points_.push_back({head, clock_});
    }
    // Newest first: the head carries the start width and colour.
    std::vector<Vector3> pts;
    std::vector<float> t;
    // Between recorded points the strip still has to reach the object, so its current position is
    // added for this build only.
    if (emitting && !points_.empty() && points_.back().p != head) {
        pts.push_back(head);
        t.push_back(0.f);
    }
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) {
        pts.push_back(it->p);
        // The fraction is the point's age: with `time` 5, a point laid 2 seconds ago gets 0.4. A
        // zero `time` gives 1 instead of dividing by it.
        t.push_back(time > 0 ? std::clamp((clock_ - it->born) / time, 0.f, 1.f) : 1.f);
    }
    strip_.Build(pts, t, startWidth * widthMultiplier, endWidth * widthMultiplier, startColor, endColor,
                 textureMode, false);
}

Bounds TrailRenderer::bounds() const {
    return strip_.bounds();
}

void TrailRenderer::CollectDraws(std::vector<DrawItem>& out, const Camera&) {
    Mesh* m = strip_.mesh();
    if (!m) return;
    std::size_t first = out.size();
    CollectMeshDraws(out, m, Matrix4x4::identity(), *this);
    for (std::size_t i = first; i < out.size(); ++i) out[i].billboard = 2;
}

}  // namespace engine
