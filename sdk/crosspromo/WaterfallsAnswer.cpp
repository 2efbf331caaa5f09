/*
 * Turns the text of a waterfall answer into ordered lists of entries for the ad units it names.
 * Parse runs the whole-answer checks from cheapest to dearest, then hands each list element to
 * ReadEntry, which copies the members and checks them through Text and Address. Faults found by
 * Parse itself end the read with an error, while a fault reported by ReadEntry costs just that
 * element and becomes a line in dropped. The helpers share no state: each returns false and leaves
 * the reason in the string it was given.
 */
#include "sdk/crosspromo/WaterfallsAnswer.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonNesting.h"

namespace Lumenor::CrossPromo {
namespace {

using nlohmann::json;

// Works on bytes, not characters: the unsigned type keeps UTF-8 bytes from 0x80 up out of the
// control range. Tab and newline are refused too, and a text of exactly 2048 bytes still passes.
bool CleanText(std::string_view text) {
    if (text.size() > WaterfallsAnswer::MaxTextLength) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

bool WebAddress(std::string_view url) {
    auto starts = [&](std::string_view p) {
        if (url.size() < p.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    const std::size_t prefix = starts("http://") ? 7 : starts("https://") ? 8 : 0;
    if (prefix == 0 || url.size() == prefix) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '\\') return false;
    return url[prefix] != '/' && url[prefix] != '?' && url[prefix] != '#';
}

// Reads one text member; false with `why` when it is not a clean text (a missing one is empty).
bool Text(const json& entry, const char* key, std::string& out, std::string& why) {
    // A missing or null member leaves out as it was, which is empty for the fresh entry Parse
    // passes in.
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return true;
    if (!it->is_string()) return why = std::string("'") + key + "' is not a text", false;
    const auto& text = it->get_ref<const std::string&>();
    if (!CleanText(text)) return why = std::string("'") + key + "' holds control characters or is too long", false;
    out = text;
    return true;
}

bool Address(const std::string& url, const char* key, std::string& why) {
    // An empty address passes because the address members are optional.
    if (url.empty() || WebAddress(url)) return true;
    return why = std::string("'") + key + "' is not an http(s) address", false;
}

bool ReadEntry(const json& j, WaterfallEntry& e, std::string& why) {
    if (!j.is_object()) return why = "not an object", false;
    if (!Text(j, "internalId", e.internalId, why) || !Text(j, "targetPlacement", e.targetPlacement, why) ||
        !Text(j, "hostAssetUrl", e.hostAssetUrl, why) || !Text(j, "impressionUrl", e.impressionUrl, why) ||
        !Text(j, "clickUrl", e.clickUrl, why) || !Text(j, "displayName", e.displayName, why) ||
        !Text(j, "creationId", e.creationId, why) || !Text(j, "mediaType", e.mediaType, why))
        return false;
    // Checked after the texts are read, so a missing, null or empty id all end here.
    if (e.internalId.empty()) return why = "no 'internalId'", false;
    if (e.targetPlacement.empty()) e.targetPlacement = "default";
    if (auto it = j.find("contentAssetsUrl"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) return why = "'contentAssetsUrl' is not an object", false;
        // Both the key and the value must be clean, since the key becomes a map key of the entry.
        for (const auto& [kind, value] : it->items()) {
            if (!value.is_string() || !CleanText(kind) || !CleanText(value.get_ref<const std::string&>()))
                return why = "'contentAssetsUrl' holds a value that is not a clean text", false;
            if (!Address(value.get<std::string>(), "contentAssetsUrl", why)) return false;
            e.contentAssetsUrl[kind] = value.get<std::string>();
        }
    }
    return Address(e.hostAssetUrl, "hostAssetUrl", why) && Address(e.impressionUrl, "impressionUrl", why) &&
           Address(e.clickUrl, "clickUrl", why);
}

bool UnitNamed(std::string_view name, AdUnit& unit) {
    for (AdUnit u : {AdUnit::EmbeddedSquare, AdUnit::Banner, AdUnit::Interstitial, AdUnit::Rewarded}) {
        if (name == ToString(u)) return unit = u, true;
    }
    return false;
}

}  // namespace

bool WaterfallsAnswer::Parse(std::string_view text, WaterfallsAnswer& answer, std::string& error) {
    answer = {};
    if (text.size() > MaxBytes) return error = "the answer is larger than " + std::to_string(MaxBytes) + " bytes", false;
    // Measured on the raw text, before the parser builds a tree from it.
    if (engine::JsonNesting(text, MaxNesting) > MaxNesting) return error = "the answer is nested too deeply", false;
    // With exceptions off, malformed text yields a discarded value instead of a throw.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) return error = "the answer is not JSON", false;
    if (!root.is_object()) return error = "the answer is not an object", false;
    auto all = root.find("waterfalls");
    if (all == root.end() || !all->is_object()) return error = "the answer has no 'waterfalls' object", false;
    for (const auto& [name, entries] : all->items()) {
        AdUnit unit;
        if (!UnitNamed(name, unit)) continue;
        if (!entries.is_array()) return error = "'waterfalls." + name + "' is not a list", false;
        if (entries.size() > MaxEntriesPerUnit)
            return error = "'waterfalls." + name + "' has more than " + std::to_string(MaxEntriesPerUnit) + " entries",
                   false;
        // Creates the unit's list even when it stays empty, so a listed unit is present in the
        // map.
        auto& list = answer.waterfalls[unit];
        for (std::size_t i = 0; i < entries.size(); ++i) {
            WaterfallEntry entry;
            std::string why;
            if (ReadEntry(entries[i], entry, why))
                list.push_back(std::move(entry));
            else
                answer.dropped.push_back("waterfalls." + name + "[" + std::to_string(i) + "]: " + why);
        }
    }
    return true;
}

}  // namespace Lumenor::CrossPromo
