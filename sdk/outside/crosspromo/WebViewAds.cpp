/*
 * Draws cross-promotion banners and fullscreen ads as overlay objects and reports what happens to
 * them. Banners and interstitials answer by scene message, rewarded ads through the listener
 * passed in, and both kinds of answer wait for the next frame. All views share one state object,
 * which allows one fullscreen ad and one banner at a time. Buttons and the per-frame clock both
 * act through WebViewUser, so a tap and a timed click or close take the same path.
 */
#include "sdk/outside/crosspromo/WebViewAds.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "sdk/outside/OverlayWidgets.h"
#include "sdk/outside/Outside.h"

namespace Outside::CrossPromotion {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

// Drives the views' timers (countdown, the headless user's click and close).
class WebViewClock : public engine::Behaviour {
public:
    void Update() override;
};

}  // namespace Outside::CrossPromotion

ENGINE_COMPONENT_NAMED(Outside::CrossPromotion::WebViewClock, engine::Behaviour, "WebViewClock") {}

namespace Outside::CrossPromotion {
namespace {

constexpr const char* kBannerReceiver = "core_CrossPromo_banners";
constexpr const char* kInterstitialReceiver = "core_CrossPromo_Interstitials";
const Color kBackdrop{0.05f, 0.07f, 0.14f, 0.94f};
const Color kAccent{1.f, 0.78f, 0.12f, 1.f};
const Color kInstall{0.2f, 0.78f, 0.35f, 1.f};
const Color kClose{0.95f, 0.3f, 0.35f, 1.f};
const Color kInk{0.07f, 0.09f, 0.16f, 1.f};

enum class Kind { Interstitial, Rewarded };

// State of the fullscreen ad on screen. The countdown reference is filled for rewarded ads only,
// and shownAt is real time since startup, the base for the countdown, the reward and the timed
// actions.
struct Fullscreen {
    std::string id;
    Kind kind = Kind::Interstitial;
    std::shared_ptr<WebViewAdEventListner> listener;
    double shownAt = 0;
    bool clicked = false;
    engine::Ref<GameObject> object;
    engine::Ref<engine::Text> countdown;
    engine::Ref<GameObject> closeButton;
};

// The optional fullscreen doubles as the flag that an ad is up. The banner id is kept apart from
// the banner object, because hiding or replacing the object must not lose the id that later
// messages need.
struct Views {
    engine::Ref<GameObject> root;
    std::optional<Fullscreen> fullscreen;
    std::string bannerId;
    engine::Ref<GameObject> banner;
};
Views& V() {
    static Views v;
    return v;
}
engine::ClassState resetViews{[] { V() = Views{}; }};

double Now() { return engine::Time::realtimeSinceStartupAsDouble(); }
float Setting(const char* key, float def) { return engine::Settings::GetFloat(key, def); }
// A negative setting counts as 0, which earns the reward at once.
double RewardedDuration() { return std::max(0.f, Setting("outside.crosspromo.rewardedDuration", 5.f)); }

// The receiver is looked up when the message is delivered, so one created in the meantime still
// gets it, and without one the message is dropped. Receiver and method are kept as bare pointers
// and need to be literals.
void Message(const char* receiver, const char* method, std::string id) {
    NextFrame([receiver, method, id = std::move(id)] {
        if (auto* object = GameObject::Find(receiver))
            object->SendMessage(method, id, engine::SendMessageOptions::DontRequireReceiver);
    });
}
// The queued answer holds its own share of the listener, which therefore stays alive until it has
// been called. A null listener is skipped.
void Listen(const std::shared_ptr<WebViewAdEventListner>& listener, std::string id, std::string event,
            std::string data) {
    if (!listener) return;
    NextFrame([listener, id = std::move(id), event = std::move(event), data = std::move(data)] {
        listener->OnAdEventReceived(id, event, data);
    });
}

// The creative named by the display content, or null.
std::shared_ptr<engine::Texture2D> Creative(const std::string& content) {
    auto json = nlohmann::json::parse(content, nullptr, false);
    // Text that does not parse ends here too, since a discarded value is not an object.
    if (!json.is_object()) return nullptr;
    auto it = json.find("$asset_path_0$");
    if (it == json.end() || !it->is_string()) return nullptr;
    std::string error;
    return engine::Texture2D::Load(it->get<std::string>(), &error);
}

using Overlay::Panel;
using Overlay::Rect;
engine::Text* Label(engine::Transform* parent, const std::string& text, int size, Color c) {
    return Overlay::Label("Label", parent, text, size, c);
}
void Picture(RectTransform* rt, const std::shared_ptr<engine::Texture2D>& texture) {
    auto* img = Panel(rt, Color::white());
    img->sprite = engine::Sprite::Create(texture);
    img->preserveAspect = true;
}
engine::Button* Clickable(RectTransform* rt, void (*action)()) {
    auto* button = rt->gameObject()->AddComponent<engine::Button>();
    button->onClick.Add([action] { action(); });
    return button;
}

// Creates the shared canvas on first use and returns the same one afterwards. The clock sits on
// it, so the timers need a view to have been built through here.
GameObject* Root() {
    Views& v = V();
    if (v.root) return v.root.get();
    GameObject* go = Overlay::CreateCanvas("CrossPromoWebViews", 30100);  // above the test-ads overlays
    go->AddComponent<WebViewClock>();
    v.root = go;
    return go;
}

void UpdateCountdown(Fullscreen& f) {
    if (f.kind != Kind::Rewarded || !f.countdown) return;
    const double left = RewardedDuration() - (Now() - f.shownAt);
    // Rounded up so that the count never shows 0 while time is left: 1.2 s into a 5 s ad, 3.8 s
    // remain and it reads 4.
    f.countdown->SetText(left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left)))
                                  : "Reward earned!");
}

