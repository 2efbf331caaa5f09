#pragma once
// Reads a waterfall server's answer: the entries of each ad unit, in waterfall order.
//
//   {"waterfalls": {"Interstitial": [{"internalId": "com.example.game", "targetPlacement": "default",
//                                     "hostAssetUrl": "http://.../host.html",
//                                     "contentAssetsUrl": {"video": "http://.../creative.png"},
//                                     "impressionUrl": "http://...", "clickUrl": "http://...",
//                                     "displayName": "Example", "creationId": "c1", "mediaType": "image"}],
//                   "Banner": [...], "Rewarded": [...], "EmbeddedSquare": [...]}}
//
// The answer comes from outside, so it is checked before anything uses it: a text that is not
// JSON, too large or nested too deeply, or not of this shape, is refused as a whole with an
// error naming the place; a single entry whose addresses are not http(s), whose texts hold
// control characters or are over-long, or that misses its package name, is dropped with a
// note (the rest of the waterfall stands). Unknown units and members are ignored.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/crosspromo/AdData.h"
#include "sdk/crosspromo/IAd.h"

namespace Lumenor::CrossPromo {

struct WaterfallsAnswer {
    static constexpr std::size_t MaxBytes = 1u << 20;
    static constexpr int MaxNesting = 8;
    static constexpr std::size_t MaxEntriesPerUnit = 256;
    static constexpr std::size_t MaxTextLength = 2048;

    std::map<AdUnit, std::vector<WaterfallEntry>> waterfalls;
    std::vector<std::string> dropped;  // why each dropped entry was dropped

    // False with `error` set when the answer is refused as a whole.
    static bool Parse(std::string_view text, WaterfallsAnswer& answer, std::string& error);
};

}  // namespace Lumenor::CrossPromo
