// The consent status stores: the stored-settings store, the advertising-identifier store that
// follows the platform's setting, the controller's routing, and the data-service store.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Runtime.h"
#include "engine/storage/Settings.h"
#include "sdk/privacy/AdvertisingIdentifierPlatform.h"
#include "sdk/privacy/ConsentStatusController.h"
#include "sdk/privacy/DataServiceConsentStatusData.h"
#include "sdk/privacy/EngineAdvertisingIdentifierStatusData.h"
#include "sdk/privacy/StoredSettingsConsentStatusData.h"
#include "sdk/utility/Exceptions.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/logging/LogCapture.h"

using namespace Lumenor::Privacy;
using namespace Lumenor::Privacy::Data;

namespace {

// The tests seed and read this setting directly, so it has to match the key the store uses:
// "consent_status_" followed by the type's name.
const std::string kAdKey = "consent_status_AdvertisingIdentifier";

// Matches by substring, so a caller may give just the telling part of a message; an empty capture
// yields false.
bool Contains(std::vector<logtest::EngineLogCapture::Entry> lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

// Each test gets a new fixture. Members are built in the order they stand and destroyed in
// reverse, so the log capture starts once the runtime is up and ends before it goes.
class ConsentStoresTest : public ::testing::Test {
protected:
    engine::Runtime runtime;
    logtest::EngineLogCapture log;
};

TEST_F(ConsentStoresTest, StoredSettingsKeepStatusesAsIntegersUnderTheirKeys) {
    StoredSettingsConsentStatusData store;
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown) << "never written";
    store.SetConsentStatus(ConsentType::Analytics, ConsentStatus::Denied);
    // Reads the raw setting rather than going through the store, which pins the number on disk.
    // Renumbering the enum would fail here instead of silently changing the meaning of saved
    // answers.
    EXPECT_EQ(engine::Settings::GetInt("consent_status_Analytics"), 2);
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Denied);
    // A value of the wrong type or outside the enum must read as Unknown, so damaged settings lead
    // to a new question and never to a granted consent.
    engine::Settings::SetString("consent_status_Profiling", "Granted");
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Profiling), ConsentStatus::Unknown) << "not an integer";
    engine::Settings::SetInt("consent_status_Profiling", -1);
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Profiling), ConsentStatus::Unknown) << "not a status";
    // No frame runs between the call and the check: this store's save has to be complete when it
    // returns.
    auto saved = store.SaveConsentStatuses();
    ASSERT_TRUE(saved.IsCompleted());
    EXPECT_TRUE(saved.Result());
    EXPECT_TRUE(store.WaitForInitialization().IsCompleted());
}

