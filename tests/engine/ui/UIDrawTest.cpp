// The UI drawn through the headless context and checked on the read-back image: a 128 x 128
// screen, overlay canvases at scale 1 (one canvas unit per pixel) unless a test says otherwise.

#include <cmath>

#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRenderer.h"
#include "engine/ui/UISystem.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace engine::test {
namespace {

// White also has a full red channel, so green and blue are bounded too; an edge pixel blended half
// with black, near 128, does not count as red.
bool Red(Pixel p) {
    return p.r > 150 && p.g < 60 && p.b < 60;
}
bool Green(Pixel p) {
    return p.g > 150 && p.r < 60 && p.b < 60;
}
bool Lit(Pixel p) {
    return p.r > 40 || p.g > 40 || p.b > 40;
}

// Fixture for tests that build a canvas by hand, call Grab() to draw and read back one image, and
// then probe or count its pixels. Pixel rows count upwards like canvas units, so 20 units above
// the centre is row kSize / 2 + 20.
class UIDrawTest : public RenderTest {
protected:
    // A skip raised in the base SetUp() ends just that function, so IsSkipped() has to be asked
    // before a camera is made for a test that will not run.
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        MakeCamera();
    }

    Canvas* MakeCanvas(const char* name, int sortingOrder = 0) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        auto* c = go->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }
    // A centred rectangle under `parent`, `pos` from the parent's centre.
    static RectTransform* Rect(const char* name, Transform* parent, Vector2 size,
                               Vector2 pos = Vector2(0, 0)) {
        GameObject* go = GameObject::Create(name, parent);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    static Image* Picture(const char* name, Transform* parent, Vector2 size, Color c,
                          Vector2 pos = Vector2(0, 0)) {
        auto* img = Rect(name, parent, size, pos)->gameObject()->AddComponent<Image>();
        img->color = c;
        return img;
    }
    // The numbers describe the last frame drawn, so a test has to call Grab() before it reads
    // them.
    const UIDrawStats& Stats() { return rt_->GetSystem<UISystem>()->renderer().lastStats(); }
};

// The amounts are picked so that the share of the area equals the amount, which radial fills do
// not give for all values; the red pixel count can then be compared with the amount directly.
TEST_F(UIDrawTest, FilledImagesDrawTheirShareOnTheirSide) {
    Canvas* canvas = MakeCanvas("Canvas");
    Image* img = Picture("Bar", canvas->transform(), Vector2(100, 100), Color::red());
    img->type = Image::Type::Filled;
    using M = Image::FillMethod;
    struct Case {
        M method;
        int origin;
        float amount;
        Vector2 filled, empty;  // a point inside the share and one outside (image-local pixels 0..100)
    };
    // In the Radial360 case with origin 2 and amount 0.125 the wedge runs clockwise from the top
    // to the top-right diagonal: (60, 90) is 10 right and 40 up from the centre, inside it, while
    // (90, 60) is 40 right and 10 up, past the diagonal.
    const Case cases[] = {
        {M::Horizontal, 0, 0.3f, {10, 50}, {50, 50}}, {M::Horizontal, 1, 0.5f, {90, 50}, {10, 50}},
        {M::Vertical, 0, 0.75f, {50, 60}, {50, 90}},  {M::Vertical, 1, 0.25f, {50, 90}, {50, 50}},
        {M::Radial90, 0, 0.5f, {10, 40}, {40, 10}},   {M::Radial180, 0, 0.5f, {20, 20}, {80, 20}},
        {M::Radial360, 2, 0.25f, {70, 70}, {30, 70}}, {M::Radial360, 2, 0.125f, {60, 90}, {90, 60}},
        {M::Radial360, 0, 0.875f, {40, 5}, {60, 5}},  {M::Radial360, 0, 1.f, {5, 5}, {-5, -5}},
        {M::Horizontal, 0, 0.f, {-5, -5}, {50, 50}},
    };
    // With 128 pixels the image starts at (128 - 100) / 2 = 14, so the local point (10, 50) is
    // read at pixel (24, 64).
    const int x0 = (kSize - 100) / 2, y0 = (kSize - 100) / 2;
    for (const Case& c : cases) {
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillAmount = c.amount;
        Frame f = Grab();
        SCOPED_TRACE("method " + std::to_string(int(c.method)) + " origin " + std::to_string(c.origin) +
                     " amount " + std::to_string(c.amount));
        EXPECT_NEAR(f.Count(Red), c.amount * 10000.f, 150.f);
        // A negative x means there is no such point to probe: an amount of 0 has nothing filled
        // and an amount of 1 leaves nothing empty.
        if (c.filled.x >= 0) {
            EXPECT_TRUE(Red(f.At(x0 + int(c.filled.x), y0 + int(c.filled.y))));
        }
        if (c.empty.x >= 0) {
            EXPECT_FALSE(Red(f.At(x0 + int(c.empty.x), y0 + int(c.empty.y))));
        }
    }
}

