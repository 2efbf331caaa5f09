#pragma once
// A house ad the game shows itself: the promoted app's video played by the engine's video
// player (on a host object the game gives) into a texture the game displays. After each video
// the next promoted creative of the same placement plays (AutoDisplayNextCreation), or, in
// manual mode, the video loops (LoopCreationInManualMode) or the square hides. Each display
// executes an impression while AutoExecuteImpression is set (Impress() does it otherwise). A
// click is reported through the service, then the configured behaviour follows (next video,
// hide, nothing). Once hidden the square is disposed. Main thread (Show moves itself there).

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "sdk/crosspromo/IAd.h"
#include "sdk/crosspromo/Interfaces.h"

namespace engine {
class GameObject;
class Texture2D;
class VideoPlayer;
}  // namespace engine

namespace Lumenor::CrossPromo {

class CrossPromoService;

class EmbeddedSquare : public IAd, public std::enable_shared_from_this<EmbeddedSquare> {
public:
    using HideHandler = std::function<void(EmbeddedSquare&)>;

    EmbeddedSquare(std::weak_ptr<CrossPromoService> service, std::string assetUrl, DisplayedAdInfo info);
    ~EmbeddedSquare() override;

    bool AutoExecuteImpression = true;
    bool AutoDisplayNextCreation = true;
    bool LoopCreationInManualMode = true;

    // Plays into `targetTexture` on `host`; `hideElementDisplayingAdHandler` is called with the
    // square when it hides. A missing argument is an argument error (Exceptions::Throw).
    void Show(std::shared_ptr<engine::Texture2D> targetTexture, engine::GameObject* host,
              HideHandler hideElementDisplayingAdHandler);
    void Next();
    // Not supported: the square needs a texture and a host (reported through Exceptions::Throw).
    void Show() override;
    void Click() override;
    void Hide() override;
    void Destroy() override { Hide(); }
    void Impress() override;

    const std::string& AssetUrl() const { return assetUrl; }
    const DisplayedAdInfo& CurrentlyDisplayedAdInfo() const { return currentlyDisplayedAdInfo; }
    bool IsDestroyed() const { return isDestroyed; }
    engine::VideoPlayer* Player() const;
    bool ClickInProgress() const { return currentClickTask.IsValid() && !currentClickTask.IsCompleted(); }

private:
    bool CanBeUsed() const;
    void ShowInternal();
    void OnVideoEnded();
    void ExecuteImpression();

    std::string assetUrl;
    bool isVideo = true;
    DisplayedAdInfo currentlyDisplayedAdInfo;
    bool isDestroyed = false;
    engine::Ref<engine::VideoPlayer> videoPlayer;
    engine::Ref<engine::GameObject> hostObject;
    std::shared_ptr<engine::Texture2D> renderTexture;
    HideHandler hideElementDisplayingAd;
    Utility::Task<void> currentClickTask;
    std::weak_ptr<CrossPromoService> service_;
    engine::Subscription endSubscription_;
    bool subscribed_ = false;
};

}  // namespace Lumenor::CrossPromo
