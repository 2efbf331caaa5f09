/*
 * Checks rectangles, axis-aligned boxes, rays and planes with hand-computed numbers. Some tests
 * change one shape step by step, so their expectations depend on the lines before them and the
 * order must be kept. Edge behaviour differs by type: a Rect leaves out its maximum edges, while
 * Bounds includes its faces.
 */
#include <gtest/gtest.h>

#include "MathTestSupport.h"

namespace engine {
namespace {

using engine::testing::Near;

TEST(Rect, EdgesSettersAndOverlap) {
    Rect r{1, 2, 4, 3};  // x 1..5, y 2..5
    EXPECT_EQ(r.xMax(), 5.0f);
    EXPECT_EQ(r.center(), Vector2(3, 3.5f));
    struct Case {
        Vector2 p;
        bool inside;
    };
    // The minimum edges belong to the rectangle and the maximum edges do not: (1, 2) is inside,
    // but x = 5 or y = 5 is outside.
    const Case cases[] = {
        {{1, 2}, true}, {{5, 3}, false}, {{3, 5}, false}, {{4.999f, 4.999f}, true}, {{0.9f, 3}, false}};
    for (const Case& c : cases) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << " " << c.p.y;
    Rect s = r;
    s.SetXMin(0);  // keeps xMax
    EXPECT_EQ(s, Rect(0, 2, 5, 3));
    s.SetYMax(10);  // keeps yMin
    EXPECT_EQ(s, Rect(0, 2, 5, 8));
    // The size 5 by 8 is kept and the corner moves to half of it below the centre: (-2.5, -4).
    s.SetCenter({0, 0});
    EXPECT_EQ(s, Rect(-2.5f, -4, 5, 8));
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 5, 5), r);
    EXPECT_TRUE(r.Overlaps({4, 4, 2, 2}));
    EXPECT_FALSE(r.Overlaps({5, 2, 2, 2}));  // touching edges do not overlap
    Rect inverted{6, 6, -2, -2};             // covers 4..6
    // Without the flag the negative size is taken as it stands and nothing overlaps; with it the
    // edges are put in order first, and 4..6 meets 1..5 and 2..5.
    EXPECT_FALSE(r.Overlaps(inverted));
    EXPECT_TRUE(r.Overlaps(inverted, true));
    EXPECT_TRUE(Near(Rect::NormalizedToPoint(r, {0.5f, 1.0f}), Vector2(3, 5)));
    EXPECT_TRUE(Near(Rect::NormalizedToPoint(r, {2.0f, -1.0f}), Vector2(5, 2)));  // clamped
    // x is (2 - 1) / 4 = 0.25; y would be (8 - 2) / 3 = 2 and is limited to 1.
    EXPECT_TRUE(Near(Rect::PointToNormalized(r, {2, 8}), Vector2(0.25f, 1)));
}

TEST(Bounds, EncapsulateContainsIntersects) {
    Bounds b{{0, 0, 0}, {2, 2, 2}};
    EXPECT_TRUE(Near(b.min(), {-1, -1, -1}));
    EXPECT_TRUE(b.Contains({1, 1, 1}));  // faces included
    EXPECT_FALSE(b.Contains({1.01f, 0, 0}));
    // Including x = 3 stretches -1..1 to -1..3, so the centre moves to 1 and the width becomes 4.
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_TRUE(Near(b.center, {1, 0, 0}));
    EXPECT_TRUE(Near(b.size(), {4, 2, 2}));
    b.Encapsulate(Bounds({0, 5, 0}, {1, 1, 1}));
    EXPECT_TRUE(Near(b.max(), {3, 5.5f, 1}));
    // Expand adds to the whole size, not to each side: the height goes from 6.5 to 7.5.
    b.Expand(1);
    EXPECT_TRUE(Near(b.size(), {5, 7.5f, 3}));
    Bounds unit{{0, 0, 0}, {1, 1, 1}};
    EXPECT_TRUE(unit.Intersects(Bounds({1, 0, 0}, {1, 1, 1})));  // touching counts
    EXPECT_FALSE(unit.Intersects(Bounds({1.1f, 0, 0}, {1, 1, 1})));
    EXPECT_TRUE(Near(unit.ClosestPoint({2, 0.25f, -3}), {0.5f, 0.25f, -0.5f}));
    EXPECT_TRUE(Near(unit.ClosestPoint({0.1f, 0.2f, 0.3f}), {0.1f, 0.2f, 0.3f}));
    // The nearest point is (0.5, 0, 0.5), leaving offsets of 2 and 1, squared and added.
    EXPECT_FLOAT_EQ(unit.SqrDistance({2.5f, 0, 1.5f}), 4.0f + 1.0f);
}

