// The consent service's decision rules: which views are shown with which states, what is
// applied, reported and saved, and what each misconfiguration answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/storage/Settings.h"
#include "sdk/core/Core.h"
#include "sdk/core/SdkConfiguration.h"
#include "sdk/privacy/AdvertisingIdentifierPlatform.h"
#include "sdk/privacy/ConsentService.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/logging/LogCapture.h"
#include "tests/sdk/privacy/PrivacyTestViews.h"

using namespace privacytest;
using Lumenor::Configuration::SdkConfiguration;
using Lumenor::Privacy::AdvertisingIdentifierPlatform;
using Lumenor::Privacy::ConsentService;
using Lumenor::Utility::ClassRegistration;

static const ClassRegistration<ViewA, IConsentView> viewA{"Tests.Privacy.ViewA"};
// The second argument lists former names. Configurations naming "Tests.Privacy.OldViewB" therefore
// reach this same class, which the two-view set-up uses to check that both names end in one view.
static const ClassRegistration<ViewB, IConsentView> viewB{"Tests.Privacy.ViewB",
                                                          {{"Tests.Privacy.OldViewB"}}};
static const ClassRegistration<NarrowView, IConsentView> narrowView{"Tests.Privacy.NarrowView"};
static const ClassRegistration<CountingStore, Lumenor::Privacy::Data::IConsentStatusData> countingStore{
    "Tests.Privacy.CountingStore"};

