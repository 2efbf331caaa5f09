#pragma once
// A steering button of the HUD: while a pointer holds it down, the player's car steers left
// (isLeft) or right. Trace: "ui_hold" {"object": name, "down": bool}.

#include "engine/core/Behaviour.h"
#include "engine/ui/EventSystem.h"

class UICarControlButton : public engine::Behaviour,
                           public engine::IPointerDownHandler,
                           public engine::IPointerUpHandler {
public:
    bool isLeft = false;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

private:
    void Set(bool down);
};
