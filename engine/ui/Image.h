#pragma once
// A picture in a UI rectangle: a flat colour, or a sprite (a texture region), drawn whole,
// nine-sliced, tiled or filled. Filled images draw a share (`fillAmount`, 0..1) of themselves: horizontally or
// vertically from an edge, or radially around a corner, an edge's middle or the centre, for
// progress bars, masks and the power-meter circle.

#include <memory>
#include <string>

#include "engine/core/math/Vector4.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    // Origins: Horizontal Left 0 / Right 1; Vertical Bottom 0 / Top 1; Radial90 corners
    // BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3; Radial180 edges Bottom 0, Left 1,
    // Top 2, Right 3; Radial360 starting points Bottom 0, Right 1, Top 2, Left 3.
    enum class OriginHorizontal { Left = 0, Right = 1 };
    enum class OriginVertical { Bottom = 0, Top = 1 };

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.f;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool fillCenter = true;
    // The picture; null: a flat colour.
    std::shared_ptr<Sprite> sprite;
    float pixelsPerUnitMultiplier = 1.f;

    void SetFillAmount(float v);
    void SetNativeSize();

    // Geometry with texture coordinates into the sprite's texture.
    void PopulateMesh(UIMesh& mesh) const override;
    Texture* mainTexture() const override;
    // Canvas units per sprite pixel (the sprite's density against the canvas's).
    float pixelsToUnits() const;

    // The filled share of a unit square as polygons, for the fill modes (shared with tests).
    static void FillGeometry(FillMethod method, int origin, float amount, bool clockwise, Vector2 min, Vector2 max,
                             const Color& c, UIMesh& mesh);
};

}  // namespace engine