namespace {

// A bare JSON member without braces, placed directly after the opening brace of the consent node,
// so what follows it has to begin with a comma.
constexpr const char* kStore = R"("consentStatusDataTypeName": "Tests.Privacy.CountingStore")";

// The settings key of a single type, for example "consent_status_Analytics". Tests write under it
// before the service starts to stand for answers of an earlier run: 1 is Granted, 2 is Denied.
std::string Key(ConsentType t) {
    return "consent_status_" + ToString(t);
}

class ConsentServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Shown().clear();
        CountingStore::saves = 0;
        // The view names and NarrowView's supported types are static and survive a test, so they
        // are set afresh before each one.
        ViewA::name = "ViewA";
        ViewB::name = "ViewB";
        NarrowView::name = "NarrowView";
        NarrowView::supported = ConsentType::PrivacyPolicy;
        // The platform has no advertising identifier and that is already stored: no report
        // from that side unless a test asks for one.
        AdvertisingIdentifierPlatform::SetRequest(
            [](AdvertisingIdentifierPlatform::Callback) { return false; });
        engine::Settings::SetInt(Key(ConsentType::AdvertisingIdentifier), 2);
    }
    // The list of shown views and the current configuration outlive the fixture and would
    // otherwise carry over into the next test.
    void TearDown() override {
        Shown().clear();
        SdkConfiguration::SetCurrent(nullptr);
    }

    std::shared_ptr<ConsentService> Start(const std::string& node) {
        // The configuration must be current before Initialize, which reads it. The subscription
        // comes after Initialize, so `changes` holds nothing that was reported while the service
        // was starting.
        SdkConfiguration::SetCurrent(SdkConfiguration::FromText("{\"consent\": " + node + "}", "test"));
        auto service = std::make_shared<ConsentService>();
        service->Initialize();
        service->ConsentStatusChanged().Add([this](ConsentType t, ConsentStatus s) {
            changes.push_back({t, s});
        });
        return service;
    }
    // Views A (types 1|2) and B (type 8 and 16), neither asked for automatically.
    std::shared_ptr<ConsentService> StartTwoViews(bool automatic = false) {
        // The entries stand in the order 1, 16, 2, 8, so the types of one view are not neighbours.
        // Grouping has to collect 1 and 2 for ViewA and 8 and 16 for ViewB, and ordering has to
        // come from the types, not from the entries' positions.
        std::string a = automatic ? "true" : "false";
        return Start(std::string("{") + kStore + R"(, "consentTypeViewConfigurations": [
            {"consentType": 1, "consentViewTypeName": "Tests.Privacy.ViewA", "askForConsentAutomatically": )" +
                     a + R"(},
            {"consentType": 16, "consentViewTypeName": "Tests.Privacy.OldViewB", "askForConsentAutomatically": )" +
                     a + R"(},
            {"consentType": 2, "consentViewTypeName": "Tests.Privacy.ViewA", "askForConsentAutomatically": )" +
                     a + R"(},
            {"consentType": 8, "consentViewTypeName": "Tests.Privacy.ViewB", "askForConsentAutomatically": )" +
                     a + R"(}]})");
    }
    bool Logged(const std::string& part) {
        for (const auto& l : lines)
            if (l.text.find(part) != std::string::npos) return true;
        for (const auto& l : log.Take()) {
            lines.push_back(l);
            if (l.text.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // Declared first, so the engine runtime exists before the log capture and before SetUp writes
    // settings, and is destroyed after the members below it.
    engine::Runtime runtime;
    logtest::EngineLogCapture log;
    std::vector<logtest::EngineLogCapture::Entry> lines;
    // What the service reported, in order. A changed status alone does not appear here, which lets
    // tests tell applying from reporting.
    std::vector<ConsentState> changes;
};

TEST_F(ConsentServiceTest, ConsentTypesPrintAsFlagSetsAndKeyTheStore) {
    // The value 23 is 1 + 2 + 4 + 16, so every name but AdvertisingIdentifier (8) is printed. 64
    // belongs to no type and prints as its number.
    struct Case {
        ConsentType type;
        const char* text;
    } cases[] = {{ConsentType::None, "None"},
                 {ConsentType::Analytics, "Analytics"},
                 {ConsentType::PrivacyPolicy | ConsentType::Analytics, "PrivacyPolicy, Analytics"},
                 {static_cast<ConsentType>(23), "PrivacyPolicy, Analytics, Profiling, Over16YearsOld"},
                 {ConsentType::All, "All"},
                 {static_cast<ConsentType>(64), "64"}};
    for (const auto& c : cases) EXPECT_EQ(ToString(c.type), c.text);
    EXPECT_EQ(
        Lumenor::Privacy::Data::ConsentStatusDataUtility::GetConsentStatusPrefKey(ConsentType::Analytics),
        "consent_status_Analytics");
    // A set takes the index of its foremost type: 8 is the fourth type, index 3, and 16 would come
    // after it. The empty set gets the largest int, so it sorts behind any set that holds a type.
    EXPECT_EQ(ConsentService::PriorityIndex(ConsentType::AdvertisingIdentifier | ConsentType::Over16YearsOld),
              3);
    EXPECT_EQ(ConsentService::PriorityIndex(ConsentType::None), INT_MAX);
}

TEST_F(ConsentServiceTest, StatusesComeFromTheStoresAndMasksAnswerUnknown) {
    // Stored before the service starts. The 9 is neither Granted nor Denied and must read as
    // Unknown, like a type with nothing stored; the Denied expected for AdvertisingIdentifier
    // comes from SetUp.
    engine::Settings::SetInt(Key(ConsentType::PrivacyPolicy), 1);
    engine::Settings::SetInt(Key(ConsentType::Analytics), 2);
    engine::Settings::SetInt(Key(ConsentType::Profiling), 9);  // not a status
    auto service = StartTwoViews();
    struct Case {
        ConsentType type;
        ConsentStatus expected;
    } cases[] = {{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                 {ConsentType::Analytics, ConsentStatus::Denied},
                 {ConsentType::Profiling, ConsentStatus::Unknown},
                 {ConsentType::Over16YearsOld, ConsentStatus::Unknown},
                 {ConsentType::AdvertisingIdentifier, ConsentStatus::Denied},
                 {ConsentType::PrivacyPolicy | ConsentType::Analytics, ConsentStatus::Unknown},
                 {ConsentType::None, ConsentStatus::Unknown},
                 {ConsentType::All, ConsentStatus::Unknown}};
    for (const auto& c : cases) EXPECT_EQ(service->GetConsentStatus(c.type), c.expected) << ToString(c.type);
    EXPECT_TRUE(
        Logged("ConsentService GetConsentStatus invalid 'consentType'. GetConsentStatus method does not "
               "support 'consentType' parameter in form of bitmask."));

    // Unlike reading, setting accepts a mask and applies the status to each type in it:
    // PrivacyPolicy goes from Granted to Denied, while Analytics already was Denied.
    service->SetConsentStatus(ConsentType::PrivacyPolicy | ConsentType::Analytics, ConsentStatus::Denied);
    EXPECT_EQ(service->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Denied);
    EXPECT_EQ(service->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Denied);
    EXPECT_TRUE(changes.empty()) << "setting directly reports nothing";
    EXPECT_EQ(CountingStore::saves, 0) << "and saves nothing";
}

TEST_F(ConsentServiceTest, ARequestShowsEachInvolvedViewOnceInPriorityOrder) {
    auto service = StartTwoViews();
    // The sum 1 + 2 + 8 + 16. Profiling (4) has no view in this set-up and is therefore not
    // supported.
    EXPECT_EQ(service->supportedConsentTypes(), static_cast<ConsentType>(27));
    ASSERT_EQ(service->consentViewsInfo().size(), 2u);
    EXPECT_EQ(service->consentViewsInfo()[0].consentType,
              ConsentType::PrivacyPolicy | ConsentType::Analytics);
    EXPECT_EQ(service->consentViewsInfo()[1].consentType,
              ConsentType::AdvertisingIdentifier | ConsentType::Over16YearsOld)
        << "one view for a class and its former name";

    // Both types belong to ViewA, so a single view is shown with both states.
    auto both = service->AskForConsentAsync(ConsentType::PrivacyPolicy | ConsentType::Analytics);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0]->view, "ViewA");
    EXPECT_EQ(Shown()[0]->states,
              (std::vector<ConsentState>{{ConsentType::PrivacyPolicy, ConsentStatus::Unknown},
                                         {ConsentType::Analytics, ConsentStatus::Unknown}}));
    // Completing the view's answer runs the rest of the request at once, which is why the task can
    // be checked on the next line without a frame in between.
    Shown()[0]->answer.TrySetResult(ConsentViewResult({{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                                       {ConsentType::Analytics, ConsentStatus::Denied}}));
    ASSERT_TRUE(both.IsCompleted());
    EXPECT_FALSE(both.Result().HasError());
    EXPECT_EQ(changes, (std::vector<ConsentState>{{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                                  {ConsentType::Analytics, ConsentStatus::Denied}}));
    EXPECT_EQ(engine::Settings::GetInt(Key(ConsentType::Analytics)), 2);
    // Two statuses changed but the store is saved once: saving happens per request, not per type.
    EXPECT_EQ(CountingStore::saves, 1);

    // 11 = PrivacyPolicy | Analytics | AdvertisingIdentifier: A, then B with all of B's types.
    Shown().clear();
    changes.clear();
    auto three = service->AskForConsentAsync(static_cast<ConsentType>(11));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0]->states[0], (ConsentState{ConsentType::PrivacyPolicy, ConsentStatus::Granted}))
        << "views see the current states";
    Shown()[0]->AnswerAll(ConsentStatus::Granted);
    ASSERT_EQ(Shown().size(), 2u) << "the second view comes once the first has answered";
    EXPECT_EQ(Shown()[1]->view, "ViewB");
    EXPECT_EQ(Shown()[1]->states,
              (std::vector<ConsentState>{{ConsentType::AdvertisingIdentifier, ConsentStatus::Denied},
                                         {ConsentType::Over16YearsOld, ConsentStatus::Unknown}}));
    EXPECT_TRUE(changes.empty()) << "nothing is applied before every view answered";
    // ViewB was shown two types and answers only one. The result holds just what was answered, two
    // states from ViewA and one from here, so its size is 3 and AdvertisingIdentifier keeps its
    // status.
    Shown()[1]->answer.TrySetResult(
        ConsentViewResult({{ConsentType::Over16YearsOld, ConsentStatus::Granted}}));
    ASSERT_TRUE(three.IsCompleted());
    EXPECT_EQ(three.Result().ConsentsStates()->size(), 3u);
    EXPECT_EQ(changes, (std::vector<ConsentState>{{ConsentType::Analytics, ConsentStatus::Granted},
                                                  {ConsentType::Over16YearsOld, ConsentStatus::Granted}}))
        << "PrivacyPolicy was already Granted: no report for it";
    EXPECT_EQ(CountingStore::saves, 2);
}

TEST_F(ConsentServiceTest, AnswersThatChangeNothingReportAndSaveNothing) {
    // The stored statuses equal the answers given below, so the request runs through its view and
    // still has nothing to report or save.
    engine::Settings::SetInt(Key(ConsentType::PrivacyPolicy), 1);
    engine::Settings::SetInt(Key(ConsentType::Analytics), 1);
    auto service = StartTwoViews();
    engine::Trace::StartCapture();
    auto task = service->AskForConsentAsync(ConsentType::PrivacyPolicy | ConsentType::Analytics);
    ASSERT_EQ(Shown().size(), 1u);
    Shown()[0]->AnswerAll(ConsentStatus::Granted);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(CountingStore::saves, 0);
    int consentLines = 0;
    // Read while the capture is still running. Both answers leave a line with "changed" false,
    // which keeps a repeated answer visible even though subscribers hear nothing.
    for (const auto& line : engine::Trace::captured())
        if (line["type"] == "consent") {
            ++consentLines;
            EXPECT_EQ(line["status"], "Granted");
            EXPECT_EQ(line["changed"], false);
        }
    EXPECT_EQ(consentLines, 2) << "every answer is traced, changed or not";
    engine::Trace::StopCapture();
}

TEST_F(ConsentServiceTest, AnErrorOnALaterViewLeavesEarlierAnswersUnapplied) {
    auto service = StartTwoViews();
    // Profiling is taken out because it has no view here; a request containing it would be refused
    // before any view is shown. What remains, 27, needs both views.
    auto task = service->AskForConsentAsync(ConsentType::All & ~ConsentType::Profiling);
    ASSERT_EQ(Shown().size(), 1u);
    Shown()[0]->AnswerAll(ConsentStatus::Granted);
    ASSERT_EQ(Shown().size(), 2u);
    // ViewA has already granted its types at this point. The error ends the whole request: its
    // text becomes the result's error, there are no states, and PrivacyPolicy stays Unknown.
    Shown()[1]->answer.TrySetResult(ConsentViewResult::FromError("closed by the system"));
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result().Error(), "closed by the system");
    EXPECT_FALSE(task.Result().ConsentsStates().has_value());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(service->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Unknown);
}

