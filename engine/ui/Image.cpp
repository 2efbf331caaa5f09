#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_COMPONENT(Image) {
    type.Inherit(TypeInfo::Of<Graphic>());
    type.Field("type", &Image::type);
    type.Field("fillMethod", &Image::fillMethod);
    type.Field("fillOrigin", &Image::fillOrigin);
    type.Field("fillAmount", &Image::fillAmount);
    type.Field("fillClockwise", &Image::fillClockwise);
    type.Field("preserveAspect", &Image::preserveAspect);
    type.Field("fillCenter", &Image::fillCenter);
    type.Field("sprite", &Image::sprite);
    type.Field("spriteSize", &Image::spriteSize);
    type.Field("spriteBorder", &Image::spriteBorder);
    type.Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
}

void Image::SetFillAmount(float v) { fillAmount = Mathf::Clamp01(v); }

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || spriteSize.x <= 0 || spriteSize.y <= 0) return;
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(spriteSize);
}

namespace {

Vector2 UvOf(Vector2 p, Vector2 min, Vector2 max) {
    return {(p.x - min.x) / std::max(1e-6f, max.x - min.x), (p.y - min.y) / std::max(1e-6f, max.y - min.y)};
}

UIVertex Vert(Vector2 p, Vector2 min, Vector2 max, const Color& c) { return {Vector3(p.x, p.y, 0), c, UvOf(p, min, max)}; }

// Where a ray from `p` (inside or on the border) at `deg` leaves the rectangle.
Vector2 Exit(Vector2 p, float deg, Vector2 min, Vector2 max) {
    float a = deg * Mathf::Deg2Rad;
    float dx = std::cos(a), dy = std::sin(a);
    if (std::fabs(dx) < 1e-6f) dx = 0;
    if (std::fabs(dy) < 1e-6f) dy = 0;
    float t = Mathf::Infinity;
    if (dx > 0) t = std::min(t, (max.x - p.x) / dx);
    if (dx < 0) t = std::min(t, (min.x - p.x) / dx);
    if (dy > 0) t = std::min(t, (max.y - p.y) / dy);
    if (dy < 0) t = std::min(t, (min.y - p.y) / dy);
    if (!std::isfinite(t)) t = 0;
    return {std::clamp(p.x + dx * t, min.x, max.x), std::clamp(p.y + dy * t, min.y, max.y)};
}

// The sector of the rectangle seen from `pivot` between `start` and `start + sweep` degrees,
// as a fan of triangles.
void Sector(Vector2 pivot, float start, float sweep, Vector2 min, Vector2 max, const Color& c, UIMesh& mesh) {
    if (std::fabs(sweep) < 1e-4f) return;
    std::vector<std::pair<float, Vector2>> pts;  // (offset along the sweep, point)
    pts.push_back({0.f, Exit(pivot, start, min, max)});
    const Vector2 corners[4] = {min, Vector2(min.x, max.y), max, Vector2(max.x, min.y)};
    for (const Vector2& k : corners) {
        Vector2 d = k - pivot;
        if (d.sqrMagnitude() < 1e-8f) continue;
        float ang = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
        // Offset of the corner from the start, measured in the sweep's direction, in [0, 360).
        float off = sweep > 0 ? ang - start : start - ang;
        off = std::fmod(off, 360.f);
        if (off < 0) off += 360.f;
        if (off > 1e-3f && off < std::fabs(sweep) - 1e-3f) pts.push_back({off, k});
    }
    pts.push_back({std::fabs(sweep), Exit(pivot, start + sweep, min, max)});
    std::sort(pts.begin(), pts.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        mesh.AddTriangle(Vert(pivot, min, max, c), Vert(pts[i].second, min, max, c), Vert(pts[i + 1].second, min, max, c));
}

}  // namespace

void Image::FillGeometry(FillMethod method, int origin, float amount, bool clockwise, Vector2 min, Vector2 max,
                         const Color& c, UIMesh& mesh) {
    amount = Mathf::Clamp01(amount);
    if (amount <= 0.f) return;
    const Vector2 size = max - min;
    switch (method) {
        case FillMethod::Horizontal: {
            Vector2 a = min, b = max;
            if (origin == 1) a.x = max.x - size.x * amount;
            else b.x = min.x + size.x * amount;
            mesh.AddQuad(a, b, UvOf(a, min, max), UvOf(b, min, max), c);
            return;
        }
        case FillMethod::Vertical: {
            Vector2 a = min, b = max;
            if (origin == 1) a.y = max.y - size.y * amount;
            else b.y = min.y + size.y * amount;
            mesh.AddQuad(a, b, UvOf(a, min, max), UvOf(b, min, max), c);
            return;
        }
        case FillMethod::Radial90: {
            origin = std::clamp(origin, 0, 3);
            const Vector2 pivots[4] = {min, Vector2(min.x, max.y), max, Vector2(max.x, min.y)};
            float cw = 90.f - 90.f * static_cast<float>(origin);
            float start = clockwise ? cw : cw - 90.f;
            Sector(pivots[origin], start, (clockwise ? -90.f : 90.f) * amount, min, max, c, mesh);
            return;
        }
        case FillMethod::Radial180: {
            origin = std::clamp(origin, 0, 3);
            Vector2 mid = (min + max) * 0.5f;
            const Vector2 pivots[4] = {Vector2(mid.x, min.y), Vector2(min.x, mid.y), Vector2(mid.x, max.y),
                                       Vector2(max.x, mid.y)};
            float cw = 180.f - 90.f * static_cast<float>(origin);
            float start = clockwise ? cw : cw - 180.f;
            Sector(pivots[origin], start, (clockwise ? -180.f : 180.f) * amount, min, max, c, mesh);
            return;
        }
        case FillMethod::Radial360: {
            origin = std::clamp(origin, 0, 3);
            float start = -90.f + 90.f * static_cast<float>(origin);
            float sweep = (clockwise ? -360.f : 360.f) * amount;
            // A full turn is drawn as two halves so the fan never degenerates.
            if (std::fabs(sweep) > 180.f) {
                float half = sweep > 0 ? 180.f : -180.f;
                Sector((min + max) * 0.5f, start, half, min, max, c, mesh);
                Sector((min + max) * 0.5f, start + half, sweep - half, min, max, c, mesh);
            } else {
                Sector((min + max) * 0.5f, start, sweep, min, max, c, mesh);
            }
            return;
        }
    }
}

void Image::PopulateMesh(UIMesh& mesh) const {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Vector2 min = r.min(), max = r.max();
    const Color c = DrawColor();
    if (preserveAspect && spriteSize.x > 0 && spriteSize.y > 0 && (type == Type::Simple || type == Type::Filled)) {
        float spriteAspect = spriteSize.x / spriteSize.y;
        float rectAspect = r.width / std::max(1e-6f, r.height);
        Vector2 center = r.center();
        Vector2 size = r.size();
        if (spriteAspect > rectAspect) size.y = size.x / spriteAspect;
        else size.x = size.y * spriteAspect;
        min = center - size * 0.5f;
        max = center + size * 0.5f;
    }
    switch (type) {
        case Type::Filled:
            FillGeometry(fillMethod, fillOrigin, fillAmount, fillClockwise, min, max, c, mesh);
            return;
        case Type::Sliced: {
            if (spriteSize.x <= 0 || spriteSize.y <= 0) break;
            // Borders keep their pixel size (one canvas unit per pixel, times the multiplier),
            // shrunk together when the rectangle is smaller than both borders.
            float k = pixelsPerUnitMultiplier > 0 ? 1.f / pixelsPerUnitMultiplier : 1.f;
            Vector4 b(spriteBorder.x * k, spriteBorder.y * k, spriteBorder.z * k, spriteBorder.w * k);
            float sx = b.x + b.z > r.width ? r.width / (b.x + b.z) : 1.f;
            float sy = b.y + b.w > r.height ? r.height / (b.y + b.w) : 1.f;
            float xs[4] = {min.x, min.x + b.x * sx, max.x - b.z * sx, max.x};
            float ys[4] = {min.y, min.y + b.y * sy, max.y - b.w * sy, max.y};
            float us[4] = {0, spriteBorder.x / spriteSize.x, 1 - spriteBorder.z / spriteSize.x, 1};
            float vs[4] = {0, spriteBorder.y / spriteSize.y, 1 - spriteBorder.w / spriteSize.y, 1};
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) {
                    if (x == 1 && y == 1 && !fillCenter) continue;
                    if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
                    mesh.AddQuad(Vector2(xs[x], ys[y]), Vector2(xs[x + 1], ys[y + 1]), Vector2(us[x], vs[y]),
                                 Vector2(us[x + 1], vs[y + 1]), c);
                }
            return;
        }
        case Type::Simple:
        case Type::Tiled:
            break;
    }
    mesh.AddQuad(min, max, Vector2(0, 0), Vector2(1, 1), c);
}

}  // namespace engine
