#pragma once
// The area of the main screen that starts play: a pointer going down on it (on its graphic,
// usually a transparent full-screen picture) raises `onTap` and the calls bound to it in data.
// Trace: "ui_click" {"object": name}, as buttons write.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"

class UITapToStart : public engine::Behaviour, public engine::IPointerDownHandler {
public:
    engine::Event<> onTap;
    std::vector<engine::PersistentCall> onTapCalls;  // "onTap" in data

    void OnPointerDown(engine::PointerEventData& e) override;
};