TEST_F(ConsentServiceTest, MisconfiguredRequestsFailWithTheirErrors) {
    // NarrowView accepts PrivacyPolicy only, while the configuration below assigns it type 6,
    // Analytics and Profiling. The other entries give a working view, an unregistered class and an
    // empty name.
    NarrowView::supported = ConsentType::PrivacyPolicy;
    auto service = Start(std::string("{") + kStore + R"(, "consentTypeViewConfigurations": [
        {"consentType": 1, "consentViewTypeName": "Tests.Privacy.ViewA"},
        {"consentType": 6, "consentViewTypeName": "Tests.Privacy.NarrowView"},
        {"consentType": 16, "consentViewTypeName": "Tests.Privacy.Missing"},
        {"consentType": 8, "consentViewTypeName": ""}]})");
    EXPECT_TRUE(Logged(
        "ConsentService consent view type 'Tests.Privacy.Missing' not found. Check 'ConsentConfigNode'."));
    // The 7 is 1 from ViewA and 6 from NarrowView. NarrowView's types count as supported although
    // the view itself refuses them; that mismatch only shows when one of them is asked for.
    EXPECT_EQ(service->supportedConsentTypes(), static_cast<ConsentType>(7))
        << "missing and empty names support nothing";

    struct Case {
        ConsentType ask;
        const char* error;
        const char* log;
    } cases[] = {
        {ConsentType::Over16YearsOld, "Unable to ask for consent. Unsupported consent type.",
         "ConsentService AskForConsentAsync unable to ask for consent of type 'Over16YearsOld'. Supported "
         "consent "
         "types are 'PrivacyPolicy, Analytics, Profiling'. Configure consent views for missing types in "
         "'ConsentConfigNode'."},
        {ConsentType::Analytics, "Configuration error. Invalid consent type for view.",
         "ConsentService AskForConsentAsync 'NarrowView' does not support consent types 'Analytics'. Asking "
         "for "
         "consent type 'Analytics' failed. Fix configuration in 'ConsentConfigNode'."},
    };
    // The first case fails because no usable view is configured for the type, the second because
    // the configured view does not take it. Both complete at once with an error and show nothing,
    // so a caller is never left waiting.
    for (const auto& c : cases) {
        Shown().clear();
        auto task = service->AskForConsentAsync(c.ask);
        ASSERT_TRUE(task.IsCompleted()) << ToString(c.ask);
        EXPECT_EQ(task.Result().Error(), c.error);
        EXPECT_TRUE(Logged(c.log)) << c.log;
        EXPECT_TRUE(Shown().empty());
    }
    auto management = service->OpenConsentManagementAsync();
    ASSERT_TRUE(management.IsCompleted());
    EXPECT_EQ(management.Result().Error(), "Configuration consent view is not configured.");
}

