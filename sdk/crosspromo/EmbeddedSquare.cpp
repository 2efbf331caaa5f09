/*
 * Plays a promoted video into a texture the caller supplies and carries the square through
 * display, click, next creative and disposal. Show stores its arguments and leads to ShowInternal
 * on the main thread, which sets up one video player on the host and reuses it for later
 * creatives. The end of a video or a click can lead to Next, which takes over another square's
 * creative and calls ShowInternal again, or to Hide. Hide is final: it sets isDestroyed, and later
 * calls are refused. subscribed_ tracks whether the player's end event is currently attached.
 */
#include "sdk/crosspromo/EmbeddedSquare.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/video/VideoPlayer.h"
#include "sdk/crosspromo/CrossPromoService.h"
#include "sdk/crosspromo/CrossPromoTrace.h"
#include "sdk/logging/Log.h"
#include "sdk/utility/Exceptions.h"
#include "sdk/utility/ThreadUtility.h"

namespace Lumenor::CrossPromo {
namespace {

class NotSupportedException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

std::invalid_argument NullArgument(const char* name) {
    return std::invalid_argument(std::string("Value cannot be null. (Parameter '") + name + "')");
}

}  // namespace

EmbeddedSquare::EmbeddedSquare(std::weak_ptr<CrossPromoService> service, std::string url, DisplayedAdInfo info)
    : assetUrl(std::move(url)), currentlyDisplayedAdInfo(std::move(info)), service_(std::move(service)) {}

// The Ref yields null if the player has already gone with its host, so the subscription is removed
// only from a player that still exists.
EmbeddedSquare::~EmbeddedSquare() {
    if (auto* player = videoPlayer.get(); player && subscribed_) player->loopPointReached.Remove(endSubscription_);
}

engine::VideoPlayer* EmbeddedSquare::Player() const { return videoPlayer.get(); }

// Reports use after disposal and then also returns false, so callers have a path to follow if
// Exceptions::Throw comes back.
bool EmbeddedSquare::CanBeUsed() const {
    if (!isDestroyed) return true;
    Exceptions::Throw(std::logic_error("This ad is disposed and should no longer be used. Request new ad through the service."));
    return false;
}

void EmbeddedSquare::Show() {
    Exceptions::Throw(NotSupportedException(
        "IAd.Show() is not supported for EmbeddedSquare. Use EmbeddedSquare.Show(targetTexture, host, "
        "hideElementDisplayingAdHandler) instead."));
}

void EmbeddedSquare::Show(std::shared_ptr<engine::Texture2D> targetTexture, engine::GameObject* host,
                          HideHandler handler) {
    if (!CanBeUsed()) {
        ShowFailed.Invoke();
        return;
    }
    // All arguments are checked before any member is assigned, so a rejected call leaves a running
    // display as it was.
    if (!handler) return Exceptions::Throw(NullArgument("hideElementDisplayingAdHandler"));
    if (!host) return Exceptions::Throw(NullArgument("host"));
    if (!targetTexture) return Exceptions::Throw(NullArgument("targetTexture"));
    renderTexture = std::move(targetTexture);
    hostObject = host;
    hideElementDisplayingAd = std::move(handler);
    if (Utility::ThreadUtility::IsMainThread()) {
        ShowInternal();
        return;
    }
    // The square may be released before the main thread gets to this, so the queued call holds it
    // weakly and then does nothing.
    Utility::ThreadUtility::ExecuteOnMainThread([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->ShowInternal();
    });
}

void EmbeddedSquare::ShowInternal() {
    engine::GameObject* host = hostObject.get();
    // Checked again because the square can be hidden, or the host destroyed, between Show and a
    // queued ShowInternal.
    if (isDestroyed || !host) {
        ShowFailed.Invoke();
        return;
    }
    engine::VideoPlayer* player = videoPlayer.get();
    // True on the first display, or when the earlier player was destroyed. Any subscription
    // belonged to that player, so the flag is reset and the new one gets its own.
    if (!player) {
        player = host->AddComponent<engine::VideoPlayer>();
        videoPlayer = player;
        subscribed_ = false;
    }
    player->source = engine::VideoSource::Url;
    player->renderMode = engine::VideoRenderMode::Texture;
    player->audioOutputMode = engine::VideoAudioOutputMode::None;
    player->targetTexture = renderTexture;
    // After a click leads to Next the old subscription is still attached; the flag prevents a
    // second one, which would handle each video end twice.
    if (!subscribed_) {
        endSubscription_ = player->loopPointReached.Add(
            [weak = weak_from_this()](engine::VideoPlayer*) {
                if (auto self = weak.lock()) self->OnVideoEnded();
            },
            host);
        subscribed_ = true;
    }
    // Loops only in manual mode: AutoDisplayNextCreation false with LoopCreationInManualMode true.
    // The flags are read at each display, so a change made while a video plays doesn't alter this
    // setting until the next one.
    player->isLooping = !AutoDisplayNextCreation && LoopCreationInManualMode;
    player->url = assetUrl;
    player->Play();
    TraceCrossPromo("shown", {{"unit", "EmbeddedSquare"}, {"placement", currentlyDisplayedAdInfo.placementIdentifier},
                              {"app", currentlyDisplayedAdInfo.promotedAppId}});
    Shown.Invoke();
    Log::Info("[CP] Show embedded square with promoted app id " + currentlyDisplayedAdInfo.promotedAppId + ".");
    // Runs once per ShowInternal, so each creative brought by Next is counted, while repeats of a
    // looping video are not.
    if (AutoExecuteImpression) ExecuteImpression();
}

void EmbeddedSquare::ExecuteImpression() {
    if (auto service = service_.lock()) service->ExecuteImpression(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo);
}

// Unsubscribes first, so Next can attach afresh through ShowInternal. In loop mode neither branch
// runs: the player repeats by itself and later ends are no longer heard.
void EmbeddedSquare::OnVideoEnded() {
    if (auto* player = videoPlayer.get(); player && subscribed_) player->loopPointReached.Remove(endSubscription_);
    subscribed_ = false;
    if (AutoDisplayNextCreation)
        Next();
    else if (!LoopCreationInManualMode)
        Hide();
}

void EmbeddedSquare::Next() {
    if (!CanBeUsed()) {
        ShowFailed.Invoke();
        return;
    }
    auto service = service_.lock();
    // Asks for the same placement the current creative came from. If the service has gone or has
    // no ad ready, the square hides instead of repeating.
    auto next = service ? service->GetAd<EmbeddedSquare>(currentlyDisplayedAdInfo.placementIdentifier) : nullptr;
    if (!next) {
        Hide();
        return;
    }
    // Only the creative's data is taken over; player, host, texture and hide handler stay, so the
    // game sees the same square go on.
    assetUrl = next->assetUrl;
    isVideo = next->isVideo;
    currentlyDisplayedAdInfo = next->currentlyDisplayedAdInfo;
    next->isDestroyed = true;  // its creative now plays here
    ShowInternal();
}

void EmbeddedSquare::Click() {
    // A further click is ignored while the previous one is still being handled, so quick taps
    // don't report twice.
    if (!CanBeUsed() || ClickInProgress()) return;
    auto service = service_.lock();
    if (!service) return;
    try {
        TraceCrossPromo("clicked", {{"unit", "EmbeddedSquare"}, {"app", currentlyDisplayedAdInfo.promotedAppId}});
        // Must precede the behaviour below: the info is passed by value, so the click is credited
        // to the app that was clicked even when Next replaces currentlyDisplayedAdInfo.
        currentClickTask = service->ExecuteClickAsync(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo);
        currentClickTask.ContinueWith([weak = weak_from_this()](const Utility::Task<void>&) {
            if (auto self = weak.lock()) self->currentClickTask = {};
        });
        Clicked.Invoke();
        const auto* config = service->FindAdUnitConfiguration(AdUnit::EmbeddedSquare);
        const auto* square = dynamic_cast<const EmbeddedSquareAdUnitConfiguration*>(config);
        // Falls back to the next video when no configuration is loaded or it isn't of the embedded
        // square's type.
        const auto behaviour = square ? square->behaviourOnClick : EmbeddedSquareBehaviourOnClick::ShowNextVideo;
        switch (behaviour) {
            case EmbeddedSquareBehaviourOnClick::DoNothing: break;
            case EmbeddedSquareBehaviourOnClick::Hide: Hide(); break;
            case EmbeddedSquareBehaviourOnClick::ShowNextVideo: Next(); break;
            default:
                Exceptions::Throw(std::out_of_range("Specified argument was out of the range of valid values. "
                                                    "(Parameter 'behaviourOnClick')"));
        }
    } catch (const std::exception& e) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", e.what());
    }
}

