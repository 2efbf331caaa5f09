#pragma once
// UI that exists only on the phone (system back buttons and the like): when started it
// deactivates its object unless the program runs on Android, which this desktop build never
// does.

#include "engine/core/Behaviour.h"

class AndroidSpecificUI : public engine::Behaviour {
public:
    static constexpr bool kRunsOnAndroid = false;
    void Start() override;
};
