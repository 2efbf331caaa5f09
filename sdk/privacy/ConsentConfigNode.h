#pragma once
// The consent service's node of the SDK configuration (key "consent"):
//
//   "consent": {
//     "consentTypeViewConfigurations": [
//       {"consentType": 7, "consentViewTypeName": "Lumenor.Privacy.ConsentDialogView",
//        "askForConsentAutomatically": true}],
//     "consentManagementViewTypeName": "",
//     "consentStatusDataTypeName": "Lumenor.Privacy.Data.StoredSettingsConsentStatusData",
//     "maskAdvertisingIdentifierValueWhenNotRequired": true,
//     "consentDialogTexts": [
//       {"consentType": 2, "title": "...", "text": "...", "acceptLabel": "...", "declineLabel": "..."}]
//   }
//
// consentType is the type mask as a number. The dialog texts are those of our consent dialog,
// one entry per single type; a type without an entry (or a field left out) uses the built-in
// texts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/ConfigNode.h"
#include "sdk/privacy/ConsentType.h"

namespace Lumenor::Privacy {

struct ConsentTypeViewConfiguration {
    ConsentType consentType = ConsentType::None;
    std::string consentViewTypeName;
    bool askForConsentAutomatically = false;
};

// What the consent dialog shows for one type.
struct ConsentDialogTexts {
    ConsentType consentType = ConsentType::None;
    std::string title;
    std::string text;
    std::string acceptLabel = "Accept";
    std::string declineLabel = "Decline";
};

namespace Configuration {

class ConsentConfigNode : public Lumenor::Configuration::ConfigNode {
public:
    static constexpr std::string_view ConfigKey = "consent";
    static constexpr std::string_view DefaultNodeFileName = "Consent Config Node";

    ConsentConfigNode() : ConfigNode(std::string(ConfigKey)) {}

    // Absent (not only empty) when the node does not list any.
    std::optional<std::vector<ConsentTypeViewConfiguration>> consentTypeViewConfigurations;
    std::string consentManagementViewTypeName;
    std::string consentStatusDataTypeName = "Lumenor.Privacy.Data.StoredSettingsConsentStatusData";
    bool maskAdvertisingIdentifierValueWhenNotRequired = true;
    std::vector<ConsentDialogTexts> consentDialogTexts;

    // The dialog texts of one single type: the configured ones over the built-in ones.
    ConsentDialogTexts DialogTextsFor(ConsentType consentType) const;
    static ConsentDialogTexts DefaultDialogTexts(ConsentType consentType);

    bool ReadFields(const nlohmann::json& data, std::string& error) override;
};

}  // namespace Configuration
}  // namespace Lumenor::Privacy
