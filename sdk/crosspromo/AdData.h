#pragma once
// The value records of cross-promotion: a waterfall entry as the waterfall source delivers it,
// the queued ad made from it (with the local copies of its creatives once downloaded), the
// description of a displayed ad handed to impression and click targets, and the arguments of
// the ad filter. Local paths are written by download completions, which arrive on the main
// thread like every other use.

#include <map>
#include <string>

namespace Lumenor::CrossPromo {

struct WaterfallEntry {
    std::string internalId;  // the promoted app's package name
    std::string targetPlacement;
    std::string hostAssetUrl;
    std::map<std::string, std::string> contentAssetsUrl;  // asset kind -> address; "video" is the content
    std::string impressionUrl;
    std::string clickUrl;
    std::string displayName;
    std::string creationId;
    std::string mediaType;
};

struct AdData {
    std::string internalIdentifier;
    std::string name;
    std::string remoteHostAssetUrl;
    std::string remoteContentAssetUrl;
    std::string impressionUrl;
    std::string clickUrl;
    std::string localContentAssetUrl;
    std::string localHostAssetUrl;
    std::string creationId;
    std::string mediaType;

    bool HostAssetReady() const { return remoteHostAssetUrl.empty() || !localHostAssetUrl.empty(); }
    bool ContentAssetReady() const { return remoteContentAssetUrl.empty() || !localContentAssetUrl.empty(); }
};

struct DisplayedAdInfo {
    std::string placementIdentifier;
    std::string creationId;
    std::string promotedAppId;
    std::string promotedAppName;
    std::string clickTrackingUrl;
    std::string impressionTrackingUrl;
    std::string promotedMediaType;
};

struct AdFilterArgs {
    std::string bundleId;
    std::string numericId;
    std::string advertisingIdentifier;
    std::string idfv;
    std::string name;
};

}  // namespace Lumenor::CrossPromo