// Builds the fullscreen ad, stores its state and then reports it as shown. Kind selects the
// reporting route and whether there is a countdown.
void ShowFullscreen(Kind kind, const std::string& id, const std::string& content,
                    std::shared_ptr<WebViewAdEventListner> listener) {
    Views& v = V();
    auto texture = Creative(content);
    auto failShow = [&] {
        if (kind == Kind::Interstitial)
            Message(kInterstitialReceiver, "OnAdFailedToShow", id);
        else
            Listen(listener, id, "shown", "false");
    };
    // Checked before anything is built, so a refused ad leaves no objects behind. An ad that is
    // already up stays, and the new one is the one that fails.
    if (!texture || v.fullscreen) {
        failShow();
        return;
    }
    auto* screen = Rect("CrossPromoFullscreen", Root()->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Panel(screen, kBackdrop);  // takes every tap under the ad
    auto* creative = Rect("CrossPromoCreative", screen, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {960, 540});
    Picture(creative, texture);
    // The picture reacts like the install button, so a tap on either counts as a click.
    Clickable(creative, &WebViewUser::Click);
    auto* badge = Rect("Badge", screen, {0, 1}, {0, 1}, {0, 1}, {24, -24}, {110, 46});
    Panel(badge, kAccent);
    Label(badge, "AD", 28, kInk);
    auto* install = Rect("CrossPromoInstallButton", screen, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 36}, {360, 84});
    Panel(install, kInstall);
    Label(install, "INSTALL", 40, Color::white());
    Clickable(install, &WebViewUser::Click);
    auto* close = Rect("CrossPromoCloseButton", screen, {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {88, 72});
    Panel(close, kClose);
    Label(close, "X", 36, Color::white());
    Clickable(close, &WebViewUser::Close);

    Fullscreen f;
    f.id = id;
    f.kind = kind;
    // The parameter is empty after this move. Failures must be reported before it, and the success
    // report below reads the listener from the stored state.
    f.listener = std::move(listener);
    f.shownAt = Now();
    f.object = screen->gameObject();
    f.closeButton = close->gameObject();
    if (kind == Kind::Rewarded) {
        auto* count = Rect("Countdown", screen, {1, 1}, {1, 1}, {1, 1}, {-130, -30}, {320, 60});
        f.countdown = Label(count, "", 32, Color::white());
    }
    v.fullscreen = std::move(f);
    // Fills in the text now rather than leaving the label blank until the clock's next update.
    UpdateCountdown(*v.fullscreen);
    if (kind == Kind::Interstitial)
        Message(kInterstitialReceiver, "OnAdShown", id);
    else
        Listen(v.fullscreen->listener, id, "shown", "true");
}

void CloseBannerView() {
    Views& v = V();
    if (v.banner) engine::Object::Destroy(v.banner.get());
    v.banner = nullptr;
}

}  // namespace

void WebViewClock::Update() {
    Views& v = V();
    if (!v.fullscreen) return;
    UpdateCountdown(*v.fullscreen);
    const double elapsed = Now() - v.fullscreen->shownAt;
    const float autoClick = Setting("outside.crosspromo.autoClick", -1.f);
    // Settings are seconds after showing, and the default of -1 turns the action off. The clicked
    // flag keeps the timed click from repeating every frame, and also cancels it if a tap came
    // first.
    if (autoClick >= 0 && elapsed >= autoClick && !v.fullscreen->clicked) WebViewUser::Click();
    const float autoClose = Setting("outside.crosspromo.autoClose", -1.f);
    // Runs after the click, so with both settings at 2 the same update reports the click and then
    // the close.
    if (v.fullscreen && autoClose >= 0 && elapsed >= autoClose) WebViewUser::Close();
}

