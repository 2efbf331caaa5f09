#pragma once
// Lines and trails: camera-facing strips through a list of points, with a width and colour
// from start to end. LineRenderer draws the points it is given; TrailRenderer records where
// its object has been for the last `time` seconds while it is emitting.

#include <memory>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

enum class LineTextureMode { Stretch = 0, Tile = 1 };

// Builds the strip mesh of a polyline (shared by lines and trails). The bounds follow every
// Build; the mesh is made when something draws it, so frames nobody draws (no camera sees it,
// rendering off) build none.
class StripBuilder {
public:
    // `u` runs along the strip as the texture mode says; widths and colours are interpolated
    // by the point's fraction t in 0..1 (first to last).
    void Build(const std::vector<Vector3>& worldPoints, const std::vector<float>& t, float startWidth,
               float endWidth, const Color& startColor, const Color& endColor, LineTextureMode mode,
               bool loop);
    Mesh* mesh();
    const Bounds& bounds() const { return bounds_; }
    // No strip, as a Build of fewer than two points leaves it.
    void Clear() { points_ = 0; }

private:
    void BuildMesh();

    std::shared_ptr<Mesh> mesh_;
    int points_ = 0;
    Bounds bounds_;
    // The last Build's input, for the mesh.
    std::vector<Vector3> path_;
    std::vector<float> frac_;
    float startWidth_ = 0, endWidth_ = 0;
    Color startColor_, endColor_;
    LineTextureMode mode_ = LineTextureMode::Stretch;
    bool meshDirty_ = false;
};

class LineRenderer final : public Renderer {
public:
    LineRenderer() : Renderer(true) {}
    std::vector<Vector3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f, endWidth = 0.1f;
    float widthMultiplier = 1.f;
    Color startColor = Color::white(), endColor = Color::white();
    LineTextureMode textureMode = LineTextureMode::Stretch;

    int positionCount() const { return int(positions.size()); }
    void SetPositionCount(int n) { positions.resize(std::size_t(std::max(0, n))); }
    void SetPosition(int index, const Vector3& p);
    Vector3 GetPosition(int index) const;
    void SetPositions(std::vector<Vector3> p) { positions = std::move(p); }

    Bounds bounds() const override;
    void CollectDraws(std::vector<DrawItem>& out, const Camera& camera) override;
    void Simulate(float dt) override;
    void Awake() override;

private:
    StripBuilder strip_;
};

class TrailRenderer final : public Renderer {
public:
    TrailRenderer() : Renderer(true) {}
    float time = 5.f;  // seconds a point lives
    float minVertexDistance = 0.1f;
    float startWidth = 1.f, endWidth = 0.f;
    float widthMultiplier = 1.f;
    Color startColor = Color::white(), endColor = Color(1, 1, 1, 0);
    bool emitting = true;
    LineTextureMode textureMode = LineTextureMode::Stretch;

    void Clear() { points_.clear(); }
    int positionCount() const { return int(points_.size()); }

    Bounds bounds() const override;
    void CollectDraws(std::vector<DrawItem>& out, const Camera& camera) override;
    void Simulate(float dt) override;
    void OnEnable() override;
    void Awake() override;

private:
    struct Point {
        Vector3 p;
        float born;
    };
    std::vector<Point> points_;
    float clock_ = 0;
    StripBuilder strip_;
};

}  // namespace engine
