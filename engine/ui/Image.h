#pragma once
// A picture in a UI rectangle: a flat colour, or a texture region, drawn whole, nine-sliced or
// filled. Filled images draw a share (`fillAmount`, 0..1) of themselves: horizontally or
// vertically from an edge, or radially around a corner, an edge's middle or the centre, for
// progress bars, masks and the power-meter circle.

#include <memory>
#include <string>

#include "engine/core/math/Vector4.h"
#include "engine/ui/Graphic.h"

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
    // Path of the picture under the content directory ("textures/bar.png"); empty: flat colour.
    std::string sprite;
    // Pixel size of the picture (aspect for preserveAspect) and its nine-slice borders
    // (left, bottom, right, top) in pixels.
    Vector2 spriteSize{0.f, 0.f};
    Vector4 spriteBorder{0.f, 0.f, 0.f, 0.f};
    float pixelsPerUnitMultiplier = 1.f;

    void SetFillAmount(float v);
    void SetNativeSize();

    void PopulateMesh(UIMesh& mesh) const override;

    // The filled share of a unit square as polygons, for the fill modes (shared with tests).
    static void FillGeometry(FillMethod method, int origin, float amount, bool clockwise, Vector2 min, Vector2 max,
                             const Color& c, UIMesh& mesh);
};

}  // namespace engine
