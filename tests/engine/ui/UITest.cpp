/*
 * Checks the interface code by its values rather than by drawn pixels: where rectangles land,
 * which pointer events arrive, how tints fade, and how text, layout groups, sliders, sprites and
 * glyphs work out. Most tests build a UIFixture, which sets the screen size and makes a scaled
 * canvas and an event system, then feed pointer steps straight into EventSystem::Process and read
 * hit names, component values or a log. A step builds on the ones before it (press, drag,
 * release), so their order matters. Frames are run just where a fade needs time; layout groups are
 * settled with Canvas::ForceUpdateCanvases.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/platform/Screen.h"
#include "engine/render/Texture.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/Sprite.h"

using namespace engine;

namespace uitest {

// Records the pointer events it receives, in order.
class PointerLog : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IDropHandler {
public:
    // All handlers append to this one list, because the order across the kinds of event is what a
    // test compares; a drag entry also carries the pointer's x, cut to a whole number.
    std::vector<std::string> log;
    void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
    void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
    void OnInitializePotentialDrag(PointerEventData&) override { log.push_back("init"); }
    void OnBeginDrag(PointerEventData&) override { log.push_back("begin"); }
    void OnDrag(PointerEventData& e) override { log.push_back("drag " + std::to_string(int(e.position.x))); }
    void OnEndDrag(PointerEventData&) override { log.push_back("end"); }
    void OnDrop(PointerEventData&) override { log.push_back("drop"); }
};

}  // namespace uitest

ENGINE_COMPONENT(uitest::PointerLog, Behaviour) {}

namespace {

// What the display reports as its size.
void SetScreen(Vector2 size) { Screen::SetCurrentSize(int(size.x), int(size.y)); }

// An overlay canvas for an 800 x 600 design shown on a screen of the given size.
struct UIFixture {
    // Constructed before the constructor body runs and destroyed after the destructor body, so a
    // runtime exists for as long as the fixture works with its objects. The pointers below are
    // borrowed; the fixture deletes none of them.
    Runtime rt;
    GameObject* canvasGo;
    Canvas* canvas;
    EventSystem* events;
    // The screen size is held by Screen, outside the fixture, so it is put back here or the next
    // test would start with this one's size.
    ~UIFixture() { SetScreen(Vector2(1280, 720)); }
    // The default screen equals the reference resolution, which makes the scale 1: one canvas unit
    // is one pixel and the canvas centre is the screen point (400, 300). Most pointer positions in
    // the tests rely on this.
    explicit UIFixture(Vector2 screen = Vector2(800, 600)) {
        SetScreen(screen);
        canvasGo = GameObject::Create("Canvas");
        canvasGo->AddComponent<RectTransform>();
        canvas = canvasGo->AddComponent<Canvas>();
        auto* scaler = canvasGo->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = Vector2(800, 600);
        events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    }
    // A rectangle under `parent` (the canvas by default).
    RectTransform* Rect(const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 pos,
                        Vector2 size, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent ? parent : canvasGo->transform());
        auto* rt = go->AddComponent<RectTransform>();
        // The size is a delta on top of the rectangle the anchors span: with both anchors at one
        // point it is the plain size, with stretched anchors a negative value leaves a margin.
        rt->SetAnchors(anchorMin, anchorMax);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    // Anchors and pivot all sit in the middle, so center is an offset from the parent's centre:
    // (200, 0) on the default canvas lands at the screen point (600, 300).
    Image* Picture(const char* name, Vector2 center, Vector2 size, Transform* parent = nullptr) {
        auto* rt = Rect(name, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), center, size, parent);
        return rt->gameObject()->AddComponent<Image>();
    }
    // One pointer step at a screen point.
    void Step(Vector2 p, bool down, bool held, bool up) { events->Process(p, down, held, up, Vector2(0, 0)); }
    // A click needs two steps, the press (down and held) and then the release (up alone), both at
    // the same point.
    void Tap(Vector2 p) {
        Step(p, true, true, false);
        Step(p, false, false, true);
    }
    // Keeps the order of RaycastAll, front to back, and is empty where nothing is hit.
    std::vector<std::string> HitNames(Vector2 p) {
        std::vector<std::string> out;
        for (auto& r : events->RaycastAll(p)) out.push_back(r.gameObject->name());
        return out;
    }
};

TEST(RectTransform, HitTestFollowsAnchorsPivotAndCanvasScale) {
    UIFixture f(Vector2(1600, 1200));  // twice the reference: scale 2
    // Top-right corner, 10 units in from both edges, 100 x 50.
    auto* corner = f.Rect("Corner", Vector2(1, 1), Vector2(1, 1), Vector2(1, 1), Vector2(-10, -10), Vector2(100, 50));
    corner->gameObject()->AddComponent<Image>();
    // Stretched along the bottom with 20 units of margin, 40 high.
    auto* bar = f.Rect("Bar", Vector2(0, 0), Vector2(1, 0), Vector2(0.5f, 0), Vector2(0, 0), Vector2(-40, 40));
    bar->gameObject()->AddComponent<Image>();
    // A child scaled by 2 and rotated 90 degrees, pivot at its left edge.
    auto* turned = f.Rect("Turned", Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0, 0.5f), Vector2(0, 0), Vector2(50, 10));
    turned->SetLocalScale(Vector3(2, 2, 1));
    turned->SetLocalEulerAngles(Vector3(0, 0, 90));
    turned->gameObject()->AddComponent<Image>();
    struct Case {
        Vector2 p;
        const char* expected;  // "" for nothing
    };
    const Case cases[] = {
        {{1575, 1175}, "Corner"},  {{1385, 1085}, "Corner"}, {{1375, 1130}, ""},      {{1590, 1130}, ""},
        {{41, 5}, "Bar"},          {{1559, 79}, "Bar"},      {{30, 40}, ""},          {{800, 81}, ""},
        {{800, 795}, "Turned"},    {{790, 700}, "Turned"},   {{850, 610}, ""},        {{800, 595}, ""},
    };
    for (const Case& c : cases) {
        auto hits = f.HitNames(c.p);
        std::string got = hits.empty() ? "" : hits.front();
        EXPECT_EQ(got, c.expected) << "at " << c.p.x << ", " << c.p.y;
    }
    // Back to the reference size: the corner element follows its anchors.
    SetScreen(Vector2(800, 600));
    // At scale 1 the element covers x from 690 to 790 and y from 540 to 590. No setter was called
    // on it: the new screen size alone moves it, and its anchored position in canvas units stays
    // -10.
    EXPECT_EQ(f.HitNames(Vector2(785, 585)), std::vector<std::string>{"Corner"});
    EXPECT_TRUE(f.HitNames(Vector2(1575, 1175)).empty());
    EXPECT_FLOAT_EQ(corner->anchoredPosition().x, -10.f);
}

TEST(RectTransform, KeepsAnchoredPositionAndFollowsTransformMoves) {
    UIFixture f;
    auto* panel = f.Rect("Panel", Vector2(0, 0), Vector2(1, 1), Vector2(0.5f, 0.5f), Vector2(0, 0), Vector2(0, 0));
    auto* child = f.Rect("Child", Vector2(1, 0), Vector2(1, 0), Vector2(0.5f, 0.5f), Vector2(-30, 20), Vector2(20, 20),
                         panel);
    // The local position counts from the parent's pivot, here the panel's centre, so the right
    // edge is at 800 / 2 = 400 and the child 30 to the left of it.
    EXPECT_FLOAT_EQ(child->localPosition().x, 400.f - 30.f);
    panel->SetSizeDelta(Vector2(-200, 0));  // the panel gets narrower: the child stays by its edge
    EXPECT_FLOAT_EQ(child->anchoredPosition().x, -30.f);
    // The width is now 800 - 200 = 600, which puts the right edge at 300; the anchored position is
    // the value that is kept and the local position follows from it.
    EXPECT_FLOAT_EQ(child->localPosition().x, 300.f - 30.f);
    child->SetLocalPosition(Vector3(0, 0, 0));  // through the plain transform API
    // Here it works the other way round: the child is put on the panel's centre, and its anchor,
    // the bottom-right corner, is at (300, -300) from there, which gives (-300, 300).
    EXPECT_FLOAT_EQ(child->anchoredPosition().x, -300.f);
    EXPECT_FLOAT_EQ(child->anchoredPosition().y, 300.f);
    child->SetOffsetMin(Vector2(-50, 10));
    EXPECT_FLOAT_EQ(child->offsetMin().x, -50.f);
    EXPECT_FLOAT_EQ(child->offsetMin().y, 10.f);
    auto corners = child->GetWorldCorners();
    // Corners 0 and 3 are the two ends of the bottom edge, so the difference in x is minus the
    // width; at canvas scale 1 world and canvas units agree.
    EXPECT_FLOAT_EQ(corners[0].x - corners[3].x, -child->rect().width);
}

TEST(RectTransform, NewElementSitsAtItsAnchorsUnlessPlacedThroughTheTransform) {
    UIFixture f;
    // A button pinned by its bottom edge; its label fills it without an anchored position.
    auto* button = f.Rect("Button", Vector2(0.5f, 0), Vector2(0.5f, 0), Vector2(0.5f, 0), Vector2(0, 20), Vector2(200, 80));
    // The label never gets an anchored position. A bare local position of zero would put it on the
    // button's pivot, at the bottom edge, instead of 40 units up in the middle.
    auto* label = GameObject::Create("Label", button)->AddComponent<RectTransform>();
    label->SetAnchors(Vector2(0, 0), Vector2(1, 1));
    label->SetSizeDelta(Vector2(0, 0));
    EXPECT_EQ(label->anchoredPosition(), Vector2(0, 0));
    EXPECT_FLOAT_EQ(label->localPosition().y, 40.f) << "the middle of the button, not its pivot";
    // One placed through the plain transform API before its first use keeps that place.
    auto* moved = GameObject::Create("Moved", button)->AddComponent<RectTransform>();
    moved->SetLocalPosition(Vector3(5, 7, 0));
    // The default anchors lie in the middle of the button, 40 units above its pivot, so the local
    // y of 7 reads as 7 - 40 = -33 from there.
    EXPECT_EQ(moved->anchoredPosition(), Vector2(5, 7 - 40));
}

TEST(EventSystem, ClickOnDisabledButtonDoesNothing) {
    UIFixture f;
    Image* img = f.Picture("Play", Vector2(0, 0), Vector2(200, 80));
    auto* button = img->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    // Started before the first tap, since the trace is compared at the end with the two clicks
    // that counted out of five attempts.
    Trace::StartCapture();
    f.Tap(Vector2(400, 300));
    EXPECT_EQ(clicks, 1);
    button->SetInteractable(false);
    f.Tap(Vector2(400, 300));
    EXPECT_EQ(clicks, 1);
    // A canvas group above can disable it too.
    button->SetInteractable(true);
    // The group sits on the canvas, not on the button: interactable is taken from the objects
    // above as well, while the button's own flag is on again.
    auto* group = f.canvasGo->AddComponent<CanvasGroup>();
    group->interactable = false;
    f.Tap(Vector2(400, 300));
    EXPECT_EQ(clicks, 1);
    group->interactable = true;
    // Release outside the button: no click.
    f.Step(Vector2(400, 300), true, true, false);
    // The button covers x from 300 to 500 and y from 260 to 340, so (10, 10) is well outside and
    // the press ends without a click.
    f.Step(Vector2(10, 10), false, false, true);
    EXPECT_EQ(clicks, 1);
    f.Tap(Vector2(400, 300));
    EXPECT_EQ(clicks, 2);
    int traced = 0;
    for (auto& l : Trace::captured())
        if (l["type"] == "ui_click" && l["object"] == "Play") ++traced;
    Trace::StopCapture();
    EXPECT_EQ(traced, 2);  // only the clicks that did something
}

TEST(EventSystem, ButtonTintsOnPressAndWhenDisabled) {
    UIFixture f;
    Image* img = f.Picture("B", Vector2(0, 0), Vector2(100, 100));
    auto* button = img->gameObject()->AddComponent<Button>();
    // Zero duration applies a tint within the step itself, so no frames have to run before it is
    // read.
    button->colors.fadeDuration = 0.f;
    f.Step(Vector2(400, 300), true, true, false);
    EXPECT_NEAR(img->tint().r, button->colors.pressedColor.r, 1e-4f);
    f.Step(Vector2(400, 300), false, false, true);
    EXPECT_NEAR(img->tint().r, 1.f, 1e-4f);
    button->SetInteractable(false);
    EXPECT_NEAR(img->DrawColor().a, button->colors.disabledColor.a, 1e-4f);
    // Fades run over real time.
    button->colors.fadeDuration = 0.1f;
    button->SetInteractable(true);
    f.rt.Frames(3);
    // Three frames end inside the 0.1 s fade, so the alpha is strictly between the disabled value
    // and 1; the ten frames after that carry it past the end.
    float mid = img->tint().a;
    EXPECT_GT(mid, button->colors.disabledColor.a);
    EXPECT_LT(mid, 1.f);
    f.rt.Frames(10);
    EXPECT_FLOAT_EQ(img->tint().a, 1.f);
}

TEST(EventSystem, TintFadesPauseWhileHiddenAndEndWithTheirGraphic) {
    UIFixture f;
    Image* img = f.Picture("Fading", Vector2(0, 0), Vector2(100, 100));
    Image* still = f.Picture("Still", Vector2(200, 0), Vector2(100, 100));
    img->CrossFadeColor(Color(1, 1, 1, 0), 0.1f);
    f.rt.Frames(2);
    // The value reached after two frames is what the hidden graphic must still have later. Ten
    // frames would finish the fade if it ran on, as the last ten below show.
    const float started = img->tint().a;
    EXPECT_LT(started, 1.f);
    EXPECT_FLOAT_EQ(still->tint().a, 1.f) << "only the graphic that fades changes";
    // Hidden (object inactive, then canvas disabled): the fade waits.
    img->gameObject()->SetActive(false);
    f.rt.Frames(10);
    EXPECT_FLOAT_EQ(img->tint().a, started);
    img->gameObject()->SetActive(true);
    f.canvas->SetEnabled(false);
    f.rt.Frames(10);
    EXPECT_FLOAT_EQ(img->tint().a, started);
    f.canvas->SetEnabled(true);
    f.rt.Frames(10);
    EXPECT_FLOAT_EQ(img->tint().a, 0.f);
    // A graphic destroyed in the middle of a fade leaves nothing behind to advance.
    still->CrossFadeColor(Color(1, 1, 1, 0), 0.1f);
    f.rt.Frames(1);
    // Destroyed at once and in mid-fade, so the frames that follow would trip over a fade that
    // still pointed at this graphic.
    Object::DestroyImmediate(still->gameObject());
    f.rt.Frames(10);
    img->CrossFadeColor(Color::white(), 0.f);
    EXPECT_FLOAT_EQ(img->tint().a, 1.f);
}

TEST(EventSystem, TheHoverIsTheInterfaceUnderThePointerWhenAsked) {
    UIFixture f;
    // The pointer stands still over an empty spot, then something opens under it.
    f.Step(Vector2(400, 300), false, false, false);
    EXPECT_FALSE(f.events->IsPointerOverGameObject());
    // The popup appears without any pointer movement, so the step below at the same point has to
    // look again at what lies there instead of keeping the earlier answer.
    Image* popup = f.Picture("Popup", Vector2(0, 0), Vector2(100, 100));
    f.Step(Vector2(400, 300), false, false, false);
    EXPECT_TRUE(f.events->IsPointerOverGameObject());
    EXPECT_EQ(f.events->pointer().pointerEnter.get(), popup->gameObject());
    // It moves away without a button: the hover follows.
    f.Step(Vector2(10, 10), false, false, false);
    EXPECT_FALSE(f.events->pointer().pointerEnter);
    EXPECT_FALSE(f.events->IsPointerOverGameObject());
}

TEST(EventSystem, PointerOverUIAndWhatCatchesThePointer) {
    UIFixture f;
    Image* button = f.Picture("Button", Vector2(-200, 0), Vector2(100, 100));
    Image* label = f.Picture("Label", Vector2(200, 0), Vector2(100, 100));
    label->raycastTarget = false;
    Image* ghost = f.Picture("Ghost", Vector2(0, 200), Vector2(100, 100));
    ghost->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    // A masked list: an item sticking out of its viewport is not hit outside it.
    auto* viewport = f.Rect("Viewport", Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0, -200),
                            Vector2(100, 50));
    viewport->gameObject()->AddComponent<RectMask2D>();
    // The item reaches from y = 25 to 175 on the screen, but its viewport shows just 75 to 125.
    // That is why (400, 100) hits and (400, 150) does not, though both points are in the item.
    f.Picture("Item", Vector2(0, 0), Vector2(100, 150), viewport);
    (void)button;
    struct Case {
        Vector2 p;
        bool over;
    };
    // In order: the button, the label that is no raycast target, the picture whose group lets the
    // pointer through, the item inside and outside its viewport, and an empty corner.
    const Case cases[] = {{{200, 300}, true},  {{600, 300}, false}, {{400, 500}, false},
                          {{400, 100}, true},  {{400, 150}, false}, {{10, 10}, false}};
    for (const Case& c : cases) {
        f.Step(c.p, false, false, false);
        EXPECT_EQ(f.events->IsPointerOverGameObject(), c.over) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(f.events->IsPointerOverGameObject(0), c.over);
    }
    EXPECT_EQ(EventSystem::current(), f.events);
}

TEST(EventSystem, DragEventsArriveInOrder) {
    UIFixture f;
    Image* img = f.Picture("Handle", Vector2(0, 0), Vector2(200, 200));
    auto* log = img->gameObject()->AddComponent<uitest::PointerLog>();
    f.Step(Vector2(400, 300), true, true, false);
    f.Step(Vector2(405, 300), false, true, false);  // under the drag threshold
    // The first step past the threshold gives both "begin" and "drag 420"; the 5 pixels before it
    // gave nothing.
    f.Step(Vector2(420, 300), false, true, false);
    f.Step(Vector2(430, 300), false, true, false);
    f.Step(Vector2(430, 300), false, true, false);  // no move: no drag event
    f.Step(Vector2(440, 300), false, false, true);
    // The release moves the pointer to 440 but adds no drag event. It gives up, click, drop and
    // end in that order. Here the pressed object is also the dragged one and still gets its click,
    // unlike a list item whose scroll view takes the drag.
    EXPECT_EQ(log->log, (std::vector<std::string>{"down", "init", "begin", "drag 420", "drag 430", "up", "click", "drop",
                                                   "end"}));
}

// A 200 x 200 view in the middle of the screen over a 600-high list that scrolls vertically
// and stops at its ends.
std::pair<ScrollRect*, RectTransform*> VerticalList(UIFixture& f) {
    auto* view = f.Rect("View", Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0, 0),
                        Vector2(200, 200));
    // Gives the view a graphic to be hit, so that the wheel and drags reach the list where no item
    // lies.
    view->gameObject()->AddComponent<Image>();
    view->gameObject()->AddComponent<RectMask2D>();
    // Anchored and pivoted at the top, the content is at y = 0 when the list shows its start, and
    // y grows as it scrolls, up to 600 - 200 = 400 at the end.
    auto* content = f.Rect("Content", Vector2(0, 1), Vector2(1, 1), Vector2(0.5f, 1), Vector2(0, 0), Vector2(0, 600), view);
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    // Without inertia the content stays where the drag leaves it, so its position can be compared
    // exactly.
    scroll->inertia = false;
    return {scroll, content};
}

TEST(EventSystem, DraggingAListCancelsTheClickOfTheItemUnderThePointer) {
    UIFixture f;
    auto [scroll, content] = VerticalList(f);
    Image* item = f.Picture("Item", Vector2(0, 0), Vector2(100, 100), content);
    // Picture() anchors to the middle of the 600-high content. From the top edge, -100 puts the
    // item's centre at the screen point (400, 300), in the middle of the view.
    item->rectTransform()->SetAnchors(Vector2(0.5f, 1), Vector2(0.5f, 1));
    item->rectTransform()->SetAnchoredPosition(Vector2(0, -100));
    int clicks = 0;
    item->gameObject()->AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    f.Tap(Vector2(400, 300));
    EXPECT_EQ(clicks, 1);
    f.Step(Vector2(400, 300), true, true, false);
    f.Step(Vector2(400, 330), false, true, false);
    f.Step(Vector2(400, 380), false, true, false);
    // The content moved up by 50, so the item now reaches from y = 300 to 400 and is still under
    // the pointer at the release. The click is dropped because of the drag, not because the
    // pointer missed.
    f.Step(Vector2(400, 380), false, false, true);
    EXPECT_EQ(clicks, 1);
    // The drag starts once past the threshold (at 330): the content follows from there.
    EXPECT_NEAR(content->anchoredPosition().y, 50.f, 0.01f);
    // Clamped: dragging far down stops at the top.
    f.Step(Vector2(400, 300), true, true, false);
    f.Step(Vector2(400, 290), false, true, false);
    f.Step(Vector2(400, 100), false, true, false);
    f.Step(Vector2(400, 100), false, false, true);
    // From 290 down to 100 is 190 pixels, which would take the content from 50 to -140; the clamp
    // holds it at 0, and a normalized y of 1 is the top.
    EXPECT_NEAR(content->anchoredPosition().y, 0.f, 0.01f);
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 1.f);
}

// The wheel moves a list by about a line a notch (it moved one pixel a notch), and stops at
// the list's end.
TEST(EventSystem, TheMouseWheelScrollsAListByLines) {
    UIFixture f;
    auto [scroll, content] = VerticalList(f);
    // Three notches towards the user scroll the list's content up by three lines.
    f.events->Process(Vector2(400, 300), false, false, false, Vector2(0, -3));
    EXPECT_NEAR(content->anchoredPosition().y, 3 * EventSystem::kScrollPerNotch, 0.01f);
    // Far more notches than the list has room for: the content stops at 600 - 200 = 400, and the
    // step back below starts from there, with no surplus to undo first.
    f.events->Process(Vector2(400, 300), false, false, false, Vector2(0, -20));
    EXPECT_NEAR(content->anchoredPosition().y, 400.f, 0.01f);
    f.events->Process(Vector2(400, 300), false, false, false, Vector2(0, 1));
    EXPECT_NEAR(content->anchoredPosition().y, 400.f - EventSystem::kScrollPerNotch, 0.01f);
}

TEST(EventSystem, RaycastAllListsEveryHitFrontToBack) {
    UIFixture f;
    f.Picture("Back", Vector2(0, 0), Vector2(300, 300));
    Image* mid = f.Picture("Mid", Vector2(0, 0), Vector2(200, 200));
    f.Picture("Inner", Vector2(0, 0), Vector2(50, 50), mid->transform());
    f.Picture("Front", Vector2(0, 0), Vector2(100, 100));
    f.Picture("Elsewhere", Vector2(300, 0), Vector2(10, 10));
    // A later sibling is in front of an earlier one with all its children, so "Front" comes before
    // "Inner", and a child comes before its parent. "Elsewhere" lies at x = 700 and is missed.
    EXPECT_EQ(f.HitNames(Vector2(400, 300)), (std::vector<std::string>{"Front", "Inner", "Mid", "Back"}));
    // A second canvas with a higher sorting order is in front of the first.
    GameObject* top = GameObject::Create("Top");
    top->AddComponent<RectTransform>();
    top->AddComponent<Canvas>()->sortingOrder = 5;
    f.Picture("Popup", Vector2(0, 0), Vector2(20, 20), top->transform());
    EXPECT_EQ(f.HitNames(Vector2(400, 300)).front(), "Popup");
    EXPECT_EQ(f.HitNames(Vector2(400, 300)).size(), 5u);
}

TEST(Image, FillAmountsCoverTheirShare) {
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        bool clockwise;
        // Expected share of the 100 x 100 square. It differs from amount in two cases: 1.5 is held
        // to 1, and Radial180 at 0.25 sweeps 45 degrees from an edge's middle, a triangle with two
        // sides of 50, which is 1250 of 10000.
        float share;
    };
    const Case cases[] = {
        {Image::FillMethod::Horizontal, 0, 0.3f, true, 0.3f},  {Image::FillMethod::Horizontal, 1, 0.75f, true, 0.75f},
        {Image::FillMethod::Vertical, 1, 0.4f, true, 0.4f},    {Image::FillMethod::Radial360, 0, 0.25f, true, 0.25f},
        {Image::FillMethod::Radial360, 2, 0.5f, false, 0.5f},  {Image::FillMethod::Radial360, 1, 0.125f, true, 0.125f},
        {Image::FillMethod::Radial360, 0, 1.f, true, 1.f},     {Image::FillMethod::Radial360, 3, 0.875f, false, 0.875f},
        {Image::FillMethod::Radial90, 0, 0.5f, true, 0.5f},    {Image::FillMethod::Radial90, 2, 1.f, false, 1.f},
        {Image::FillMethod::Radial180, 0, 0.5f, true, 0.5f},   {Image::FillMethod::Radial180, 3, 0.5f, false, 0.5f},
        {Image::FillMethod::Horizontal, 0, 0.f, true, 0.f},    {Image::FillMethod::Radial360, 0, 1.5f, true, 1.f},
        // Radial fills share out the angle, not the area: an eighth of a turn from an edge's
        // middle covers an eighth of a square, not a quarter.
        {Image::FillMethod::Radial180, 1, 0.25f, true, 0.125f},
    };
    for (const Case& c : cases) {
        // A new mesh for each case, so no triangles of an earlier fill can add to the area.
        UIMesh mesh;
        Image::FillGeometry(c.method, c.origin, c.amount, c.clockwise, Vector2(-50, -50), Vector2(50, 50), Color::white(), mesh);
        EXPECT_NEAR(mesh.Area() / 10000.f, c.share, 1e-3f)
            << "method " << int(c.method) << " origin " << c.origin << " amount " << c.amount;
    }
    // Which part fills: a horizontal fill from the right covers the right side.
    UIMesh m;
    Image::FillGeometry(Image::FillMethod::Horizontal, 1, 0.25f, true, Vector2(0, 0), Vector2(100, 10), Color::white(), m);
    // A quarter of the width of 100, taken from the right, starts at x = 75.
    for (auto& v : m.vertices) EXPECT_GE(v.position.x, 75.f - 1e-4f);
    // Clockwise from the top: the first quarter is the right-hand top quadrant.
    UIMesh q;
    // The rectangle is centred on the origin, so the top-right quadrant is simply where x and y
    // are both not negative.
    Image::FillGeometry(Image::FillMethod::Radial360, 2, 0.25f, true, Vector2(-1, -1), Vector2(1, 1), Color::white(), q);
    for (auto& v : q.vertices) {
        EXPECT_GE(v.position.x, -1e-4f);
        EXPECT_GE(v.position.y, -1e-4f);
    }
}

TEST(Text, WrapsAlignsFitsAndDecodes) {
    UIFixture f;
    auto* rt = f.Rect("Label", Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0, 0), Vector2(120, 200));
    auto* text = rt->gameObject()->AddComponent<Text>();
    ASSERT_NE(text->font(), nullptr) << "DejaVuSans.ttf is needed (fonts-dejavu-core)";
    text->fontSize = 20;
    text->text = "Tap to start the next level now";
    const TextLayout& l = text->layout();
    EXPECT_GT(l.lines.size(), 1u);
    for (auto& g : l.glyphs) {
        // The box is 120 wide around its centre, so glyphs should stay within -60 to 60; 2 units
        // of slack allow for shapes that reach past their pen position.
        EXPECT_GE(g.box.xMin(), -60.f - 2.f);
        EXPECT_LE(g.box.xMax(), 60.f + 2.f);
    }
    size_t lines = l.lines.size();
    text->alignment = TextAnchor::UpperRight;
    float right = -1e9f;
    for (auto& g : text->layout().glyphs)
        if (g.line == 0) right = std::max(right, g.pen.x);
    EXPECT_GT(right, 30.f);  // pushed to the right edge
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    // Overflow turns wrapping off, and the preferred width over 120 confirms that the text really
    // needed the second line before.
    EXPECT_EQ(text->layout().lines.size(), 1u);
    EXPECT_GT(text->preferredWidth(), 120.f);
    text->horizontalOverflow = HorizontalWrapMode::Wrap;
    // Truncate: a short box keeps only the lines that fit.
    rt->SetSizeDelta(Vector2(120, 30));
    EXPECT_EQ(text->layout().lines.size(), 1u);
    EXPECT_TRUE(text->layout().truncated);
    // Best fit picks the largest size that fits, larger in a larger box.
    text->resizeTextForBestFit = true;
    text->resizeTextMinSize = 8;
    text->resizeTextMaxSize = 60;
    // Copied as a number before the box changes, because the same text is laid out again for the
    // larger box.
    float small = text->layout().fontSize;
    rt->SetSizeDelta(Vector2(400, 200));
    float large = text->layout().fontSize;
    EXPECT_GE(small, 8.f);
    EXPECT_GT(large, small);
    EXPECT_FALSE(text->layout().truncated);
    (void)lines;

    EXPECT_EQ(DecodeUtf8("$1.23k"), U"$1.23k");
    // Bytes C3 A9 are the two-byte form of U+00E9 and E2 82 AC the three-byte form of U+20AC.
    EXPECT_EQ(DecodeUtf8("caf\xC3\xA9 \xE2\x82\xAC"), U"caf\u00E9 \u20AC");
    // FF can never start a character and the C3 at the end lacks its second byte: each becomes one
    // U+FFFD and the letters around them survive. The literal is split because b is a hex digit
    // and would be read as part of the escape.
    EXPECT_EQ(DecodeUtf8("a\xFF" "b\xC3"), U"a\uFFFDb\uFFFD");
    // C0 AF would spell "/" in two bytes where one is enough; such a form is refused, with one
    // U+FFFD for each byte.
    EXPECT_EQ(DecodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD");  // overlong
}

TEST(Layout, GroupsAndFitterPlaceChildren) {
    UIFixture f;
    auto* content = f.Rect("Content", Vector2(0, 1), Vector2(1, 1), Vector2(0.5f, 1), Vector2(0, 0), Vector2(0, 10));
    auto* group = content->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->padding.top = 5;
    group->padding.left = 10;
    group->spacing = 10;
    // Without this the group would share out spare height among the items, and the sums below
    // count on 40 for each.
    group->childForceExpandHeight = false;
    group->childControlWidth = true;
    content->gameObject()->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    std::vector<RectTransform*> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(f.Rect("Item", Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0, 0),
                               Vector2(50, 40), content));
    items[2]->gameObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
    Canvas::ForceUpdateCanvases();
    // The fitter replaces the height of 10 given above: top padding 5, two items of 40 and one gap
    // of 10 make 95. The third item ignores the layout and adds neither height nor a gap.
    EXPECT_FLOAT_EQ(content->rect().height, 5 + 40 + 10 + 40);
    EXPECT_FLOAT_EQ(items[0]->anchoredPosition().y, -5 - 20);
    // Positions count down from the top to an item's centre: 5 of padding, the first item's 40,
    // the gap of 10 and half of the second item make 75.
    EXPECT_FLOAT_EQ(items[1]->anchoredPosition().y, -5 - 40 - 10 - 20);
    EXPECT_FLOAT_EQ(items[1]->rect().width, 800 - 10);

    // 220 is exactly two cells of 100 and one gap of 20, so the third cell has to start a second
    // row.
    auto* grid = f.Rect("Grid", Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0, 0), Vector2(220, 220));
    auto* g = grid->gameObject()->AddComponent<GridLayoutGroup>();
    g->cellSize = Vector2(100, 100);
    g->spacing = Vector2(20, 20);
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 3; ++i)
        cells.push_back(f.Rect("Cell", Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0, 0),
                               Vector2(10, 10), grid));
    Canvas::ForceUpdateCanvases();
    // The mean of two opposite corners is the centre whatever pivot the layout gives the cell.
    auto center = [](RectTransform* r) {
        auto c = r->GetWorldCorners();
        return Vector2((c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2);
    };
    EXPECT_FLOAT_EQ(center(cells[0]).x, 400 - 110 + 50);
    EXPECT_FLOAT_EQ(center(cells[1]).x, 400 - 110 + 170);
    EXPECT_FLOAT_EQ(center(cells[2]).x, center(cells[0]).x);
    // The grid's top edge is at 300 + 110 = 410, and the second row's centre is 100 + 20 + 50 =
    // 170 below it, at 240.
    EXPECT_FLOAT_EQ(center(cells[2]).y, 300 + 110 - 170);
    EXPECT_FLOAT_EQ(cells[0]->rect().width, 100);
}

TEST(Slider, ShowsItsValueAndFollowsTheDrag) {
    UIFixture f;
    auto* track = f.Rect("Bar", Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0, 0), Vector2(400, 40));
    track->gameObject()->AddComponent<Image>();
    auto* fill = f.Rect("Fill", Vector2(0, 0), Vector2(1, 1), Vector2(0.5f, 0.5f), Vector2(0, 0), Vector2(0, 0), track);
    auto* slider = track->gameObject()->AddComponent<Slider>();
    slider->fillRect = fill;
    // Starts outside the slider's range, so a missing notification cannot look like a real value.
    float notified = -1;
    slider->onValueChanged.Add([&](float v) { notified = v; });
    slider->SetValue(0.25f);
    // The value is shown by moving the fill's right anchor, so 0.25 makes it cover a quarter of
    // the bar at any bar width.
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.25f);
    EXPECT_FLOAT_EQ(notified, 0.25f);
    slider->SetValue(3.f);
    EXPECT_FLOAT_EQ(slider->value(), 1.f);
    slider->SetValueWithoutNotify(0.5f);
    // Still the 1 from SetValue(3), which was clamped before it was announced; the silent change
    // to 0.5 has not reached the listener.
    EXPECT_FLOAT_EQ(notified, 1.f);
    f.Step(Vector2(300, 300), true, true, false);  // a quarter along the bar
    // The bar covers x from 200 to 600, so a press at 300 gives (300 - 200) / 400 = 0.25 at once,
    // without any drag.
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4f);
    f.Step(Vector2(500, 300), false, true, false);
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
    f.Step(Vector2(500, 300), false, false, true);
    slider->SetInteractable(false);
    // A press at the bar's left end would set the value to 0 if the slider still reacted.
    f.Step(Vector2(200, 300), true, true, false);
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
}

TEST(Sprite, SceneFileFormsAndTheirErrors) {
    Runtime rt;
    std::string error;
    auto whole = Sprite::FromJson("white", nullptr, error);
    ASSERT_TRUE(whole) << error;
    EXPECT_EQ(whole->size(), Vector2(4, 4));
    auto part =
        Sprite::FromJson(nlohmann::json::parse(R"({"texture":"white","rect":[2,0,2,4],"border":[1,1,0,1],
                                                          "pixelsPerUnit":50})"),
                         nullptr, error);
    ASSERT_TRUE(part) << error;
    // The rectangle starts at pixel 2 of a texture 4 wide, hence 2 / 4 = 0.5, and it reaches the
    // full height, hence 1.
    EXPECT_FLOAT_EQ(part->uvMin().x, 0.5f);
    EXPECT_FLOAT_EQ(part->uvMax().y, 1.f);
    EXPECT_FLOAT_EQ(part->pixelsPerUnit(), 50.f);
    // The same description gives the same sprite (images sharing it draw together).
    EXPECT_EQ(Sprite::FromJson("white", nullptr, error), whole);
    // Pairs of a faulty description and a piece of the message it must give. The border case asks
    // for 3 + 3 = 6 pixels across a sprite 4 wide.
    const char* bad[][2] = {
        {R"(42)", "expected a sprite"},
        {R"({"rect":[0,0,1,1]})", "needs a \"texture\""},
        {R"({"texture":"white","rect":[0,0,8,8]})", "outside"},
        {R"({"texture":"white","rect":[0,0,4]})", "\"rect\""},
        {R"({"texture":"white","border":[3,0,3,0]})", "wider"},
        {R"({"texture":"white","pixelsPerUnit":0})", "positive"},
        {R"({"texture":"../secret.png"})", "relative to the content folder"},
    };
    for (auto& b : bad) {
        // Cleared each time, so the message of the case before cannot pass for this one's.
        error.clear();
        EXPECT_EQ(Sprite::FromJson(nlohmann::json::parse(b[0]), nullptr, error), nullptr) << b[0];
        EXPECT_NE(error.find(b[1]), std::string::npos) << b[0] << " gave: " << error;
    }
}

TEST(GlyphAtlas, PacksGlyphsApartAndGrowsWhenFull) {
    auto font = Font::Default();
    if (!font) GTEST_SKIP() << "the UI font is not installed";
    GlyphAtlas atlas;
    const unsigned start = atlas.generation();
    const int startHeight = atlas.height();
    // Glyph records are copied while the atlas still grows, so the checks below also show that
    // growing leaves the places handed out earlier valid.
    std::vector<GlyphAtlas::Glyph> placed;
    for (char32_t c = U'A'; c <= U'Z'; ++c) placed.push_back(atlas.Get(*font, c, 200));
    EXPECT_GT(atlas.height(), startHeight) << "26 big glyphs do not fit the first page";
    EXPECT_NE(atlas.generation(), start);
    for (size_t i = 0; i < placed.size(); ++i) {
        const auto& a = placed[i];
        EXPECT_GT(a.width, 10);
        EXPECT_LE(a.x + a.width, atlas.width());
        EXPECT_LE(a.y + a.height, atlas.height());
        // Compares each pair once. Two rectangles are apart when one ends at or before the other's
        // start on either axis, so touching edges are allowed.
        for (size_t j = 0; j < i; ++j) {
            const auto& b = placed[j];
            bool apart = a.x >= b.x + b.width || b.x >= a.x + a.width || a.y >= b.y + b.height ||
                         b.y >= a.y + a.height;
            EXPECT_TRUE(apart) << "glyphs " << i << " and " << j << " overlap";
        }
    }
    // Asking again rasterizes nothing new; a space has no bitmap.
    const size_t count = atlas.glyphCount();
    // Q is entry 16 of the list; the same x and an unchanged glyph count show that the stored
    // glyph was found again.
    EXPECT_EQ(atlas.Get(*font, U'Q', 200).x, placed[U'Q' - U'A'].x);
    EXPECT_EQ(atlas.glyphCount(), count);
    EXPECT_EQ(atlas.Get(*font, U' ', 20).width, 0);
}

}  // namespace
