// The local configuration file: what the reader makes of it, and that the SDK carries on
// without it.

#include "sdk/facade/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>

#include "tests/sdk/facade/FacadeFixture.h"

namespace facadetest {
namespace {

using Quarrow::HyperCasual::Kavlo;
using Quarrow::HyperCasual::PropertyList;

// Four scalars come back as text: the string TRUE unchanged, the boolean element as "True", so the
// two spellings show which kind was read. The array and the dict have no text form. They are left
// out of the map and named in the error, and the read still succeeds.
TEST(PropertyListReader, ValuesKeepTheirTextFormAndWhatHasNoneIsNamed) {
    // PlistHeader has to end inside an open dict, because the text added here begins with a key
    // and closes both dict and plist.
    const std::string xml = std::string(PlistHeader) +
                            "<key>s</key><string>TRUE</string>"
                            "<key>b</key><true/>"
                            "<key>i</key><integer>-12</integer>"
                            "<key>r</key><real>0.5</real>"
                            "<key>a</key><array><string>x</string></array>"
                            "<key>d</key><dict/>"
                            "</dict></plist>";
    std::string error;
    auto values = PropertyList::ReadDictionary(xml, &error);
    ASSERT_TRUE(values);
    // Comparing the whole map also proves that "a" and "d" were dropped, not stored as empty text.
    EXPECT_EQ(*values, (std::map<std::string, std::string>{{"s", "TRUE"}, {"b", "True"}, {"i", "-12"}, {"r", "0.5"}}));
    // The quotes belong to the search: a bare a or d would be found in almost any message.
    EXPECT_NE(error.find("\"a\""), std::string::npos);
    EXPECT_NE(error.find("\"d\""), std::string::npos);
}

TEST(PropertyListReader, BinaryListsReadLikeXml) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "appId", plist_new_string("bin.app"));
    char* data = nullptr;
    uint32_t length = 0;
    // plist_to_bin writes into a buffer it allocates itself, so the dict, which owns the string
    // node, can be freed straight after.
    plist_to_bin(dict, &data, &length);
    plist_free(dict);
    std::string error;
    // The length is passed because a binary list contains zero bytes, and a string built from the
    // pointer alone would end at the first one.
    auto values = PropertyList::ReadDictionary(std::string(data, length), &error);
    std::free(data);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->at("appId"), "bin.app");
    EXPECT_TRUE(error.empty());
}

// Each row pairs a text with a piece of its reason. A cut-off XML text and a binary signature
// followed by junk count as no property list, while a well-formed list with an array at its root
// gets a reason of its own.
TEST(PropertyListReader, TextThatIsNoDictionaryGivesNothingAndAReason) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "empty"},
        {"garbage that is not a property list at all", "not a property list"},
        {"<?xml version=\"1.0\"?><plist><dict><key>a</key>", "not a property list"},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>", "not a dictionary"},
        {"bplist00\xff\xff\xff\xff", "not a property list"},
    };
    for (const auto& [text, reason] : cases) {
        std::string error;
        EXPECT_FALSE(PropertyList::ReadDictionary(text, &error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << ": " << error;
    }
}

class ConfigurationFileTest : public FacadeTest {};

// In the first three rows no dictionary can be read, so configuration stays unset. The last one is
// a dictionary whose appId is an array: only that key is lost, and ads_mediation still reads "MP".
TEST_F(ConfigurationFileTest, ABadFileIsReportedOnceAndTheSdkRunsOnDefaults) {
    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no file
        const char* errorPart;
        bool present;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "is missing", false},
        {"garbage", std::string("\x01\x02 nothing to read here, not even close"), "not a property list", false},
        {"array root",
         std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>"),
         "not a dictionary", false},
        {"wrong value types",
         std::string(PlistHeader) + "<key>appId</key><array/><key>ads_mediation</key><string>MP</string></dict></plist>",
         "\"appId\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier row wrote, so the row without text really starts with no file.
        std::filesystem::remove_all(contentDir / "Android");
        if (c.text) WriteConfigurationText(*c.text);
        // Emptied for each row, so that the count of one below belongs to this start alone.
        errors.clear();
        Start();
        // Fatal, because the next lines index errors[0].
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Android/AndroidConfiguration"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.errorPart), std::string::npos) << errors[0];
        EXPECT_EQ(Kavlo::Instance()->configuration.has_value(), c.present);
        EXPECT_EQ(Kavlo::GetAppId(), "");
        EXPECT_EQ(Kavlo::GetLocalParameter("ads_mediation"), c.present ? "MP" : "");
        // The start-up went on.
        EXPECT_NE(IndexOf(Steps(), "analyticsTracker"), -1);
    }
}

TEST_F(ConfigurationFileTest, TheShippedConfigurationReads) {
    // copy_file creates no directories, so the Android directory must already be there. A file
    // already in place is replaced.
    std::filesystem::copy_file(std::filesystem::path(CRASHCAR_SOURCE_DIR) / "content/Android/AndroidConfiguration",
                               contentDir / "Android" / "AndroidConfiguration",
                               std::filesystem::copy_options::overwrite_existing);
    Start();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Kavlo::GetAppId(), "com.quarrow.crashcar");
    // Shipped runs talk to nobody: no addresses.
    EXPECT_EQ(Kavlo::GetLocalParameter("remote_config_url"), "");
    EXPECT_EQ(Kavlo::GetLocalParameter("analytics_url"), "");
}

}  // namespace
}  // namespace facadetest
