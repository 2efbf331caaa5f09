// The consent overlays driven like a player would: scripted taps on the named buttons of the
// privacy popup and the consent dialog, the links they open, the locale that picks the
// addresses, and the automatic answer of headless runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/data/Content.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Screen.h"
#include "engine/platform/UrlOpener.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "sdk/core/SdkConfiguration.h"
#include "sdk/privacy/ConsentDialog.h"
#include "sdk/privacy/ConsentDialogView.h"
#include "sdk/privacy/ConsentService.h"
#include "sdk/privacy/PrivacyPolicyView.h"
#include "sdk/privacy/SystemLocaleProvider.h"
#include "tests/sdk/TestContent.h"

using namespace Lumenor::Privacy;
using Lumenor::Configuration::SdkConfiguration;

namespace {

// Sets up a whole game run without a window. What the runtime and the overlays read, such as the
// environment, content and resolution, is put in place in the constructor, then each test moves
// time forward itself.
class ConsentViewsTest : public ::testing::Test {
protected:
    ConsentViewsTest() {
        engine::Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
        ::setenv("CRASHCAR_RENDER", "none", 1);
        ::unsetenv(ConsentDialog::AnswerVariable);
        engine::Screen::SetResolution(1280, 720);
        // Created here and not as a plain member, so that the content directory, render setting
        // and resolution are set before it starts.
        runtime = std::make_unique<engine::Runtime>();
        // Taps at fractional positions are scaled by this size, so it repeats the resolution
        // above: x 0.04, y 0.5 lands near pixel 51, 360.
        engine::InputScript::SetScreenSize([] { return engine::Vector2(1280, 720); });
        // Catches links instead of starting a browser. Element 0 of the command is the program and
        // element 1 the address; at() throws if the address is missing.
        engine::UrlOpener::SetLauncher([this](const std::vector<std::string>& argv) {
            opened.push_back(argv.at(1));
            return true;
        });
        // No advertising identifier on this device, already known: the stores are ready at once.
        engine::Settings::SetInt("consent_status_AdvertisingIdentifier", 2);
        SdkConfiguration::SetCurrent(nullptr);  // the shipped configuration
        engine::Trace::StartCapture();
    }
    // Environment variables belong to the whole process, so they are cleared here or the next test
    // would inherit an answer or a locale. The runtime goes while the other members still exist,
    // as the launcher writes into one of them.
    ~ConsentViewsTest() override {
        engine::Trace::StopCapture();
        runtime.reset();
        ::unsetenv(ConsentDialog::AnswerVariable);
        ::unsetenv("LC_ALL");
        ::unsetenv("LANG");
    }
    // The "at" times are seconds, which the tests line up with their RunFor calls. A line that
    // fails to parse fails the test with the parser's message, and no script is added.
    void Script(const std::string& lines) {
        auto script = std::make_unique<engine::InputScript>();
        std::string error;
        ASSERT_TRUE(script->Parse(lines, "script", &error)) << error;
        runtime->AddSystem(std::move(script));
    }
    static std::string TextOf(const char* path) {
        engine::GameObject* go = engine::GameObject::Find(path);
        auto* text = go ? go->GetComponent<engine::Text>() : nullptr;
        return text ? text->text : "<none>";
    }
    // Reduces the captured trace to dialog events and consent changes in the order they happened,
    // such as "consentDialogShown Important Notice" or "Analytics Denied". Missing fields become
    // empty strings.
    std::vector<std::string> Story() const {
        std::vector<std::string> out;
        for (const auto& l : engine::Trace::captured()) {
            const std::string type = l.value("type", "");
            if (type == "consent_dialog") out.push_back(l.value("event", "") + " " + l.value("title", ""));
            if (type == "consent") out.push_back(l.value("consentType", "") + " " + l.value("status", ""));
        }
        return out;
    }