TEST_F(ConsentStoresTest, TheAdvertisingIdentifierFollowsThePlatformSettingAtEveryStart) {
    // Stored numbers are 1 for Granted and 2 for Denied. A report is due just when the stored
    // status differs from the platform's answer: {-1, 1} turns a stored Granted into Denied and
    // reports once, while {-1, 2} already agrees and stays quiet.
    struct Case {
        int platform;  // -1: no identifier on this device; 0 tracking off; 1 on
        int stored;    // -1: nothing stored yet
        ConsentStatus after;
        int reports;
    } cases[] = {
        {-1, -1, ConsentStatus::Denied, 1}, {-1, 1, ConsentStatus::Denied, 1},
        {-1, 2, ConsentStatus::Denied, 0},  {1, -1, ConsentStatus::Granted, 1},
        {1, 1, ConsentStatus::Granted, 0},  {1, 2, ConsentStatus::Granted, 1},
        {0, -1, ConsentStatus::Denied, 1},  {0, 1, ConsentStatus::Denied, 1},
        {0, 2, ConsentStatus::Denied, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("platform " + std::to_string(c.platform) + ", stored " + std::to_string(c.stored));
        // Settings outlive a pass of the loop, so without this a row marked -1 would still see the
        // keys of the row before it.
        engine::Settings::DeleteAll();
        // For -1 the key stays absent, which is how a device without an identifier is simulated
        // here.
        if (c.platform >= 0)
            engine::Settings::SetInt(AdvertisingIdentifierPlatform::TrackingEnabledKey, c.platform);
        if (c.stored >= 0) engine::Settings::SetInt(kAdKey, c.stored);
        // Built after the settings are seeded, because the store asks the platform in its
        // constructor.
        EngineAdvertisingIdentifierStatusData store;
        std::vector<ConsentStatus> reports;
        // Subscribing after construction is early enough, since the platform's answer arrives on a
        // later frame.
        store.ConsentStatusChanged().Add([&](ConsentStatus s) { reports.push_back(s); });
        auto ready = store.WaitForInitialization();
        runtime.Frames(2);
        EXPECT_TRUE(ready.IsCompleted());
        EXPECT_EQ(store.GetConsentStatus(), c.after);
        EXPECT_EQ(engine::Settings::GetInt(kAdKey), static_cast<int>(c.after));
        // An assertion that ends the test, so that reports[0] below is never read from an empty
        // vector.
        ASSERT_EQ(static_cast<int>(reports.size()), c.reports);
        if (c.reports) {
            EXPECT_EQ(reports[0], c.after);
        }
    }
}

TEST_F(ConsentStoresTest, OneRequestAtATimeAndOnlyItsFirstAnswerCounts) {
    int requests = 0;
    AdvertisingIdentifierPlatform::Callback answer;
    // Replaces the platform's request with one that merely keeps the callback, so the test decides
    // when the answer comes and how often.
    AdvertisingIdentifierPlatform::SetRequest([&](AdvertisingIdentifierPlatform::Callback cb) {
        ++requests;
        answer = std::move(cb);
        return true;
    });
    EngineAdvertisingIdentifierStatusData store;
    EXPECT_EQ(requests, 1) << "asked at construction";
    EXPECT_EQ(store.GetConsentStatus(), ConsentStatus::Unknown);
    EXPECT_EQ(requests, 1) << "still pending: no second request";
    auto ready = store.WaitForInitialization();
    // The second argument is the tracking flag: false gives Denied. Had the late answer with true
    // counted, the status below would be Granted.
    answer("id", false, "");
    answer("id", true, "");  // a late second answer
    // The answer takes effect through a frame, so the task is checked after one has run.
    runtime.Frame();
    EXPECT_TRUE(ready.IsCompleted());
    EXPECT_EQ(store.GetConsentStatus(), ConsentStatus::Denied);
    EXPECT_EQ(requests, 1) << "a stored status answers without asking";

    // A write from the app is logged and dropped; the status keeps following the platform.
    store.SetConsentStatus(ConsentStatus::Granted);
    EXPECT_EQ(store.GetConsentStatus(), ConsentStatus::Denied);
    EXPECT_TRUE(Contains(
        log.Take(), "You can't set advertising identifier consent status. This action will have no effect!"));
}

TEST_F(ConsentStoresTest, TheControllerRoutesByTypeAndCopesWithoutAGeneralStore) {
    engine::Settings::SetInt(AdvertisingIdentifierPlatform::TrackingEnabledKey, 1);
    // The general store is picked by its full type name, given as text.
    ConsentStatusController controller("Lumenor.Privacy.Data.StoredSettingsConsentStatusData");
    std::vector<ConsentState> reports;
    controller.ConsentStatusChanged().Add([&](ConsentType t, ConsentStatus s) { reports.push_back({t, s}); });
    auto ready = controller.WaitForInitialization();
    EXPECT_FALSE(ready.IsCompleted()) << "the platform answers on a later frame";
    runtime.Frames(2);
    EXPECT_TRUE(ready.IsCompleted());
    // Comparing the whole list also catches a duplicate report or one for another type.
    EXPECT_EQ(reports,
              (std::vector<ConsentState>{{ConsentType::AdvertisingIdentifier, ConsentStatus::Granted}}));
    controller.SetConsentStatus(ConsentType::Analytics, ConsentStatus::Granted);
    controller.SetConsentStatus(ConsentType::AdvertisingIdentifier, ConsentStatus::Denied);
    EXPECT_EQ(controller.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Granted);
    EXPECT_EQ(controller.GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Granted)
        << "the app cannot set the advertising identifier";

    // A name that matches no type must leave a usable controller: the problem is logged and later
    // calls still return.
    ConsentStatusController broken("Lumenor.Privacy.Data.NoSuchStore");
    EXPECT_TRUE(Contains(log.Take(),
                         "ConsentStatusController could not create instance of "
                         "'Lumenor.Privacy.Data.NoSuchStore'. Consent statuses won't be saved. Check "
                         "'ConsentConfigNode'"));
    broken.SetConsentStatus(ConsentType::Profiling, ConsentStatus::Granted);
    EXPECT_EQ(broken.GetConsentStatus(ConsentType::Profiling), ConsentStatus::Unknown);
    // The dropped write must not slip into the engine settings by another path.
    EXPECT_FALSE(engine::Settings::HasKey("consent_status_Profiling"));
    auto saved = broken.SaveConsentStatuses();
    ASSERT_TRUE(saved.IsCompleted());
    EXPECT_FALSE(saved.Result()) << "nothing could be kept";
}

// A data service with one container that a test initializes when it wants.
class FakeDataService : public Lumenor::Data::IDataService {
public:
    // Holds a plain pointer into the service's map, so a property must not outlive the service
    // that made it.
    template <class T>
    struct Property : Lumenor::Data::IDataProperty<T> {
        std::map<std::string, int>* values;
        std::string key;
        T def;
        // A key never written gives the default the caller passed to GetProperty.
        T Value() const override {
            auto it = values->find(key);
            return it == values->end() ? def : static_cast<T>(it->second);
        }
        void SetValue(T v) override { (*values)[key] = static_cast<int>(v); }
    };
    std::string containerKey = "local";
    bool initialized = false;
    bool saveSucceeds = true;
    std::map<std::string, int> values;
    engine::Event<const std::string&> containerReady;
    // Holds one callback at a time: the test calls it to finish a save, and a second Save before
    // that replaces it.
    std::function<void(const std::string&, bool)> pendingSave;

    std::string DefaultLocalContainerKey() const override { return containerKey; }
    std::shared_ptr<Lumenor::Data::IDataProperty<ConsentStatus>> GetProperty(
        const std::string& key, ConsentStatus def, const std::string& container) override {
        // Every call makes a new property, yet they agree with each other because all read and
        // write the shared map.
        auto p = std::make_shared<Property<ConsentStatus>>();
        p->values = &values;
        // Container "local" and key "consent_status_Analytics" give
        // "local/consent_status_Analytics"; an empty container leaves a leading slash.
        p->key = container + "/" + key;
        p->def = def;
        return p;
    }
    void Save(const std::string&, std::function<void(const std::string&, bool)> callback) override {
        pendingSave = std::move(callback);
    }
    bool IsContainerInitialized(const std::string& key) const override {
        return initialized && key == containerKey;
    }
    engine::Event<const std::string&>& ContainerInitializationSucceeded() override { return containerReady; }
};

TEST_F(ConsentStoresTest, TheDataServiceStoreKeepsStatusesInTheDefaultContainer) {
    auto service = std::make_shared<FakeDataService>();
    DataServiceConsentStatusData store(service);
    auto ready = store.WaitForInitialization();
    service->containerReady.Invoke("other");
    EXPECT_FALSE(ready.IsCompleted()) << "another container's news";
    // The flag goes up before the event, so a listener that asks IsContainerInitialized from its
    // handler gets true.
    service->initialized = true;
    service->containerReady.Invoke("local");
    EXPECT_TRUE(ready.IsCompleted());

    store.SetConsentStatus(ConsentType::Analytics, ConsentStatus::Granted);
    EXPECT_EQ(service->values["local/consent_status_Analytics"], 1);
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Granted);
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Profiling), ConsentStatus::Unknown);
    auto saved = store.SaveConsentStatuses();
    EXPECT_FALSE(saved.IsCompleted());
    // Until this call the save stays open; the false passed here must come out as the task's
    // result.
    service->pendingSave("local", false);
    ASSERT_TRUE(saved.IsCompleted());
    EXPECT_FALSE(saved.Result()) << "the service's answer is the save's";

    // With no default container the store must stop reading and writing. Analytics is still in the
    // map as 1, yet reads as Unknown.
    service->containerKey = "";
    store.SetConsentStatus(ConsentType::Profiling, ConsentStatus::Granted);
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
    EXPECT_TRUE(Contains(log.Take(),
                         "DataServiceConsentStatusData requires 'DefaultLocalContainerKey' to be set. "
                         "Setting/Getting status of consents will not work."));
    // This is the key a write with an empty container name would have left behind.
    EXPECT_EQ(service->values.count("/consent_status_Profiling"), 0u);
}

TEST_F(ConsentStoresTest, TheDataServiceStoreWithoutTheDataModuleReportsAndNeverStalls) {
    int reported = 0;
    // The listener has to be in place before the store is built, since the error is reported from
    // the constructor.
    auto sub = Lumenor::Exceptions::WouldThrow().Add([&](const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("requires Data module that is not installed"),
                  std::string::npos);
        ++reported;
    });
    DataServiceConsentStatusData store(nullptr);
    // The handler refers to the local counter, while the event is reached through a static call,
    // so it is removed before the test ends.
    Lumenor::Exceptions::WouldThrow().Remove(sub);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
    EXPECT_TRUE(Contains(log.Take(),
                         "IDataService not found. Make sure Data module is installed when using "
                         "'DataServiceConsentStatusData'."));
    // With no service there is nothing to wait for: both tasks complete without a frame, and the
    // save says false.
    EXPECT_TRUE(store.WaitForInitialization().IsCompleted());
    auto saved = store.SaveConsentStatuses();
    ASSERT_TRUE(saved.IsCompleted());
    EXPECT_FALSE(saved.Result());
}

}  // namespace
