/*
 * Fills the consent node from JSON and supplies the texts of the consent dialogs. ReadFields first
 * puts its fields back to their defaults, then reads the two lists through ReadList and the single
 * values through the shared field readers, stopping at the first error. DialogTextsFor later lays
 * the configured texts over the built-in ones.
 */
#include "sdk/privacy/ConsentConfigNode.h"

#include "sdk/core/NodeFields.h"

namespace Lumenor::Privacy::Configuration {
namespace {

using nlohmann::json;

using Lumenor::Configuration::Fields::ReadBool;
using Lumenor::Configuration::Fields::ReadString;

// A missing key is no error and leaves `out` as it was. Combined bits are allowed, so 5 passes and
// 32 does not. The check follows ConsentType::All but the message spells out 31, so the two have
// to change together.
bool ReadType(const json& o, const char* key, ConsentType& out, std::string& error, const std::string& at) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    // Compared at 64 bits before the cast; otherwise 4294967297 would narrow to 1 and pass.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
        it->get<std::int64_t>() > static_cast<std::int64_t>(ConsentType::All))
        return error = "'" + at + key + "' must be a consent type mask from 0 to 31", false;
    out = static_cast<ConsentType>(it->get<std::int32_t>());
    return true;
}
// The key must exist, because `at` throws on a missing one; callers test for it first. Entries are
// appended, so `out` should come in empty, and those read before a bad entry stay in it.
template <class T, class ReadOne>
bool ReadList(const json& o, const char* key, std::vector<T>& out, std::string& error, ReadOne readOne) {
    const json& list = o.at(key);
    // The comma expression stores the message and returns false in one statement.
    if (!list.is_array()) return error = std::string("'") + key + "' must be a list", false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A path prefix for messages: a bad type in the second dialog entry is reported as
        // 'consentDialogTexts[1].consentType'.
        std::string at = std::string(key) + "[" + std::to_string(i) + "].";
        if (!list[i].is_object())
            return error = std::string("'") + key + "[" + std::to_string(i) + "]' must be an object", false;
        // A new entry for each element, so a key missing from one cannot take its value from the
        // element before.
        T entry;
        if (!readOne(list[i], entry, at)) return false;
        out.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

bool ConsentConfigNode::ReadFields(const nlohmann::json& data, std::string& error) {
    if (!data.is_object()) return error = "the node must be an object", false;
    // A reload reads into the same node: start from the defaults.
    consentTypeViewConfigurations.reset();
    consentManagementViewTypeName.clear();
    // Takes the default from a fresh node, so its text is not repeated here.
    consentStatusDataTypeName = ConsentConfigNode().consentStatusDataTypeName;
    maskAdvertisingIdentifierValueWhenNotRequired = true;
    consentDialogTexts.clear();
    // Null counts as absent and leaves the optional unset, whereas an empty list sets it to an
    // empty vector. Reading into a local list keeps it unset on an error too.
    if (data.contains("consentTypeViewConfigurations") && !data["consentTypeViewConfigurations"].is_null()) {
        std::vector<ConsentTypeViewConfiguration> list;
        if (!ReadList(data, "consentTypeViewConfigurations", list, error,
                      [&](const json& e, ConsentTypeViewConfiguration& c, const std::string& at) {
                          return ReadType(e, "consentType", c.consentType, error, at) &&
                                 ReadString(e, "consentViewTypeName", c.consentViewTypeName, error, at) &&
                                 ReadBool(e, "askForConsentAutomatically", c.askForConsentAutomatically,
                                          error, at);
                      }))
            return false;
        consentTypeViewConfigurations = std::move(list);
    }
    if (data.contains("consentDialogTexts")) {
        if (!ReadList(data, "consentDialogTexts", consentDialogTexts, error,
                      [&](const json& e, ConsentDialogTexts& t, const std::string& at) {
                          return ReadType(e, "consentType", t.consentType, error, at) &&
                                 ReadString(e, "title", t.title, error, at) &&
                                 ReadString(e, "text", t.text, error, at) &&
                                 ReadString(e, "acceptLabel", t.acceptLabel, error, at) &&
                                 ReadString(e, "declineLabel", t.declineLabel, error, at);
                      }))
            return false;
    }
    return ReadString(data, "consentManagementViewTypeName", consentManagementViewTypeName, error, "") &&
           ReadString(data, "consentStatusDataTypeName", consentStatusDataTypeName, error, "") &&
           ReadBool(data, "maskAdvertisingIdentifierValueWhenNotRequired",
                    maskAdvertisingIdentifierValueWhenNotRequired, error, "");
}

ConsentDialogTexts ConsentConfigNode::DefaultDialogTexts(ConsentType consentType) {
    ConsentDialogTexts t;
    t.consentType = consentType;
    // Matches single types. A combined mask falls through to `default` and gets its type with the
    // struct's own initial texts.
    switch (consentType) {
        case ConsentType::PrivacyPolicy:
            t.title = "Privacy Policy";
            t.text = "Please read and accept our Privacy Policy and Terms of Service to play.";
            break;
        case ConsentType::Analytics:
            t.title = "Help us improve";
            t.text = "May we collect anonymous usage statistics to find bugs and make the game better?";
            break;
        case ConsentType::Profiling:
            t.title = "Personalised content";
            t.text = "May we use how you play to tailor offers and content to you?";
            break;
        case ConsentType::AdvertisingIdentifier:
            t.title = "Relevant ads";
            t.text = "May we use your device's advertising identifier to show ads that suit you?";
            break;
        // This asks for a fact rather than a permission, so it replaces the labels that the other
        // types leave at their initial values.
        case ConsentType::Over16YearsOld:
            t.title = "Your age";
            t.text = "Are you 16 years old or older?";
            t.acceptLabel = "Yes";
            t.declineLabel = "No";
            break;
        default:
            break;
    }
    return t;
}

// Overrides field by field: an entry that sets just a title keeps the built-in text and labels. An
// empty string therefore cannot blank out a default.
ConsentDialogTexts ConsentConfigNode::DialogTextsFor(ConsentType consentType) const {
    ConsentDialogTexts texts = DefaultDialogTexts(consentType);
    for (const ConsentDialogTexts& configured : consentDialogTexts) {
        // Compares the whole mask, not shared bits, so an entry for 5 does not serve type 1.
        if (configured.consentType != consentType) continue;
        if (!configured.title.empty()) texts.title = configured.title;
        if (!configured.text.empty()) texts.text = configured.text;
        if (!configured.acceptLabel.empty()) texts.acceptLabel = configured.acceptLabel;
        if (!configured.declineLabel.empty()) texts.declineLabel = configured.declineLabel;
        // The first matching entry wins, and a later duplicate is ignored even for fields the
        // first left empty.
        break;
    }
    return texts;
}

// Registers the node type under its key while static objects are initialized; nothing else needs
// to use the variable.
static const Lumenor::Configuration::ConfigNodeRegistration<ConsentConfigNode> consentNode{
    std::string(ConsentConfigNode::ConfigKey)};

}  // namespace Lumenor::Privacy::Configuration