void EmbeddedSquare::Hide() {
    if (!CanBeUsed()) return;
    // Set before the handler and the Hidden listeners run, so a Hide called from one of them stops
    // at CanBeUsed instead of repeating the teardown.
    isDestroyed = true;
    if (auto* player = videoPlayer.get()) {
        if (subscribed_) player->loopPointReached.Remove(endSubscription_);
        subscribed_ = false;
        player->Stop();
        engine::Object::Destroy(player);
    }
    videoPlayer = nullptr;
    TraceCrossPromo("hidden", {{"unit", "EmbeddedSquare"}, {"app", currentlyDisplayedAdInfo.promotedAppId}});
    // Called while host and texture are still held, so the game can take down its element before
    // the square lets go of them.
    if (hideElementDisplayingAd) hideElementDisplayingAd(*this);
    hostObject = nullptr;
    renderTexture.reset();
    Hidden.Invoke();
    Hidden.Clear();
    // Released only after the call has returned, since this also frees whatever the handler
    // captured.
    hideElementDisplayingAd = nullptr;
}

// Does nothing in automatic mode, where ShowInternal has already executed the impression and a
// second would count the display twice.
void EmbeddedSquare::Impress() {
    if (isDestroyed || AutoExecuteImpression) return;
    ExecuteImpression();
}

}  // namespace Lumenor::CrossPromo
