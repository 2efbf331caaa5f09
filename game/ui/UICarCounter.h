#pragma once
// A label showing how many cars are alive (every CarData in the scenes), refreshed each frame:
// `display` with {0} replaced by the count ("{0} Cars"). The label is the Text on the same
// object unless one is set.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

class UICarCounter : public engine::Behaviour {
public:
    std::string display = "{0} Cars";
    engine::Ref<engine::Text> m_Text;

    void Awake() override;
    void Update() override;
};
