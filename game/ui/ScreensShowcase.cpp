/*
 * Steps through the result screens on a timer: Start shows the first one, and Update calls
 * ShowNext once the unscaled time since shownAt_ reaches secondsPerScreen. ShowNext collects the
 * present screens afresh, hides the previous one, reports the step to the mini-game events and
 * shows the next with the preparation its type needs.
 */
#include "game/ui/ScreensShowcase.h"

#include "engine/core/FindObjects.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/data/FieldCodec.h"
#include "game/cameras/PostCrashCamera.h"
#include "game/core/LevelManager.h"
#include "game/minigames/MiniGameManager.h"
#include "game/ui/UICompleteScreen.h"
#include "game/ui/UIDebugScreen.h"
#include "game/ui/UINewLevelScreen.h"
#include "game/ui/UINewMapOffer.h"
#include "game/ui/UIRatingScreen.h"

ENGINE_COMPONENT(ScreensShowcase, engine::Behaviour) {
    ENGINE_FIELD(secondsPerScreen);
    ENGINE_FIELD(attemptMoney);
}

void ScreensShowcase::Start() {
    // Must precede ShowNext, because the complete screen heads the list and may come up within
    // this very call.
    if (PostCrashCamera::instance) PostCrashCamera::instance->damageTotalMoney = attemptMoney;
    ShowNext();
}

void ScreensShowcase::Update() {
    if (engine::Time::unscaledTime() - shownAt_ >= secondsPerScreen) ShowNext();
}

void ScreensShowcase::SendProgress(int shown, int count) {
    if (shown == 0) MiniGameManager::onGameBegin.Invoke();
    // One send per step, read by the bar as a share and by the dots as an outcome.
    MiniGameEventContext step(static_cast<float>(shown + 1) / static_cast<float>(count));
    // With five screens the share runs 0.2, 0.4, 0.6, 0.8, 1.0, while steps 0, 2 and 4 carry true.
    step.boolValue = shown % 2 == 0;
    MiniGameManager::onGameProgress.Invoke(step);
}

std::vector<UIBaseScreen*> ScreensShowcase::Screens() const {
    std::vector<UIBaseScreen*> out;
    for (UIBaseScreen* s : std::initializer_list<UIBaseScreen*>{
             UICompleteScreen::instance, UINewMapOffer::instance, UINewLevelScreen::instance,
             engine::FindObjectOfType<UIRatingScreen>(true), UIDebugScreen::instance})
        if (s) out.push_back(s);
    return out;
}

void ScreensShowcase::ShowNext() {
    // Restarted even if no screen is found, so an empty scene is searched once per interval and
    // not every frame.
    shownAt_ = engine::Time::unscaledTime();
    const std::vector<UIBaseScreen*> screens = Screens();
    if (screens.empty()) return;
    if (shown_) shown_->HideInstant();
    // Starting from -1, the first step gives 0; with five screens, 4 wraps back to 0 and a new
    // round begins.
    index_ = (index_ + 1) % static_cast<int>(screens.size());
    SendProgress(index_, static_cast<int>(screens.size()));
    shown_ = screens[static_cast<size_t>(index_)];
    engine::Trace::Write("showcase", {{"screen", shown_->gameObject()->name()}});
    if (auto* level = dynamic_cast<UINewLevelScreen*>(shown_)) {
        // Stays null without a level manager or a level that unlocks cars, and the screen is then
        // shown with null.
        Level* withCars = nullptr;
        if (LevelManager::instance)
            for (auto& l : LevelManager::instance->levels)
                if (l && !l->unlockCars.empty()) {
                    withCars = l.get();
                    break;
                }
        level->Show(withCars);
    } else if (auto* rating = dynamic_cast<UIRatingScreen*>(shown_)) {
        rating->OnClickStar(4);
        rating->EnableButtons(true);
        rating->Show();
    } else {
        shown_->Show();
    }
}