    std::unique_ptr<engine::Runtime> runtime;
    std::vector<std::string> opened;
};

TEST_F(ConsentViewsTest, StartUpAsksThroughThePopupThenTheDialogAndKeepsTheAnswers) {
    // Beside the popup: the cancel message. Its link, then accept. Then decline analytics.
    Script(R"({"at":0.2,"do":"tap","x":0.04,"y":0.5}
{"at":0.3,"do":"tap","target":"ConsentPrivacyButton"}
{"at":0.4,"do":"tap","target":"ConsentAcceptButton"}
{"at":0.6,"do":"tap","target":"ConsentDeclineButton"})");
    auto service = std::make_shared<ConsentService>();
    std::vector<ConsentState> changes;
    // Subscribed before Initialize, so no change made by the automatic request can be missed.
    service->ConsentStatusChanged().Add([&](ConsentType t, ConsentStatus s) { changes.push_back({t, s}); });
    service->Initialize();
    // Stops between the tap beside the popup at 0.2 and the link tap at 0.3, while the notice is
    // on screen.
    runtime->RunFor(0.25);
    EXPECT_EQ(TextOf("core_privacy_popup/ConsentDialog/Panel/Title"), "Important Notice");
    EXPECT_EQ(TextOf("core_privacy_popup/ConsentDialog/Panel/Notice"),
              "You need to accept the privacy policy first.");
    engine::GameObject* buttons = engine::GameObject::Find("core_privacy_popup/ConsentDialog/Panel/Buttons");
    ASSERT_TRUE(buttons);
    // The button is still in the hierarchy, just inactive, which is why it is looked up through
    // its parent and asked for its own active flag.
    EXPECT_FALSE(buttons->transform()->Find("ConsentDeclineButton")->gameObject()->activeSelf())
        << "the popup cannot be refused";
    EXPECT_EQ(engine::Time::timeScale(), 0.f) << "the game pauses under the popup";
    EXPECT_TRUE(engine::GameObject::Find("core_default_pp_tos_view"));

    // Now at 0.5: the link was tapped at 0.3 and the popup accepted at 0.4, so the dialog is up
    // and its decline at 0.6 is still to come.
    runtime->RunFor(0.25);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://crashcar.example/privacy"}));
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_EQ(TextOf("core_consent_dialog/ConsentDialog/Panel/Title"), "Help us make the game better")
        << "the dialog's texts come from the consent node";
    EXPECT_EQ(TextOf("core_consent_dialog/ConsentDialog/Panel/Buttons/ConsentDeclineButton/Label"),
              "No thanks");
    EXPECT_TRUE(changes.empty()) << "nothing is applied before the last answer";

    // Runs to 0.8, past the decline at 0.6. Both answers are then applied together, in the order
    // they were asked.
    runtime->RunFor(0.3);
    EXPECT_EQ(changes, (std::vector<ConsentState>{{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                                  {ConsentType::Analytics, ConsentStatus::Denied}}));
    EXPECT_EQ(engine::Settings::GetInt("consent_status_PrivacyPolicy"), 1);
    EXPECT_EQ(engine::Settings::GetInt("consent_status_Analytics"), 2);
    EXPECT_TRUE(service->automaticRequest().IsCompleted());
    EXPECT_FALSE(engine::GameObject::Find("core_consent_dialog")) << "overlays are gone";
    EXPECT_FALSE(engine::GameObject::Find("core_privacy_popup"));
    EXPECT_FALSE(engine::GameObject::Find("core_default_pp_tos_view"));
    // The order matters: both consent lines come after the last dialog event, which shows again
    // that the popup's answer was held back until the dialog closed.
    EXPECT_EQ(Story(), (std::vector<std::string>{"consentDialogShown Important Notice",
                                                 "consentDialogAccepted Important Notice",
                                                 "consentDialogShown Help us make the game better",
                                                 "consentDialogDeclined Help us make the game better",
                                                 "PrivacyPolicy Granted", "Analytics Denied"}));
}

TEST_F(ConsentViewsTest, TheDialogAsksOnePagePerTypeInOrder) {
    Script(R"({"at":0.2,"do":"tap","target":"ConsentDeclineButton"}
{"at":0.4,"do":"tap","target":"ConsentAcceptButton"})");
    auto view = std::make_shared<ConsentDialogView>();
    // The second type is already Granted and still gets its page: the dialog asks about what it is
    // given, whatever the status.
    auto task = view->Show({{ConsentType::Profiling, ConsentStatus::Unknown},
                            {ConsentType::Over16YearsOld, ConsentStatus::Granted}});
    view.reset();  // the dialog keeps what it needs
    // One frame is enough for the first page to appear, well before the tap at 0.2.
    runtime->Frame();
    EXPECT_EQ(TextOf("core_consent_dialog/ConsentDialog/Panel/Step"), "1 / 2");
    EXPECT_EQ(TextOf("core_consent_dialog/ConsentDialog/Panel/Title"), "Personalised content");
    // Lands just after 0.3, between the decline of page one at 0.2 and the accept of page two at
    // 0.4.
    runtime->RunFor(0.3);
    EXPECT_EQ(TextOf("core_consent_dialog/ConsentDialog/Panel/Title"), "Your age");
    EXPECT_EQ(TextOf("core_consent_dialog/ConsentDialog/Panel/Buttons/ConsentAcceptButton/Label"), "Yes");
    runtime->RunFor(0.2);
    ASSERT_TRUE(task.IsCompleted());
    // Each answer belongs to its own page, and the result keeps the order of the request.
    EXPECT_EQ(*task.Result().ConsentsStates(),
              (std::vector<ConsentState>{{ConsentType::Profiling, ConsentStatus::Denied},
                                         {ConsentType::Over16YearsOld, ConsentStatus::Granted}}));
}

TEST_F(ConsentViewsTest, ThePopupGrantsWhatItShowsAndShowsOneAtATime) {
    Script(R"({"at":0.3,"do":"tap","target":"ConsentAcceptButton"})");
    auto view = std::make_shared<PrivacyPolicyView>();
    // One accept covers the whole list: Analytics goes in as Denied and comes out Granted.
    auto first = view->Show({{ConsentType::PrivacyPolicy, ConsentStatus::Unknown},
                             {ConsentType::Analytics, ConsentStatus::Denied}});
    // Refused at once, with no frame needed, and carried in the result as an error. The first
    // popup is left alone and can still be answered.
    auto second = view->Show({{ConsentType::PrivacyPolicy, ConsentStatus::Unknown}});
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_EQ(second.Result().Error(), "Can't show multiple consent screens at once");
    runtime->RunFor(0.5);
    ASSERT_TRUE(first.IsCompleted());
    EXPECT_EQ(*first.Result().ConsentsStates(),
              (std::vector<ConsentState>{{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                         {ConsentType::Analytics, ConsentStatus::Granted}}));
    auto again = view->Show({{ConsentType::PrivacyPolicy, ConsentStatus::Granted}});
    EXPECT_FALSE(again.IsCompleted()) << "closed popups make room for the next";
}

TEST_F(ConsentViewsTest, TheDeviceLanguagePicksThePopupsAddresses) {
    // A null means the variable is unset, which differs from an empty one. LC_ALL wins over LANG
    // unless it is empty, as in the "fr_FR@euro" row. Encoding and modifier are cut off, an
    // unknown region is dropped ("de_XX" gives "de"), and "xx_DE" loses its language but keeps
    // region DE. "iv" and "IV" stand for the invariant culture and region. The address follows the
    // language alone, and one without its own page, such as "pl", gets the general address.
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* culture;
        const char* language;
        const char* region;
        const char* privacyUrl;
    } cases[] = {
        {nullptr, "de_DE.UTF-8", "de-DE", "de", "DE", "https://crashcar.example/de/privacy"},
        {"fr_CA.UTF-8", "de_DE.UTF-8", "fr-CA", "fr", "CA", "https://crashcar.example/fr/privacy"},
        {"", "fr_FR@euro", "fr-FR", "fr", "FR", "https://crashcar.example/fr/privacy"},
        {nullptr, "pl_PL.UTF-8", "pl-PL", "pl", "PL", "https://crashcar.example/privacy"},
        {nullptr, "de", "de", "de", "IV", "https://crashcar.example/de/privacy"},
        {nullptr, "de_XX", "de", "de", "IV", "https://crashcar.example/de/privacy"},
        {nullptr, "xx_DE", "", "iv", "DE", "https://crashcar.example/privacy"},
        {"C", "de_DE", "", "iv", "IV", "https://crashcar.example/privacy"},
        {nullptr, "POSIX", "", "iv", "IV", "https://crashcar.example/privacy"},
        {nullptr, nullptr, "", "iv", "IV", "https://crashcar.example/privacy"},
    };
    for (const auto& c : cases) {
        // Null pointers are shown as "-", since a string must not be built from one.
        SCOPED_TRACE(std::string("LC_ALL=") + (c.lcAll ? c.lcAll : "-") + " LANG=" + (c.lang ? c.lang : "-"));
        // Unsetting matters as much as setting: values from the row before would otherwise still
        // apply.
        c.lcAll ? ::setenv("LC_ALL", c.lcAll, 1) : ::unsetenv("LC_ALL");
        c.lang ? ::setenv("LANG", c.lang, 1) : ::unsetenv("LANG");
        // The provider is told to read the environment again before the popup is shown, because
        // the popup's address depends on it.
        SystemLocaleProvider::Initialize();
        EXPECT_EQ(SystemLocaleProvider::GetCultureInfo().Name, c.culture);
        EXPECT_EQ(SystemLocaleProvider::GetCultureInfo().TwoLetterISOLanguageName, c.language);
        EXPECT_EQ(SystemLocaleProvider::GetRegionInfo().TwoLetterISORegionName, c.region);

        opened.clear();
        auto view = std::make_shared<PrivacyPolicyView>();
        auto task = view->Show({{ConsentType::PrivacyPolicy, ConsentStatus::Unknown}});
        // The popup's buttons can be found once a frame has run.
        runtime->Frame();
        engine::GameObject* link = engine::GameObject::Find("ConsentPrivacyButton");
        ASSERT_TRUE(link);
        // Pressed directly, so the rows need no script and no timing. The link comes before the
        // accept, which closes the popup.
        link->GetComponent<engine::Button>()->Press();
        engine::GameObject::Find("ConsentAcceptButton")->GetComponent<engine::Button>()->Press();
        // Lets the accept take effect; the popup must be gone before the next row shows its own.
        runtime->Frame();
        EXPECT_TRUE(task.IsCompleted());
        EXPECT_EQ(opened, (std::vector<std::string>{c.privacyUrl}));
    }
}

TEST_F(ConsentViewsTest, HeadlessRunsCanAnswerFromTheEnvironment) {
    ::setenv(ConsentDialog::AnswerVariable, "denied", 1);
    auto service = std::make_shared<ConsentService>();
    service->Initialize();
    // No tap is scripted, so both overlays have to answer themselves within these frames.
    runtime->Frames(6);
    EXPECT_TRUE(service->automaticRequest().IsCompleted());
    // The variable says "denied", yet the popup has no way to refuse and so ends as Granted, while
    // the dialog for Analytics follows the variable.
    EXPECT_EQ(service->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Granted)
        << "the privacy popup can only be accepted";
    EXPECT_EQ(service->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Denied);

    ::setenv(ConsentDialog::AnswerVariable, "maybe", 1);
    auto view = std::make_shared<ConsentDialogView>();
    auto task = view->Show({{ConsentType::Profiling, ConsentStatus::Unknown}});
    // The same number of frames that was enough for both overlays above, so a task still open here
    // is really waiting for the player.
    runtime->Frames(6);
    EXPECT_FALSE(task.IsCompleted()) << "an answer that is neither waits for a tap";
}

}  // namespace