TEST_F(ConsentServiceTest, WithoutItsNodeTheServiceAnswersUnknownAndFailsRequests) {
    // An empty document has no consent node, whereas a null configuration would bring in the
    // shipped one. The Start helper always writes the node and so cannot be used here.
    SdkConfiguration::SetCurrent(SdkConfiguration::FromText("{}", "test"));
    auto service = std::make_shared<ConsentService>();
    service->Initialize();
    EXPECT_TRUE(Logged("'ConsentConfigNode' is not set up. This is required for ConsentService to work."));
    EXPECT_EQ(service->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
    auto task = service->AskForConsentAsync(ConsentType::Analytics);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.Result().HasError());
}

TEST_F(ConsentServiceTest, StartUpAsksForWhatIsUnknownOnceAndNotAgainNextTime) {
    // A stored answer of a type that is no longer asked for stays readable and is not asked.
    engine::Settings::SetInt(Key(ConsentType::Profiling), 1);
    auto service = StartTwoViews(true);
    ASSERT_EQ(Shown().size(), 1u) << "the stores answered at once; the first view is up";
    EXPECT_EQ(Shown()[0]->view, "ViewA");
    // AdvertisingIdentifier is stored as Denied, so of the configured types only PrivacyPolicy,
    // Analytics and Over16YearsOld are unknown. ViewA settles the first two, and ViewB is still
    // needed for the third.
    Shown()[0]->AnswerAll(ConsentStatus::Granted);
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1]->view, "ViewB");
    Shown()[1]->answer.TrySetResult(
        ConsentViewResult({{ConsentType::Over16YearsOld, ConsentStatus::Denied}}));
    EXPECT_TRUE(service->automaticRequest().IsCompleted());
    EXPECT_EQ(service->GetConsentStatus(ConsentType::Profiling), ConsentStatus::Granted);
    service->Deinitialize();

    // The next start: everything configured is answered.
    Shown().clear();
    // A second service reads the answers the first one stored. Denied counts as answered just like
    // Granted, so no type is unknown and the automatic request completes without a view.
    auto next = StartTwoViews(true);
    EXPECT_TRUE(next->automaticRequest().IsCompleted());
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(next->GetConsentStatus(ConsentType::Over16YearsOld), ConsentStatus::Denied);
}