TEST(Bounds, IntersectRay) {
    Bounds b{{0, 0, 5}, {2, 2, 2}};
    struct Case {
        Ray ray;
        bool hit;
        float distance;
    };
    // The box spans -1..1 in x and y and 4..6 in z. The last ray reaches x = -1 and z = 4 together
    // after 2 units on each axis, a distance of 2 x sqrt(2).
    const Case cases[] = {
        {Ray({0, 0, 0}, {0, 0, 1}), true, 4},
        {Ray({0, 0, 0}, {0, 0, 10}), true, 4},   // direction normalised
        {Ray({0, 0, 0}, {0, 0, -1}), false, 0},  // box behind
        {Ray({0, 3, 0}, {0, 0, 1}), false, 0},   // parallel, outside the slab
        {Ray({0, 0, 5}, {1, 0, 0}), true, -1},   // inside: negative distance
        {Ray({-3, 0, 2}, {1, 0, 1}), true, std::sqrt(2.0f) * 2},
    };
    for (const Case& c : cases) {
        float d = 0;
        EXPECT_EQ(b.IntersectRay(c.ray, d), c.hit);
        if (c.hit) {
            EXPECT_NEAR(d, c.distance, 1e-5f);
        }
    }
}

TEST(PlaneAndRay, RaycastSidesDistances) {
    Ray ray({1, 5, 1}, {0, -2, 0});
    EXPECT_TRUE(Near(ray.direction, {0, -1, 0}));
    EXPECT_TRUE(Near(ray.GetPoint(2), {1, 3, 1}));

    // The constant is minus the normal times the point, here -1, so a signed distance is the dot
    // product plus that constant: y = -2 gives -3.
    Plane ground(Vector3(0, 3, 0), Vector3(0, 1, 0));  // y = 1, normal normalised
    EXPECT_TRUE(Near(ground.normal, Vector3::up()));
    EXPECT_FLOAT_EQ(ground.distance, -1.0f);
    float enter = -1;
    EXPECT_TRUE(ground.Raycast(ray, enter));
    EXPECT_FLOAT_EQ(enter, 4.0f);
    // A miss still writes the distance: (1 - 5) / 1 = -4 for a plane behind, and 0 for a parallel
    // ray.
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {0, 1, 0}), enter));  // plane behind the ray
    EXPECT_FLOAT_EQ(enter, -4.0f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {1, 0, 0}), enter));  // parallel
    EXPECT_EQ(enter, 0.0f);
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({7, -2, 3}), -3.0f);
    EXPECT_TRUE(ground.GetSide({0, 2, 0}));
    EXPECT_FALSE(ground.GetSide({0, 1, 0}));  // on the plane is not the positive side
    EXPECT_TRUE(Near(ground.ClosestPointOnPlane({4, 9, 4}), {4, 1, 4}));
    Plane tri({0, 0, 0}, {0, 0, 1}, {1, 0, 0});  // clockwise seen from above in left-handed = up
    EXPECT_TRUE(Near(tri.normal, Vector3::up()));
    // The plane z = 2 now faces towards -z, so the origin lies 2 units on its positive side.
    ground.SetNormalAndPosition({0, 0, -1}, {0, 0, 2});
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({0, 0, 0}), 2.0f);
}

}  // namespace
}  // namespace engine