// The string is too long for the 90 x 40 box, so lit pixels outside it would show that wrapping or
// cutting at the bottom had failed.
TEST_F(UIDrawTest, TextDrawsInsideItsRectangleOnlyAndFollowsItsColour) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* box = Rect("Label", canvas->transform(), Vector2(90, 40));
    auto* text = box->gameObject()->AddComponent<Text>();
    if (!text->font()) GTEST_SKIP() << "the UI font is not installed";
    text->text = "A label long enough to wrap and to be cut at the bottom of its box";
    text->fontSize = 14;
    text->color = Color(0, 1, 0, 1);
    Frame f = Grab();
    const int x0 = (kSize - 90) / 2, x1 = x0 + 90, y0 = (kSize - 40) / 2, y1 = y0 + 40;
    int inside = 0, outside = 0, green = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            Pixel p = f.At(x, y);
            if (!Lit(p)) continue;
            (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside)++;
            green += p.g > 40 && p.r < 10 && p.b < 10;
        }
    EXPECT_GT(inside, 300) << "two lines of glyphs";
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(green, inside) << "every glyph pixel has the text's colour";
    // Crisp: many glyph pixels are fully covered, not smeared.
    EXPECT_GT(f.Count([](Pixel p) { return p.g > 240; }), 60);
    // One glyph atlas serves the whole label: one draw.
    EXPECT_EQ(Stats().drawCalls, 1);
}

// RectMask2D clips by rectangle, Mask by a graphic. In both halves the child is larger than the
// mask, so the red area must come out as the mask's own size.
TEST_F(UIDrawTest, MasksClipTheirChildren) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* clip = Rect("Clip", canvas->transform(), Vector2(40, 30), Vector2(-20, 0));
    clip->gameObject()->AddComponent<RectMask2D>();
    // The child's offset of 20 undoes the mask's -20 and centres it on the screen: it reaches 50
    // units each way, while the mask covers x from -40 to 0 and y from -15 to 15.
    Picture("Child", clip, Vector2(100, 100), Color::red(), Vector2(20, 0));
    Frame f = Grab();
    EXPECT_NEAR(f.Count(Red), 40 * 30, 40);
    EXPECT_TRUE(Red(f.At(kSize / 2 - 20, kSize / 2)));
    EXPECT_FALSE(Red(f.At(kSize / 2 + 5, kSize / 2))) << "right of the mask";
    EXPECT_FALSE(Red(f.At(kSize / 2 - 20, kSize / 2 + 20))) << "above the mask";

    // A graphic mask that hides itself, nested in the first: the child shows in the overlap only.
    clip->gameObject()->SetActive(false);
    // This mask hangs directly from the canvas and the first one is now inactive, so the visible
    // part is its whole 30 x 30 square, from -5 to 25 on both axes around the centre.
    Image* inner = Picture("Inner", canvas->transform(), Vector2(30, 30), Color::green(), Vector2(10, 10));
    inner->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
    Picture("Child", inner->transform(), Vector2(100, 100), Color::red());
    f = Grab();
    EXPECT_EQ(f.Count(Green), 0) << "the mask's own graphic is hidden";
    EXPECT_NEAR(f.Count(Red), 30 * 30, 40);
    EXPECT_TRUE(Red(f.At(kSize / 2 + 10, kSize / 2 + 10)));
    EXPECT_FALSE(Red(f.At(kSize / 2 - 10, kSize / 2 - 10)));
}

// Red covers x from 34 to 94 and green from 54 to 114, so pixel 69 lies in both and shows the
// order, while pixel 109 lies in green alone.
TEST_F(UIDrawTest, SortingOrderPutsOneCanvasOverAnother) {
    Canvas* top = MakeCanvas("Top", 1);
    Picture("Red", top->transform(), Vector2(60, 60), Color::red());
    Canvas* bottom = MakeCanvas("Bottom", 0);  // enabled later, but sorted below
    Picture("Green", bottom->transform(), Vector2(60, 60), Color::green(), Vector2(20, 0));
    Frame f = Grab();
    EXPECT_TRUE(Red(f.At(kSize / 2 + 5, kSize / 2)));
    EXPECT_TRUE(Green(f.At(kSize / 2 + 45, kSize / 2)));
    bottom->sortingOrder = 2;
    EXPECT_TRUE(Green(Grab().At(kSize / 2 + 5, kSize / 2)));
    // Inside a canvas, later siblings draw over earlier ones; a nested canvas that sorts on
    // its own goes over its parent's later children.
    bottom->sortingOrder = 0;
    auto* nested = Rect("Nested", top->transform(), Vector2(20, 20), Vector2(-20, 0));
    // Index 0 puts this object before its sibling "Red", which therefore covers it until it gets a
    // canvas of its own.
    nested->SetSiblingIndex(0);
    Picture("Blue", nested, Vector2(20, 20), Color::blue());
    f = Grab();
    EXPECT_TRUE(Red(f.At(kSize / 2 - 20, kSize / 2))) << "under the later red sibling";
    auto* c = nested->gameObject()->AddComponent<Canvas>();
    c->overrideSorting = true;
    c->sortingOrder = 5;
    f = Grab();
    Pixel p = f.At(kSize / 2 - 20, kSize / 2);
    EXPECT_TRUE(p.b > 150 && p.r < 60) << "the nested canvas sorts above";
}

