#pragma once
// The behaviour of the cross-promotion sample scene (scenes/crosspromo_sample.json): it starts
// the SDK core when nobody has, asks for the analytics consent, has the waterfalls fetched from
// `waterfallsUrl` (the development server by default) and then plays an embedded square into
// `squareImage` (looping its video, or moving on to the next creative with `autoNext`). Its
// buttons show a house interstitial, rewarded ad or banner. Outcomes go to the trace
// ("crosspromo" lines) and to `statusLabel`.

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Image;
class Text;
class Texture2D;
}  // namespace engine

namespace Lumenor::CrossPromo {

class CrossPromoService;
class EmbeddedSquare;
class HttpWaterfallsSource;
class IAd;
enum class AdUnit : std::int32_t;

class CrossPromoSample : public engine::Behaviour {
public:
    std::string waterfallsUrl = "http://127.0.0.1:8765/crosspromo/waterfalls";
    bool autoNext = false;
    engine::Ref<engine::Image> squareImage;
    engine::Ref<engine::Text> statusLabel;

    void Start() override;
    void OnDestroy() override;

    // The buttons.
    void ShowInterstitial();
    void ShowRewarded();
    void ShowBanner();
    void ClickSquare();

    bool squareShowing() const { return squareShowing_; }
    const std::shared_ptr<engine::Texture2D>& squareTexture() const { return texture_; }

private:
    engine::Routine Run();
    void Show(AdUnit unit);
    void Status(const std::string& text);

    std::shared_ptr<CrossPromoService> service_;
    std::shared_ptr<HttpWaterfallsSource> source_;
    std::shared_ptr<EmbeddedSquare> square_;
    std::shared_ptr<IAd> shown_;
    std::shared_ptr<engine::Texture2D> texture_;
    bool squareShowing_ = false;
};

}  // namespace Lumenor::CrossPromo
