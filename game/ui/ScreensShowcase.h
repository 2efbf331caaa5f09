#pragma once
// Shows the result screens one after another (`secondsPerScreen` real seconds each) so that a
// headless run can take a picture of each: the complete screen, the new-map offer, the
// new-level screen of the first level that brings cars, the rating prompt with five stars set,
// and the debug screen; then it starts over. Screens missing from the scene are skipped. The
// mini-game indicators of the scene (progress bar and stage dots) follow along: a mini-game
// "begins" with each round of screens and every screen shown is one step of progress (the dots
// mark the steps success, failure, success, ... while they last).
//
// Trace: "showcase" {"screen": name} whenever the next screen comes up.

#include <vector>

#include "engine/core/Behaviour.h"

class UIBaseScreen;

class ScreensShowcase : public engine::Behaviour {
public:
    float secondsPerScreen = 3;
    // The money of the attempt the complete screen pays out (set on the post-crash camera).
    double attemptMoney = 1840;

    void Start() override;
    void Update() override;

private:
    void ShowNext();
    std::vector<UIBaseScreen*> Screens() const;
    void SendProgress(int shown, int count);
    int index_ = -1;
    float shownAt_ = 0;
    UIBaseScreen* shown_ = nullptr;
};
