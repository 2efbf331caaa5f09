/*
 * Builds the triangles for a picture in one of four layouts: whole, nine-sliced, tiled or partly
 * filled. The drawn area is settled first, including any aspect correction, then the layout emits
 * vertices whose texture coordinates run from 0 to 1 over the sprite. A last pass maps those
 * coordinates into the sprite's region of its texture, so the layouts need not know where that
 * region lies. Radial fills share one routine that fans triangles from a pivot along the
 * rectangle's border.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_COMPONENT(Image, Graphic) {
    ENGINE_FIELD(type);
    ENGINE_FIELD(fillMethod);
    ENGINE_FIELD(fillOrigin);
    ENGINE_FIELD(fillAmount);
    ENGINE_FIELD(fillClockwise);
    ENGINE_FIELD(preserveAspect);
    ENGINE_FIELD(fillCenter);
    ENGINE_FIELD(sprite);
    ENGINE_FIELD(pixelsPerUnitMultiplier);
}

// Clamps on writing; a value put straight into the field is clamped again when the geometry is
// made.
void Image::SetFillAmount(float v) { fillAmount = Mathf::Clamp01(v); }

Texture* Image::mainTexture() const { return sprite ? sprite->texture().get() : nullptr; }

// With a canvas reference of 100, a sprite density of 50 and a multiplier of 2, a sprite pixel
// covers 100 / 50 / 2 = 1 unit. Without a canvas or sprite, 100 stands in for the respective
// density, and a multiplier of zero or less counts as 1.
float Image::pixelsToUnits() const {
    float ref = 100.f;
    if (Canvas* c = canvas()) ref = c->referencePixelsPerUnit;
    float ppu = sprite ? sprite->pixelsPerUnit() : 100.f;
    float mult = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.f;
    return ref / ppu / mult;
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite || sprite->size().x <= 0 || sprite->size().y <= 0) return;
    // Bringing the anchors together removes the stretch with the parent, so the size delta alone
    // sets the size.
    rt->SetAnchorMax(rt->anchorMin());
    // Multiplying by the multiplier cancels the division in pixelsToUnits, so a positive setting
    // such as 2 or 4 changes border and tile scale but not the native size.
    float k = pixelsToUnits() * std::max(pixelsPerUnitMultiplier, 1e-6f);
    rt->SetSizeDelta(sprite->size() * k);
}

namespace {

// The lower bound on the divisor keeps a rectangle of zero width or height from dividing by zero.
Vector2 UvOf(Vector2 p, Vector2 min, Vector2 max) {
    return {(p.x - min.x) / std::max(1e-6f, max.x - min.x), (p.y - min.y) / std::max(1e-6f, max.y - min.y)};
}

UIVertex Vert(Vector2 p, Vector2 min, Vector2 max, const Color& c) { return {Vector3(p.x, p.y, 0), c, UvOf(p, min, max)}; }

// Where a ray from `p` (inside or on the border) at `deg` leaves the rectangle.
Vector2 Exit(Vector2 p, float deg, Vector2 min, Vector2 max) {
    float a = deg * Mathf::Deg2Rad;
    float dx = std::cos(a), dy = std::sin(a);
    // The cosine of 90 degrees comes out tiny rather than zero in floats. For a pivot on the left
    // or right border, that residue could give a distance of 0 to that side and end the ray at the
    // pivot instead of the far edge.
    if (std::fabs(dx) < 1e-6f) dx = 0;
    if (std::fabs(dy) < 1e-6f) dy = 0;
    // The nearest of the sides the ray heads towards is where it leaves.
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
    // (offset along the sweep, point): the two edges and at most four corners between them.
    std::pair<float, Vector2> pts[6];
    size_t n = 0;
    pts[n++] = {0.f, Exit(pivot, start, min, max)};
    const Vector2 corners[4] = {min, Vector2(min.x, max.y), max, Vector2(max.x, min.y)};
    for (const Vector2& k : corners) {
        Vector2 d = k - pivot;
        // A corner that coincides with the pivot has no direction and would add only an empty
        // triangle.
        if (d.sqrMagnitude() < 1e-8f) continue;
        float ang = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
        // Offset of the corner from the start, measured in the sweep's direction, in [0, 360).
        float off = sweep > 0 ? ang - start : start - ang;
        // Starting at 90 and sweeping by -90, a corner at 45 degrees has offset 90 - 45 = 45.
        // Wrapping makes offsets comparable even where atan2 jumps from 180 to -180.
        off = std::fmod(off, 360.f);
        if (off < 0) off += 360.f;
        // Corners on either edge of the sweep are left out, since the edge points already cover
        // them.
        if (off > 1e-3f && off < std::fabs(sweep) - 1e-3f) pts[n++] = {off, k};
    }
    pts[n++] = {std::fabs(sweep), Exit(pivot, start + sweep, min, max)};
    // Insertion sort: at most six points.
    for (size_t i = 1; i < n; ++i)
        for (size_t j = i; j > 0 && pts[j].first < pts[j - 1].first; --j) std::swap(pts[j], pts[j - 1]);
    // Neighbouring points lie on the same side of the rectangle because every corner between them
    // is in the list, so the straight outer edges follow the border exactly.
    for (size_t i = 0; i + 1 < n; ++i)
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
            // Moving the edge also moves its texture coordinate, so the picture is cropped, not
            // squeezed. At a width of 200 and an amount of 0.25, origin 1 draws the last 50 units
            // with u from 0.75 to 1. Any other origin fills from the left.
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
            // The angle at which a clockwise sweep begins: 90 for the bottom left corner, which
            // then turns down to 0. The other direction begins at the opposite edge, 90 degrees
            // lower, so both cover the same quarter when full.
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
            // From the middle of the bottom edge, clockwise runs from 180 (left) over the top to 0
            // (right); each further origin turns this by -90 degrees.
            float cw = 180.f - 90.f * static_cast<float>(origin);
            float start = clockwise ? cw : cw - 180.f;
            Sector(pivots[origin], start, (clockwise ? -180.f : 180.f) * amount, min, max, c, mesh);
            return;
        }
        case FillMethod::Radial360: {
            origin = std::clamp(origin, 0, 3);
            // Here both directions begin at the same angle, since the pivot is the centre: -90
            // points down, 0 right, 90 up and 180 left.
            float start = -90.f + 90.f * static_cast<float>(origin);
            float sweep = (clockwise ? -360.f : 360.f) * amount;
            // A full turn is drawn as two halves so the fan never degenerates.
            if (std::fabs(sweep) > 180.f) {
                // An amount of 0.75 clockwise sweeps -270: one sector of -180, then one of -90
                // from where the first ended.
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
    // The mesh may already hold vertices; remembering the start keeps the final mapping off those.
    const size_t first = mesh.vertices.size();
    Rect r = rt->rect();
    Vector2 min = r.min(), max = r.max();
    const Color c = DrawColor();
    const Vector2 spriteSize = sprite ? sprite->size() : Vector2(0, 0);
    if (preserveAspect && spriteSize.x > 0 && spriteSize.y > 0 && (type == Type::Simple || type == Type::Filled)) {
        float spriteAspect = spriteSize.x / spriteSize.y;
        float rectAspect = r.width / std::max(1e-6f, r.height);
        Vector2 center = r.center();
        Vector2 size = r.size();
        // Shrinks one side around the centre: a 200 by 100 sprite in a 100 by 100 rectangle draws
        // at 100 by 50.
        if (spriteAspect > rectAspect) size.y = size.x / spriteAspect;
        else size.x = size.y * spriteAspect;
        min = center - size * 0.5f;
        max = center + size * 0.5f;
    }
    // Sliced and tiled images without a sprite (or borders) draw as simple ones.
    Type kind = type;
    const Vector4 border = sprite ? sprite->border() : Vector4(0, 0, 0, 0);
    if (kind == Type::Sliced && (border.x + border.y + border.z + border.w <= 0 || spriteSize.x <= 0)) kind = Type::Simple;
    if (kind == Type::Tiled && spriteSize.x <= 0) kind = Type::Simple;
    switch (kind) {
        case Type::Filled:
            FillGeometry(fillMethod, fillOrigin, fillAmount, fillClockwise, min, max, c, mesh);
            break;
        case Type::Sliced: {
            // Borders keep their size in sprite pixels (scaled by the sprite's density), shrunk
            // together when the rectangle is smaller than both borders.
            float k = pixelsToUnits();
            Vector4 b(border.x * k, border.y * k, border.z * k, border.w * k);
            // Borders of 30 and 30 in a width of 40 scale by 40 / 60 to 20 each, leaving no middle
            // column. The texture cuts below stay unscaled, so a squeezed border still shows all
            // its pixels.
            float sx = b.x + b.z > r.width ? r.width / (b.x + b.z) : 1.f;
            float sy = b.y + b.w > r.height ? r.height / (b.y + b.w) : 1.f;
            float xs[4] = {min.x, min.x + b.x * sx, max.x - b.z * sx, max.x};
            float ys[4] = {min.y, min.y + b.y * sy, max.y - b.w * sy, max.y};
            float us[4] = {0, border.x / spriteSize.x, 1 - border.z / spriteSize.x, 1};
            float vs[4] = {0, border.y / spriteSize.y, 1 - border.w / spriteSize.y, 1};
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) {
                    if (x == 1 && y == 1 && !fillCenter) continue;
                    // Skips cells without extent, such as those of a missing border or a
                    // squeezed-out middle.
                    if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
                    mesh.AddQuad(Vector2(xs[x], ys[y]), Vector2(xs[x + 1], ys[y + 1]), Vector2(us[x], vs[y]),
                                 Vector2(us[x + 1], vs[y + 1]), c);
                }
            break;
        }
        case Type::Tiled: {
            // The sprite repeats at its own size from the bottom left; the last row and column
            // are cut. Tiles are quads of their own, so sprites inside a bigger texture tile too.
            float k = pixelsToUnits();
            float tw = std::max(spriteSize.x * k, 1e-3f), th = std::max(spriteSize.y * k, 1e-3f);
            // A very small tile in a big rectangle would make a huge mesh: grow the tile instead.
            constexpr float kMaxTiles = 64.f;
            // A 10 unit tile across 1000 units grows to 15.625, giving 64 columns. Each axis is
            // limited separately, so the tile's proportions can change.
            tw = std::max(tw, (max.x - min.x) / kMaxTiles);
            th = std::max(th, (max.y - min.y) / kMaxTiles);
            // The small margin stops accumulated rounding from adding a sliver of a tile at the
            // far edge.
            for (float y = min.y; y < max.y - 1e-4f; y += th)
                for (float x = min.x; x < max.x - 1e-4f; x += tw) {
                    Vector2 a(x, y), b(std::min(x + tw, max.x), std::min(y + th, max.y));
                    // A cut tile shows only the matching part of the sprite: 40 unit tiles across
                    // 100 units leave a last one 20 wide, with u ending at 0.5.
                    mesh.AddQuad(a, b, Vector2(0, 0), Vector2((b.x - a.x) / tw, (b.y - a.y) / th), c);
                }
            break;
        }
        case Type::Simple:
            mesh.AddQuad(min, max, Vector2(0, 0), Vector2(1, 1), c);
            break;
    }
    // Texture coordinates so far are 0..1 over the sprite; map them into its texture region.
    if (sprite) {
        Vector2 u0 = sprite->uvMin(), u1 = sprite->uvMax();
        for (size_t i = first; i < mesh.vertices.size(); ++i) {
            Vector2& uv = mesh.vertices[i].uv;
            // For a region from 0.5 to 0.75, a coordinate of 0.5 becomes 0.5 + 0.5 * 0.25 = 0.625.
            uv = Vector2(u0.x + uv.x * (u1.x - u0.x), u0.y + uv.y * (u1.y - u0.y));
        }
    }
}

}  // namespace engine
