#pragma once
// What the interstitial and rewarded mechanisms share about house ads: the one house ad a
// mechanism holds with its four subscriptions, and the reading of the house-ad interval
// (below 0 off, 0 only as a fallback, N > 0 every N-th show).

#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/Object.h"
#include "sdk/crosspromo/IAd.h"

namespace Quarrow::HyperCasual {

template <class Ad>
class HouseAdSlot {
public:
    struct Handlers {
        std::function<void()> clicked, shown, hidden, showFailed;
    };

    // Holds `ad` (nothing when it is null) and subscribes the handlers, skipped once `owner`
    // is destroyed.
    void Hold(std::shared_ptr<Ad> ad, const Handlers& h, const engine::Object* owner) {
        ad_ = std::move(ad);
        if (!ad_) return;
        subscriptions_[0] = ad_->Clicked.Add(h.clicked, owner);
        subscriptions_[1] = ad_->Shown.Add(h.shown, owner);
        subscriptions_[2] = ad_->Hidden.Add(h.hidden, owner);
        subscriptions_[3] = ad_->ShowFailed.Add(h.showFailed, owner);
    }
    // Unsubscribes, destroys the held ad and holds nothing.
    void Destroy() {
        if (!ad_) return;
        auto ad = std::move(ad_);
        ad_ = nullptr;
        ad->Clicked.Remove(subscriptions_[0]);
        ad->Shown.Remove(subscriptions_[1]);
        ad->Hidden.Remove(subscriptions_[2]);
        ad->ShowFailed.Remove(subscriptions_[3]);
        ad->Destroy();
    }
    const std::shared_ptr<Ad>& ad() const { return ad_; }
    explicit operator bool() const { return ad_ != nullptr; }

private:
    std::shared_ptr<Ad> ad_;
    engine::Subscription subscriptions_[4];
};

// The interval after reading the configuration value `key`: an empty value keeps `current`,
// one that is not a whole number switches house ads off (-1).
int ReadHouseAdInterval(std::string_view key, int current);

}  // namespace Quarrow::HyperCasual
