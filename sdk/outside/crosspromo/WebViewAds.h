#pragma once
// Stand-ins for the maker's native cross-promotion web views (a banner, an interstitial and a
// rewarded view). They are overlays of our UI above the game that show the ad's content
// creative (the image named by "$asset_path_0$" in the display content) with a click area
// ("CrossPromoInstallButton", the creative itself) and a close button ("CrossPromoCloseButton";
// the rewarded view counts down first, and an early close forfeits the reward). The host page
// is not rendered. Every call is an "outside" trace line (sdk "webview").
//
// Reports come back as the native side's do, on the next frame: banner reports as messages to
// the scene object "core_CrossPromo_banners" (OnBannerShown, OnBannerFailedToShow,
// OnBannerClicked, OnBannerOverriden, OnBannerUnloaded with the banner id), interstitial
// reports as messages to "core_CrossPromo_Interstitials" (OnAdShown, OnAdFailedToShow,
// OnAdClicked, OnAdHidden with the ad id), rewarded reports through the listener
// (OnAdEventReceived(id, "shown" | "click" | "hidden", data)). A creative that cannot be read
// fails the show.
//
// Stored settings for headless runs: "outside.crosspromo.autoClose" (seconds after the show
// at which the user closes the full-screen view; negative: never, the default),
// "outside.crosspromo.autoClick" (seconds after the show at which the user clicks; negative:
// never), "outside.crosspromo.rewardedDuration" (the countdown, default 5 s).

#include <memory>
#include <string>

namespace Outside::CrossPromotion {

class WebViewAdEventListner {
public:
    virtual ~WebViewAdEventListner() = default;
    virtual void OnAdEventReceived(std::string adId, std::string eventId, std::string data) = 0;
};

class WebViewBanner {
public:
    static void ShowBanner(const std::string& bannerId, const std::string& hostPath, const std::string& content);
    static void HideBanner();
    static void UnloadBanner();
};

class WebViewInterstitial {
public:
    static void ShowInterstitial(const std::string& adId, const std::string& hostPath, const std::string& content);
};

class WebViewRewarded {
public:
    static void ShowRewarded(const std::string& adId, const std::string& hostPath, const std::string& content,
                             std::shared_ptr<WebViewAdEventListner> listener);
};

// What a user does to the views (tests and the input script's taps).
class WebViewUser {
public:
    // Clicks the full-screen view, or the banner when none shows.
    static void Click();
    // Closes the full-screen view (the rewarded view grants the reward once counted down).
    static void Close();
    static bool FullscreenShowing();
    static bool BannerShowing();
};

}  // namespace Outside::CrossPromotion
