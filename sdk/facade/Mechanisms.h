#pragma once
// The facade's small helpers: the installed-app probe, the device region, and the conversion
// value reporter.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"

namespace Quarrow::HyperCasual {

class WhitelistMechanism : public engine::Behaviour {
public:
    static inline WhitelistMechanism* instance = nullptr;
    // Whether one of the social network's apps is installed (Outside::PackageManager).
    bool IsFbInstalled() const;
    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};

class DeviceRegionMechanism : public engine::Behaviour {
public:
    // The device's region as a two-letter country code from the locale ("LC_ALL", else "LANG":
    // "de_AT.UTF-8" gives "AT"); empty when the locale names none.
    std::string GetDeviceRegion() const;
    static std::string RegionOfLocale(const std::string& locale);
};

// Reports conversion values to the attribution SDK from the lifetime ad revenue; acts only when
// the local configuration's "HC_USE_AF_SKADNETWORK" is "TRUE". This platform has no store
// network to report to, so it keeps the first start date ("HC_FIRST_START_DATE") and records
// the revenue it is handed.
class ConversionValueReporter {
public:
    explicit ConversionValueReporter(bool midCore);
    void OnLifetimeRevenue(double revenue);
    bool midCore() const { return midCore_; }

private:
    bool midCore_;
    bool enabled_;
};

}  // namespace Quarrow::HyperCasual
