#pragma once
// Whether an app may be promoted on this device. LocalAdFilter rejects apps that are already
// installed (the device's package manager knows them); a failing query allows the ad.
// EditorAdFilter allows everything.

#include "sdk/crosspromo/Interfaces.h"

namespace Lumenor::CrossPromo {

class LocalAdFilter : public IAdFilter {
public:
    void Initialize() override {}
    void Deinitialize() override {}
    bool CanShowAd(const AdFilterArgs& args) override;
};

class EditorAdFilter : public IAdFilter {
public:
    void Initialize() override {}
    void Deinitialize() override {}
    bool CanShowAd(const AdFilterArgs&) override { return true; }
};

}  // namespace Lumenor::CrossPromo
