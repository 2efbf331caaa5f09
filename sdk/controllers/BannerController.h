#pragma once
// Shows the bottom banner once ads have started (a second of game time after the facade began
// its ads start-up), unless the build is under store review or the remote switch
// "BANNERS_ACTIVE" is off. `adBannerBg` (optional, set in the scene) is drawn behind the banner
// while it is active. The banner stays until HideBanner. Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace Code::KavloControllers {

class BannerController : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> adBannerBg;

    static inline BannerController* instance = nullptr;
    static inline bool banerIsActive = false;

    static void ShowBanner();
    static void HideBanner();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void StartDelayedShow();
    engine::Routine DelayedShow();
    void SetBackground(bool visible);

    static inline engine::ClassState resetStatics{[] {
        instance = nullptr;
        banerIsActive = false;
    }};
};

}  // namespace Code::KavloControllers
