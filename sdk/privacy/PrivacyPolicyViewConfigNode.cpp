/*
 * Fills the popup's configuration node from JSON and picks the address pair for a language.
 * ReadFields puts the fields back to their defaults, then reads the localized list and after it
 * the single values, stopping at the first one that fails with a text in error. A static
 * registration at the end ties the node type to its configuration key.
 */
#include "sdk/privacy/PrivacyPolicyViewConfigNode.h"

#include "sdk/core/NodeFields.h"

namespace Lumenor::Privacy {
namespace {
using nlohmann::json;

// An explicit null keeps the default, as an absent field does.
bool ReadString(const json& o, const char* key, std::string& out, std::string& error, const std::string& at) {
    // Only null is handled here; an absent key or a value of another type goes on to the shared
    // reader.
    auto it = o.find(key);
    if (it != o.end() && it->is_null()) return true;
    return Lumenor::Configuration::Fields::ReadString(o, key, out, error, at);
}
}  // namespace

bool PrivacyPolicyViewConfigNode::ReadFields(const nlohmann::json& data, std::string& error) {
    // The comma expression sets the error text and then returns false.
    if (!data.is_object()) return error = "the node must be an object", false;
    // A reload reads into the same node: start from the defaults.
    PrivacyPolicyViewConfigNode defaults;
    // A field added to the node needs a line here too, or a value removed from the configuration
    // would survive a reload.
    termsOfServiceUrl = defaults.termsOfServiceUrl;
    privacyPolicyUrl = defaults.privacyPolicyUrl;
    localizedUrls.clear();
    companyIndex = defaults.companyIndex;
    pauseEngineWhenDisplayingPopup = defaults.pauseEngineWhenDisplayingPopup;
    popupTitle = defaults.popupTitle;
    popupContent = defaults.popupContent;
    privacyPolicyButtonLabel = defaults.privacyPolicyButtonLabel;
    termsOfServiceButtonLabel = defaults.termsOfServiceButtonLabel;
    acknowledgeButtonLabel = defaults.acknowledgeButtonLabel;
    cancelMessage = defaults.cancelMessage;

    // An absent or null list leaves localizedUrls empty, which makes the view use the default
    // pair.
    if (auto it = data.find("localizedUrls"); it != data.end() && !it->is_null()) {
        if (!it->is_array()) return error = "'localizedUrls' must be a list", false;
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& e = (*it)[i];
            // Prefix that places an error in the list: for the second entry, i = 1, it is
            // "localizedUrls[1].".
            std::string at = "localizedUrls[" + std::to_string(i) + "].";
            if (!e.is_object())
                return error = "'localizedUrls[" + std::to_string(i) + "]' must be an object", false;
            LocalizedPrivacyPolicyUrls urls;
            if (!ReadString(e, "isoLanguageCode", urls.isoLanguageCode, error, at) ||
                !ReadString(e, "privacyPolicyUrl", urls.privacyPolicyUrl, error, at) ||
                !ReadString(e, "termsOfServiceUrl", urls.termsOfServiceUrl, error, at))
                return false;
            // An entry that lacks some fields is still added, with those strings empty.
            localizedUrls.push_back(std::move(urls));
        }
    }
    // The chain stops at the first failure. Fields before it then hold new values and those after
    // it their defaults, so after a false result the node is a mix of both.
    return Lumenor::Configuration::Fields::ReadInt(data, "companyIndex", companyIndex, error, "") &&
           Lumenor::Configuration::Fields::ReadBool(data, "pauseEngineWhenDisplayingPopup",
                                                    pauseEngineWhenDisplayingPopup, error, "") &&
           ReadString(data, "termsOfServiceUrl", termsOfServiceUrl, error, "") &&
           ReadString(data, "privacyPolicyUrl", privacyPolicyUrl, error, "") &&
           ReadString(data, "popupTitle", popupTitle, error, "") &&
           ReadString(data, "popupContent", popupContent, error, "") &&
           ReadString(data, "privacyPolicyButtonLabel", privacyPolicyButtonLabel, error, "") &&
           ReadString(data, "termsOfServiceButtonLabel", termsOfServiceButtonLabel, error, "") &&
           ReadString(data, "acknowledgeButtonLabel", acknowledgeButtonLabel, error, "") &&
           ReadString(data, "cancelMessage", cancelMessage, error, "");
}

std::pair<std::string, std::string> PrivacyPolicyViewConfigNode::UrlsFor(
    const std::string& languageCode) const {
    // The comparison is exact, so an entry "de" matches the code "de" but an entry "DE" does not.
    // With two entries for one language the earlier one wins.
    for (const LocalizedPrivacyPolicyUrls& urls : localizedUrls)
        if (urls.isoLanguageCode == languageCode) return {urls.termsOfServiceUrl, urls.privacyPolicyUrl};
    return {termsOfServiceUrl, privacyPolicyUrl};
}

static const Lumenor::Configuration::ConfigNodeRegistration<PrivacyPolicyViewConfigNode> privacyPolicyViewNode{
    std::string(PrivacyPolicyViewConfigNode::ConfigKey)};

}  // namespace Lumenor::Privacy