TEST_F(ConsentServiceTest, OnlyEntriesMarkedAutomaticAreAskedAtStartUp) {
    auto service = Start(std::string("{") + kStore + R"(, "consentTypeViewConfigurations": [
        {"consentType": 1, "consentViewTypeName": "Tests.Privacy.ViewA", "askForConsentAutomatically": false},
        {"consentType": 2, "consentViewTypeName": "Tests.Privacy.ViewB", "askForConsentAutomatically": true}]})");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0]->view, "ViewB");
    // Both types are unknown, but only Analytics is marked automatic, so ViewA stays away and
    // PrivacyPolicy is not among the states.
    EXPECT_EQ(Shown()[0]->states,
              (std::vector<ConsentState>{{ConsentType::Analytics, ConsentStatus::Unknown}}));
}

TEST_F(ConsentServiceTest, ManagementShowsEveryTypeAndAppliesTheAnswer) {
    auto service =
        Start(std::string("{") + kStore + R"(, "consentManagementViewTypeName": "Tests.Privacy.ViewB",
        "consentTypeViewConfigurations": []})");
    auto task = service->OpenConsentManagementAsync();
    ASSERT_EQ(Shown().size(), 1u);
    // All five single types are passed even though no type has a view configured: the management
    // view does not depend on the type entries.
    EXPECT_EQ(Shown()[0]->states.size(), 5u);
    Shown()[0]->answer.TrySetResult(ConsentViewResult(
        {{ConsentType::Profiling, ConsentStatus::Denied}, {ConsentType::All, ConsentStatus::Granted}}));
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result().ConsentsStates()->size(), 2u) << "the view's answer comes back unchanged";
    EXPECT_EQ(changes, (std::vector<ConsentState>{{ConsentType::Profiling, ConsentStatus::Denied}}))
        << "an answer for a mask is not a status: ignored";
    EXPECT_TRUE(Logged("ignores an answer for 'All'"));
}

