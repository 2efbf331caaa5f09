#pragma once
// The privacy-policy popup's node of the SDK configuration (key "core.default_pp_screen"): the
// two addresses (optionally per device language), whether the game pauses while the popup is
// up, and its six texts.
//
//   "core.default_pp_screen": {
//     "termsOfServiceUrl": "https://...", "privacyPolicyUrl": "https://...",
//     "localizedUrls": [{"isoLanguageCode": "de", "privacyPolicyUrl": "...", "termsOfServiceUrl": "..."}],
//     "pauseEngineWhenDisplayingPopup": true, "popupTitle": "Important Notice", ...
//   }

#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/ConfigNode.h"

namespace Lumenor::Privacy {

struct LocalizedPrivacyPolicyUrls {
    std::string isoLanguageCode;
    std::string privacyPolicyUrl;
    std::string termsOfServiceUrl;
};

class PrivacyPolicyViewConfigNode : public Lumenor::Configuration::ConfigNode {
public:
    static constexpr std::string_view ConfigKey = "core.default_pp_screen";
    static constexpr std::string_view DefaultAssetName = "Privacy Policy View Config Node";

    PrivacyPolicyViewConfigNode() : ConfigNode(std::string(ConfigKey)) {}

    std::string termsOfServiceUrl;
    std::string privacyPolicyUrl;
    std::vector<LocalizedPrivacyPolicyUrls> localizedUrls;
    int companyIndex = 0;
    bool pauseEngineWhenDisplayingPopup = true;
    std::string popupTitle = "Important Notice";
    std::string popupContent = "I confirm I have read and accept the Privacy Policy and Terms of Service.";
    std::string privacyPolicyButtonLabel = "Privacy Policy";
    std::string termsOfServiceButtonLabel = "Terms of Service";
    std::string acknowledgeButtonLabel = "Accept & Continue";
    std::string cancelMessage = "You need to accept the privacy policy first.";

    // The (terms of service, privacy policy) addresses for a two-letter language code: the
    // first localized entry of that language, else the default pair.
    std::pair<std::string, std::string> UrlsFor(const std::string& languageCode) const;

    bool ReadFields(const nlohmann::json& data, std::string& error) override;
};

}  // namespace Lumenor::Privacy