void WebViewBanner::ShowBanner(const std::string& bannerId, const std::string& hostPath, const std::string& content) {
    Record("webview", "ShowBanner", {{"hostPath", !hostPath.empty()}});
    Views& v = V();
    auto texture = Creative(content);
    // A creative that cannot be loaded fails before the current banner is touched, which therefore
    // stays up.
    if (!texture) {
        Message(kBannerReceiver, "OnBannerFailedToShow", bannerId);
        return;
    }
    // Sent only when a different banner is replaced, and queued ahead of the new one's shown
    // message. Showing the same id again rebuilds the view without it.
    if (!v.bannerId.empty() && v.bannerId != bannerId) Message(kBannerReceiver, "OnBannerOverriden", v.bannerId);
    CloseBannerView();
    auto* banner = Rect("CrossPromoBanner", Root()->transform(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {640, 100});
    Panel(banner, kBackdrop);
    auto* picture = Rect("CrossPromoBannerCreative", banner, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {8, 0}, {150, 84});
    Picture(picture, texture);
    auto* badge = Rect("Badge", banner, {0, 1}, {0, 1}, {0, 1}, {8, -8}, {46, 24});
    Panel(badge, kAccent);
    Label(badge, "AD", 16, kInk);
    auto* install = Rect("CrossPromoBannerInstall", banner, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-14, 0}, {200, 64});
    Panel(install, kInstall);
    Label(install, "INSTALL", 30, Color::white());
    // The negative size delta shrinks the stretched rectangle: 640 - 400 leaves 240 units, centred
    // 20 left of the middle. It spans 180 to 420, between the picture ending at 158 and the button
    // starting at 426.
    auto* tagline = Rect("Tagline", banner, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, 0}, {-400, 0});
    Label(tagline, "New game!", 30, Color::white());
    Clickable(banner, &WebViewUser::Click);
    v.banner = banner->gameObject();
    v.bannerId = bannerId;
    Message(kBannerReceiver, "OnBannerShown", bannerId);
}

void WebViewBanner::HideBanner() {
    Record("webview", "HideBanner");
    // Only deactivates the object. The id stays, so a later unload still reports this banner.
    if (V().banner) V().banner->SetActive(false);
}

void WebViewBanner::UnloadBanner() {
    Record("webview", "UnloadBanner");
    Views& v = V();
    CloseBannerView();
    // With no id there is nothing to report, so a second unload in a row sends no message.
    if (v.bannerId.empty()) return;
    Message(kBannerReceiver, "OnBannerUnloaded", v.bannerId);
    v.bannerId.clear();
}

void WebViewInterstitial::ShowInterstitial(const std::string& adId, const std::string& hostPath,
                                           const std::string& content) {
    Record("webview", "ShowInterstitial", {{"hostPath", !hostPath.empty()}});
    ShowFullscreen(Kind::Interstitial, adId, content, nullptr);
}

void WebViewRewarded::ShowRewarded(const std::string& adId, const std::string& hostPath, const std::string& content,
                                   std::shared_ptr<WebViewAdEventListner> listener) {
    Record("webview", "ShowRewarded", {{"hostPath", !hostPath.empty()}});
    ShowFullscreen(Kind::Rewarded, adId, content, std::move(listener));
}

void WebViewUser::Click() {
    Views& v = V();
    // A fullscreen ad takes the click before any banner does. Clicking does not close it.
    if (v.fullscreen) {
        Record("webview", "userClick", {{"view", v.fullscreen->kind == Kind::Rewarded ? "rewarded" : "interstitial"}});
        v.fullscreen->clicked = true;
        if (v.fullscreen->kind == Kind::Interstitial)
            Message(kInterstitialReceiver, "OnAdClicked", v.fullscreen->id);
        else
            Listen(v.fullscreen->listener, v.fullscreen->id, "click", "");
        return;
    }
    // A hidden banner still exists, so its active state has to be checked as well.
    if (v.banner && v.banner->activeSelf()) {
        Record("webview", "userClick", {{"view", "banner"}});
        Message(kBannerReceiver, "OnBannerClicked", v.bannerId);
    }
}

void WebViewUser::Close() {
    Views& v = V();
    if (!v.fullscreen) return;
    // The state is moved out and cleared before anything is reported, so a receiver that shows the
    // next ad in answer is not refused. The local copy keeps the id and listener for the report.
    Fullscreen f = std::move(*v.fullscreen);
    v.fullscreen.reset();
    if (f.object) engine::Object::Destroy(f.object.get());
    if (f.kind == Kind::Interstitial) {
        Record("webview", "userClose", {{"view", "interstitial"}});
        Message(kInterstitialReceiver, "OnAdHidden", f.id);
    } else {
        // Judged at the moment of closing, with the same duration the countdown uses: at 5 s,
        // closing after 4.9 s gives "false" and after 5.0 s "true".
        const bool earned = Now() - f.shownAt >= RewardedDuration();
        Record("webview", "userClose", {{"view", "rewarded"}, {"earned", earned}});
        Listen(f.listener, f.id, "hidden", earned ? "true" : "false");
    }
}

bool WebViewUser::FullscreenShowing() { return V().fullscreen.has_value(); }
bool WebViewUser::BannerShowing() { return V().banner && V().banner->activeSelf(); }

}  // namespace Outside::CrossPromotion