TEST_F(UIDrawTest, ButtonTintShowsWhilePressedAndWhenDisabled) {
    Canvas* canvas = MakeCanvas("Canvas");
    Image* img = Picture("Button", canvas->transform(), Vector2(60, 40), Color::white());
    auto* button = img->gameObject()->AddComponent<Button>();
    // Without a fade the tint takes its final value at once, so the very next Grab() shows it.
    button->colors.fadeDuration = 0;
    auto* events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    const Vector2 mid(kSize / 2, kSize / 2);
    EXPECT_GT(Grab().At(kSize / 2, kSize / 2).r, 250);
    events->Process(mid, true, true, false, Vector2(0, 0));
    EXPECT_NEAR(Grab().At(kSize / 2, kSize / 2).r, 200, 3) << "pressed colour";
    events->Process(mid, false, false, true, Vector2(0, 0));
    button->SetInteractable(false);
    // Disabled: the disabled colour (0.78, half transparent) over black.
    EXPECT_NEAR(Grab().At(kSize / 2, kSize / 2).r, 100, 4);
}

TEST_F(UIDrawTest, SpritesSlicedAndTiledSampleTheirTexture) {
    // A 4 x 4 texture: a red border of one pixel around a green centre.
    auto tex = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            tex->SetPixel(x, y, x == 0 || y == 0 || x == 3 || y == 3 ? Color::red() : Color::green());
    // Point filtering keeps the one-pixel red border from blending into the green when 4 texels
    // are stretched over 80 pixels.
    tex->SetFilterMode(FilterMode::Point);
    tex->Apply();
    Canvas* canvas = MakeCanvas("Canvas");
    canvas->referencePixelsPerUnit = 100;
    Image* img = Picture("Sliced", canvas->transform(), Vector2(80, 60), Color::white());
    // Borders of 1 texture pixel at 10 pixels per unit: 10 canvas units at a reference of 100.
    img->sprite = Sprite::Create(tex, ::engine::Rect(), Vector4(1, 1, 1, 1), 10.f);
    img->type = Image::Type::Sliced;
    Frame f = Grab();
    const int x0 = (kSize - 80) / 2, y0 = (kSize - 60) / 2;
    EXPECT_TRUE(Red(f.At(x0 + 5, y0 + 30))) << "left border, 10 wide";
    EXPECT_TRUE(Green(f.At(x0 + 15, y0 + 30))) << "stretched centre";
    EXPECT_TRUE(Red(f.At(x0 + 40, y0 + 55))) << "top border";
    // The borders take 10 units from all four sides, which leaves (80 - 20) x (60 - 20) = 2400
    // green pixels.
    EXPECT_NEAR(f.Count(Green), 60 * 40, 150);

    // Tiled at 4 texture pixels = 40 units: two tiles across, the second row cut at 20.
    img->type = Image::Type::Tiled;
    f = Grab();
    // One tile is 40 units, so x = 41 falls in the second tile's left border (40 to 50), x = 55 in
    // its green centre, and y = 45 in the bottom border of the second row.
    EXPECT_TRUE(Red(f.At(x0 + 41, y0 + 20))) << "left edge of the second tile";
    EXPECT_TRUE(Green(f.At(x0 + 55, y0 + 20)));
    EXPECT_TRUE(Red(f.At(x0 + 55, y0 + 45))) << "bottom edge of the cut top row";
}