TEST_F(ConsentServiceTest, ARequestOutlivingTheServiceEndsQuietly) {
    auto service = StartTwoViews();
    auto task = service->AskForConsentAsync(ConsentType::PrivacyPolicy);
    ASSERT_EQ(Shown().size(), 1u);
    // The view is still open when the service is shut down and the test drops its reference. The
    // late answer must complete the caller's task without reaching into the service, and nothing
    // is reported.
    service->Deinitialize();
    service.reset();
    Shown()[0]->AnswerAll(ConsentStatus::Granted);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(changes.empty());
}

TEST_F(ConsentServiceTest, AdvertisingIdentifierChangesOfThePlatformAreReported) {
    // SetUp stored a Denied for this type. It is removed so that the platform's answer, Granted,
    // starts from an unknown status and counts as a change.
    engine::Settings::DeleteKey(Key(ConsentType::AdvertisingIdentifier));
    // Replaces the request set in SetUp and must be in place before the service starts. It calls
    // back immediately, before Start has subscribed, so an event raised there and then would be
    // missed; the report waits for the next frame.
    AdvertisingIdentifierPlatform::SetRequest([](AdvertisingIdentifierPlatform::Callback cb) {
        cb("id-1", true, "");
        return true;
    });
    auto service = StartTwoViews();
    EXPECT_TRUE(changes.empty()) << "reported on the next frame, once subscribers are there";
    runtime.Frame();
    EXPECT_EQ(changes,
              (std::vector<ConsentState>{{ConsentType::AdvertisingIdentifier, ConsentStatus::Granted}}));
    EXPECT_EQ(service->GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Granted);
}

}  // namespace

namespace {
TEST_F(ConsentServiceTest, TheRegistryCreatesTheServiceAndFindsItByItsInterface) {
    SdkConfiguration::SetCurrent(nullptr);  // the shipped configuration
    bool started = false;
    // The callback writes to a local variable and is expected to have run by the time Initialize
    // returns, since the flag is checked right after.
    Lumenor::Core::Initialize([&](bool ok) { started = ok; });
    ASSERT_TRUE(started);
    auto service = Lumenor::Core::GetService<Lumenor::Privacy::IConsentService>();
    ASSERT_TRUE(service);
    // Written after start-up and still found, so the service does not depend on a copy of this
    // status made when it was initialized.
    engine::Settings::SetInt(Key(ConsentType::Analytics), 1);
    EXPECT_EQ(service->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Granted);
    // The core is reached through static calls and is not owned by the fixture, so the test that
    // starts it also shuts it down.
    Lumenor::Core::Deinitialize();
}
}  // namespace
