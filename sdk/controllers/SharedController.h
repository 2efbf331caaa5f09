#pragma once
// The game's side of the SDK start: placed in the game's first scene, it starts the SDK facade
// when created, counts app starts and seconds of play (stored), keeps the seconds since the last
// interstitial for the interstitial rules, and decides the store-review mode from the remote
// "REVIEW_MODE" version: this build is under review when its own version is at least that one
// (banners and interstitials are then off). It also starts the social and game-analytics SDKs.
//
// Stored settings (ints): "_game_sessionCount" (+1 at each start), "_game_timeInGame" (+1 every
// second of game time while the game timer runs). Main thread only.

#include <optional>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"

namespace Code::KavloControllers {

class SharedController : public engine::Behaviour {
public:
    static constexpr const char* SessionCountKey = "_game_sessionCount";
    static constexpr const char* TimeInGameKey = "_game_timeInGame";

    static inline SharedController* instance = nullptr;
    static inline bool reviewMode = false;
    static inline int timeFromLastInterstitial = 0;

    static int currentSession();
    static void SetCurrentSession(int value);
    static int timeInGame();
    static void SetTimeInGame(int value);

    // Runs CountGameTime every second of game time, the first time a second from now.
    void StartGameTimer();
    void CountGameTime();
    // Review mode from the remote "REVIEW_MODE" version (see above).
    void SetRemoteParameters();

    // Whether `appVersion` is at least `remoteVersion`; nothing when either is not a version
    // (two to four dot-separated decimal numbers). A part one version lacks counts as lower than
    // any the other has, so "1.4.0" is above "1.4".
    static std::optional<bool> IsVersionAtLeast(std::string_view appVersion, std::string_view remoteVersion);

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine GameTimer();
    engine::Coroutine timer_;

    static inline engine::ClassState resetStatics{[] {
        instance = nullptr;
        reviewMode = false;
        timeFromLastInterstitial = 0;
    }};
};

}  // namespace Code::KavloControllers
