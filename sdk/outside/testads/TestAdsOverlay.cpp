/*
 * Builds the test ads from plain UI panels on one canvas and keeps references to the parts that
 * change later in a single static record. ShowFullscreen builds a new screen and at once applies
 * the first countdown state; later UpdateFullscreen calls touch just the texts, the progress fill
 * and the close button. Taps on the close button and the banner go to TestAdsNetwork, and the
 * screen stays up until HideFullscreen is called. The banner sits under the same root, so it
 * outlives a full-screen ad and is hidden and shown again without being rebuilt.
 */
#include "sdk/outside/testads/TestAdsOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "sdk/outside/OverlayWidgets.h"
#include "sdk/outside/testads/TestAdsNetwork.h"

namespace Quarrow::TestAds {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

namespace {

constexpr const char* kRootName = "TestAdsOverlay";
const Color kBackdrop{0.07f, 0.09f, 0.16f, 1.f};
const Color kBadge{1.f, 0.8f, 0.1f, 1.f};
const Color kCreativeTop{0.18f, 0.62f, 1.f, 1.f};
const Color kCreativeReward{0.45f, 0.85f, 0.25f, 1.f};
const Color kButton{0.95f, 0.3f, 0.35f, 1.f};
const Color kInk{0.07f, 0.09f, 0.16f, 1.f};

using Outside::Overlay::Label;
using Outside::Overlay::Panel;
using Outside::Overlay::Rect;

// `progress` is assigned for a rewarded ad alone, and `rewarded` tells UpdateFullscreen which set
// of texts applies.
struct Overlay {
    engine::Ref<GameObject> root;
    engine::Ref<GameObject> fullscreen;
    engine::Ref<engine::Text> countdown;
    engine::Ref<engine::Image> progress;
    engine::Ref<GameObject> closeButton;
    engine::Ref<engine::Text> closeLabel;
    engine::Ref<GameObject> banner;
    bool rewarded = false;
};
Overlay& O() {
    static Overlay o;
    return o;
}

GameObject* Root() {
    Overlay& o = O();
    if (o.root) return o.root.get();
    GameObject* go = Outside::Overlay::CreateCanvas(kRootName, 30000);  // above every screen of the game
    // A new canvas clears the whole record, so no reference to a part of an earlier canvas is
    // left. Callers therefore call Root() before they test or set other fields.
    o = Overlay{};
    o.root = go;
    return go;
}

// `anchor` doubles as the pivot, so {0, 1} with an offset of {24, -24} puts the badge's own top
// left corner 24 units inside the screen's.
void Badge(engine::Transform* parent, Vector2 anchor, Vector2 pos) {
    auto* badge = Rect("Badge", parent, anchor, anchor, anchor, pos, {150, 46});
    Panel(badge, kBadge);
    Label("BadgeLabel", badge, "TEST AD", 26, kInk);
}

void BuildFullscreen(bool rewarded) {
    Overlay& o = O();
    GameObject* root = Root();
    // A second show without a hide in between replaces the old screen before the new one is built.
    if (o.fullscreen) engine::Object::DestroyImmediate(o.fullscreen.get());
    auto* screen = Rect("Fullscreen", root->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Panel(screen, kBackdrop);  // catches every tap under the ad
    o.fullscreen = screen->gameObject();
    o.rewarded = rewarded;
    Badge(screen, {0, 1}, {24, -24});

    auto* creative = Rect("Creative", screen, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {760, 400});
    Panel(creative, rewarded ? kCreativeReward : kCreativeTop);
    auto* title = Rect("Title", creative, {0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Label("TitleLabel", title, rewarded ? "Rewarded test video" : "Test interstitial", 54, Color::white());
    auto* sub = Rect("Subtitle", creative, {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Label("SubtitleLabel", sub,
          rewarded ? "Watch to the end to earn the reward" : "Shown by the test-ads network", 30,
          Color(1, 1, 1, 0.9f), false);

    auto* count = Rect("Countdown", screen, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 70}, {600, 60});
    // Left empty here; ShowFullscreen fills it through UpdateFullscreen before it returns.
    o.countdown = Label("CountdownLabel", count, "", 36, Color::white());
    if (rewarded) {
        auto* track = Rect("Progress", screen, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 44}, {760, 16});
        Panel(track, Color(1, 1, 1, 0.18f));
        auto* fill = Rect("Fill", track, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        o.progress = Panel(fill, kBadge);
        o.progress->type = engine::Image::Type::Filled;
        o.progress->fillMethod = engine::Image::FillMethod::Horizontal;
        o.progress->fillOrigin = 0;
        o.progress->SetFillAmount(0);
    }
    auto* play = Rect("Play", creative, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -10}, {260, 64});
    Panel(play, kBadge);
    Label("PlayLabel", play, rewarded ? "WATCH" : "PLAY NOW", 30, kInk);

    auto* close = Rect("Close", screen, {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {rewarded ? 300.f : 88.f, 72});
    Panel(close, kButton);
    auto* button = close->gameObject()->AddComponent<engine::Button>();
    // Captures nothing, so the handler holds no pointer into a screen that may be destroyed.
    button->onClick.Add([] { TestAdsNetwork::Close(); });
    o.closeLabel = Label("CloseLabel", close, rewarded ? "Close (no reward)" : "X", rewarded ? 24 : 34, Color::white());
    o.closeButton = close->gameObject();
    // A rewarded ad may be closed early at the cost of its reward; an interstitial's button waits
    // for `canClose`.
    close->gameObject()->SetActive(rewarded);
}

}  // namespace

void TestAdsOverlay::ShowFullscreen(bool rewarded) {
    BuildFullscreen(rewarded);
    const auto& settings = TestAdsNetwork::settings();
    UpdateFullscreen(rewarded ? settings.rewardedDuration : settings.interstitialCloseAfter, TestAdsNetwork::CanClose());
}

void TestAdsOverlay::UpdateFullscreen(double secondsLeft, bool canClose) {
    Overlay& o = O();
    if (!o.fullscreen) return;
    // Rounds up, so 4.2 seconds show as 5 and 0.1 still shows as 1; the finished texts appear at
    // zero.
    const int left = static_cast<int>(std::ceil(secondsLeft));
    if (o.rewarded) {
        if (o.countdown) o.countdown->SetText(left > 0 ? "Reward in " + std::to_string(left) : "Reward earned!");
        if (o.closeLabel) o.closeLabel->SetText(left > 0 ? "Close (no reward)" : "Close");
        const double duration = TestAdsNetwork::settings().rewardedDuration;
        // With a duration of 5 and 2 seconds left the bar is at 1 - 2/5 = 0.6. The inner minimum
        // keeps the fill from going negative if the duration is lowered while an ad runs, and a
        // zero duration is not divided by.
        if (o.progress && duration > 0)
            o.progress->SetFillAmount(static_cast<float>(1.0 - std::min(1.0, secondsLeft / duration)));
    } else if (o.countdown) {
        o.countdown->SetText(canClose || left <= 0 ? "" : "Close in " + std::to_string(left));
    }
    if (o.closeButton && o.closeButton->activeSelf() != canClose) o.closeButton->SetActive(canClose);
}

void TestAdsOverlay::HideFullscreen() {
    Overlay& o = O();
    if (o.fullscreen) engine::Object::Destroy(o.fullscreen.get());
    // With the references cleared, a late UpdateFullscreen returns at its first test. The root and
    // the banner stay.
    o.fullscreen = nullptr;
    o.countdown = nullptr;
    o.progress = nullptr;
    o.closeButton = nullptr;
    o.closeLabel = nullptr;
}

void TestAdsOverlay::ShowBanner(bool visible) {
    Overlay& o = O();
    // Hiding must not create a canvas, so this comes before Root().
    if (!visible) {
        if (o.banner) o.banner->SetActive(false);
        return;
    }
    GameObject* root = Root();
    if (!o.banner) {
        auto* banner = Rect("Banner", root->transform(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {640, 100});
        Panel(banner, Color(0.98f, 0.98f, 1.f, 1.f));
        auto* strip = Rect("Strip", banner, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {12, 0});
        Panel(strip, kCreativeTop);
        auto* badge = Rect("Badge", banner, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {26, 0}, {130, 40});
        Panel(badge, kBadge);
        Label("BadgeLabel", badge, "TEST AD", 22, kInk);
        // The text is 640 - 170 = 470 wide and its centre is moved 80 to the right, so it runs
        // from 165 to 635 and clears the badge, which ends at 26 + 130 = 156.
        auto* text = Rect("Text", banner, {0, 0}, {1, 1}, {0.5f, 0.5f}, {80, 0}, {-170, 0});
        Label("BannerLabel", text, "Test banner 320x50", 30, kInk);
        auto* button = banner->gameObject()->AddComponent<engine::Button>();
        button->onClick.Add([] { TestAdsNetwork::Click(); });
        o.banner = banner->gameObject();
    }
    o.banner->SetActive(true);
}

}  // namespace Quarrow::TestAds
