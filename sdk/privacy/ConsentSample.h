#pragma once
// The behaviour of the consent sample scene (scenes/consent_sample.json): it starts the SDK's
// services if nothing else has, so that the consent service asks for what is still unanswered
// over the scene behind, and writes each answer it hears of to the trace ("consent_sample").

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace Lumenor::Privacy {

class ConsentSample : public engine::Behaviour {
public:
    void Start() override;
    void OnDestroy() override;

private:
    void Subscribe();
    engine::Subscription subscription_;
};

}  // namespace Lumenor::Privacy
