#pragma once
// A cross-promotion (house) ad as its users hold it: shown, clicked, hidden and destroyed by
// them, reporting back through its events. The cross-promotion service hands these out per ad
// unit (CrossPromoService::GetAd); it hands out none while no promoted creative is ready.

#include <cstdint>

#include "engine/core/Event.h"

namespace Lumenor::CrossPromo {

enum class AdUnit : std::int32_t { EmbeddedSquare = 0, Banner = 1, Interstitial = 2, Rewarded = 3 };

const char* ToString(AdUnit unit);

class IAd {
public:
    virtual ~IAd() = default;
    engine::Event<> Shown;
    engine::Event<> Hidden;
    engine::Event<> ShowFailed;
    engine::Event<> Clicked;
    virtual void Show() = 0;
    virtual void Click() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual void Impress() = 0;
};

}  // namespace Lumenor::CrossPromo