TEST_F(UIDrawTest, CameraCanvasFillsTheViewAtItsPlaneAndIsHitThroughItsCamera) {
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    Canvas* canvas = MakeCanvas("CameraCanvas");
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 3;
    // Sizes the canvas from its camera now, since its rectangle is read before anything has been
    // drawn.
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(canvas->eventCamera(), cam);
    EXPECT_NEAR(canvas->rectTransform()->rect().width, kSize, 1e-3f);
    // A square of 32 canvas units sits 16 units right of the centre, as on an overlay.
    Picture("Square", canvas->transform(), Vector2(32, 32), Color::red(), Vector2(16, 0));
    Frame f = Grab();
    EXPECT_NEAR(f.Count(Red), 32 * 32, 70);
    EXPECT_TRUE(Red(f.At(kSize / 2 + 16, kSize / 2)));
    EXPECT_FALSE(Red(f.At(kSize / 2 - 4, kSize / 2)));
    auto* events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto hits = events->RaycastAll(Vector2(kSize / 2 + 16, kSize / 2));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject->name(), "Square");
    // The camera stands at z = -5 and looks along +z, so a plane 3 units away is at z = -2.
    EXPECT_NEAR(hits[0].worldPosition.z, -5 + 3, 1e-3f) << "on the canvas plane";
    EXPECT_TRUE(events->RaycastAll(Vector2(kSize / 2 - 4, kSize / 2)).empty());
    // An overlay over the same point is in front of it.
    Canvas* overlay = MakeCanvas("Overlay", -10);
    // The overlay sorts at -10, below the camera canvas's 0, and still comes first in the hits, so
    // the render mode decides here before the sorting order does.
    Picture("Over", overlay->transform(), Vector2(8, 8), Color::blue(), Vector2(16, 0));
    hits = events->RaycastAll(Vector2(kSize / 2 + 16, kSize / 2));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject->name(), "Over");
    overlay->gameObject()->SetActive(false);
    // An object between the camera and the plane stays in front of the canvas.
    const Vector3 blocker(0.144f, 0, -4);
    ASSERT_NEAR(cam->WorldToScreenPoint(blocker).x, kSize / 2 + 16, 1.f) << "in front of the square's middle";
    // At one unit from the camera 0.144 units are 16 pixels, so the 0.1 box is about 12 pixels
    // wide, 6 to either side, and the probe 12 pixels above its middle clears it.
    MakeObject("Blocker", Mesh::CreateBox({0.1f, 0.1f, 0.1f}), Unlit(Color::green()), blocker);
    f = Grab();
    EXPECT_TRUE(Green(f.At(kSize / 2 + 16, kSize / 2)));
    EXPECT_TRUE(Red(f.At(kSize / 2 + 16, kSize / 2 + 12))) << "the square around it";
}

TEST_F(UIDrawTest, WorldSpaceLabelDrawsOverItsPointAndFacesTheCamera) {
    Camera* cam = Camera::main();
    Canvas* canvas = MakeCanvas("Label");
    canvas->renderMode = RenderMode::WorldSpace;
    canvas->faceCamera = true;
    auto* rt = canvas->rectTransform();
    rt->SetSizeDelta(Vector2(100, 100));
    rt->SetPosition(Vector3(1, 0.5f, 0));
    rt->SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));  // one world unit square
    auto* img = canvas->gameObject()->AddComponent<Image>();
    img->color = Color::red();
    // The camera turns after the label is placed, so the rotations below can match only if
    // faceCamera turns the label later, during the frame.
    cam->transform()->SetEulerAngles(Vector3(0, 5, 0));
    Frame f = Grab();
    EXPECT_EQ(canvas->eventCamera(), cam);
    EXPECT_TRUE(rt->rotation() == cam->transform()->rotation());
    Vector3 s = cam->WorldToScreenPoint(Vector3(1, 0.5f, 0));
    EXPECT_TRUE(Red(f.At(int(s.x), int(s.y))));
    EXPECT_NEAR(f.MeanX(Red), s.x, 1.5);
    int red = f.Count(Red);
    // A unit square five units away is about 22 pixels wide with this camera, which gives some 490
    // red pixels.
    EXPECT_GT(red, 200);
    EXPECT_LT(red, 1000);  // a unit square five units away, not the screen
    auto* events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto hits = events->RaycastAll(Vector2(s.x, s.y));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject->name(), "Label");
    EXPECT_TRUE(events->RaycastAll(Vector2(s.x + 20, s.y)).empty());
}

// The cells differ in colour but share one texture: colour alone must not split a draw call.
TEST_F(UIDrawTest, ImagesOfOneTextureDrawInOneCall) {
    Canvas* canvas = MakeCanvas("Canvas");
    for (int i = 0; i < 20; ++i)
        Picture("Cell", canvas->transform(), Vector2(10, 10), Color(0.1f * float(i % 10), 1, 0, 1),
                Vector2(float(i % 5) * 12 - 24, float(i / 5) * 12 - 18));
    Grab();
    EXPECT_EQ(Stats().drawCalls, 1);
    EXPECT_EQ(Stats().vertices, 20 * 6);
    // Hidden (inactive or fully transparent) elements add nothing.
    canvas->transform()->GetChild(0)->gameObject()->SetActive(false);
    canvas->transform()->GetChild(1)->gameObject()->GetComponent<Image>()->color.a = 0;
    Grab();
    EXPECT_EQ(Stats().vertices, 18 * 6);
}

}  // namespace
}  // namespace engine::test
