#pragma once
// A cross-promotion (house) ad as the ad mechanisms hold it: shown, hidden and destroyed by
// them, reporting back through its events. The cross-promotion service hands these out per
// ad unit; until it has promoted creatives it hands out none.

#include <memory>

#include "engine/core/Event.h"

namespace Lumenor::CrossPromo {

enum class AdUnit { Interstitial = 0, Rewarded = 1, Banner = 2 };

class IAd {
public:
    virtual ~IAd() = default;
    engine::Event<> Shown;
    engine::Event<> Hidden;
    engine::Event<> ShowFailed;
    engine::Event<> Clicked;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
};

// A rewarded house ad: `GrantReward` is set when the user earned the reward.
class Rewarded : public IAd {
public:
    bool GrantReward = false;
};

}  // namespace Lumenor::CrossPromo
