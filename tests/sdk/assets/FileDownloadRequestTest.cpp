/*
 * Runs the downloader against the fixture's local HTTP server, whose query parameters make it
 * redirect, fail, drop, stall or slow down. Make builds a request that records its events, and Run
 * starts it and pumps the main-thread queue until "executed" arrives, so that event has to come
 * last. The tests then compare the status, the error text and the destination folder, where a
 * failed transfer must leave no new file and must not damage an old one.
 */
#include "sdk/assets/FileDownloadRequest.h"

#include "tests/sdk/assets/AssetsFixture.h"

namespace assetstest {
namespace {

using Lumenor::Utility::TargetDirectory;
using Lumenor::Utility::ThreadUtility;
using Lumenor::Web::FileDownloaderStatusCode;
using Lumenor::Web::FileDownloadRequest;

class FileDownloadRequestTest : public AssetsFixture {
protected:
    void SetUp() override {
        AssetsFixture::SetUp();
        // Make asks for events on the main thread, so the test's own thread must be registered as
        // that thread before a request starts.
        ThreadUtility::SetMainThreadId();
        // 300 * 1024 is 307200 bytes, well above the 100000 at which the drop and stall cases cut
        // in, so those end in the middle of the body.
        body = Pattern(300 * 1024);
        WriteFile(serverRoot / "v1" / "blob.bin", body);
    }

    std::shared_ptr<FileDownloadRequest> Make(const std::string& query, std::int32_t timeout = 5000) {
        auto r = std::make_shared<FileDownloadRequest>(ServerUrl() + "/v1/blob.bin" + query, "out/blob.bin",
                                                       TargetDirectory::PersistentDataPath, timeout);
        // The callbacks then run from InvokeAwaitingCallbacks inside Run, on the thread that also
        // reads the vectors.
        r->DispatchEventsInMainThread = true;
        r->OverwriteIfExists = true;
        r->DownloadProgressChangedTo.Add([this](float p) { progress.push_back(p); });
        r->Succeded.Add([this] { events.push_back("succeeded"); });
        r->Failed.Add([this] { events.push_back("failed"); });
        r->Executed.Add([this] { events.push_back("executed"); });
        return r;
    }

    // Starts the request and runs the main-thread queue until it has ended.
    void Run(const std::shared_ptr<FileDownloadRequest>& r) {
        r->StartDownload();
        // The condition looks only at the last event, so a test that calls Run twice must clear
        // events in between or the second wait ends at once. A failed ASSERT leaves only this
        // helper; the test body goes on.
        ASSERT_TRUE(PumpUntil([&] {
            ThreadUtility::InvokeAwaitingCallbacks();
            return !events.empty() && events.back() == "executed";
        }));
    }

    // Nothing of a failed transfer is left in the destination folder.
    void ExpectNothingLeft() {
        fs::path dir = dataDir / "out";
        if (!fs::exists(dir)) return;
        // Meant for the partial file as much as for the destination itself: any entry in the
        // folder is a failure.
        for (const auto& e : fs::directory_iterator(dir)) ADD_FAILURE() << "left behind: " << e.path();
    }

    std::string body;
    std::vector<float> progress;
    std::vector<std::string> events;
};

TEST_F(FileDownloadRequestTest, DownloadsThroughBoundedRedirectsIntoTheDestination) {
    auto r = Make("?redirect=3");
    Run(r);
    EXPECT_EQ(events, (std::vector<std::string>{"succeeded", "executed"}));
    EXPECT_EQ(r->StatusCode(), FileDownloaderStatusCode::Success);
    EXPECT_TRUE(r->Completed());
    EXPECT_EQ(ReadFile(dataDir / "out" / "blob.bin"), body);
    EXPECT_EQ(r->ResponseContentType(), "application/octet-stream");
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    // Progress may repeat a value but never go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(r->DownloadProgress(), 1.0f);
    // Three redirects and the final answer all hit the same path: 3 + 1 = 4.
    EXPECT_EQ(handlers->Requests("/assets/v1/blob.bin"), 4);
}

TEST_F(FileDownloadRequestTest, FailuresCarryTheirStatusAndLeaveNoFile) {
    struct Case {
        const char* query;
        FileDownloaderStatusCode status;
        // A fragment looked for in the error. The empty one is found at position 0 of any string,
        // so those rows leave the text unchecked.
        const char* text;
    };
    const Case cases[] = {
        {"?status=404", FileDownloaderStatusCode::BadWebRequest, "404"},
        {"?status=500", FileDownloaderStatusCode::ServerError, "500"},
        {"?status=503", FileDownloaderStatusCode::ServerError, "503"},
        // Answers that began with 200: the HTTP status says nothing, so the failure is unknown.
        {"?dropAfter=100000", FileDownloaderStatusCode::UnknownError, ""},
        {"?extraLength=5000", FileDownloaderStatusCode::UnknownError, ""},
        // More redirects than the client follows.
        {"?redirect=12", FileDownloaderStatusCode::BadWebRequest, "redirect"},
        // The body stops coming: the stall time-out (1 s here) ends it.
        {"?stallAfter=100000", FileDownloaderStatusCode::Timeout, "Request timed out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Without this the "executed" of the row before would end Run before the new request has
        // done anything.
        events.clear();
        auto r = Make(c.query, 1000);
        Run(r);
        EXPECT_EQ(events, (std::vector<std::string>{"failed", "executed"}));
        EXPECT_EQ(r->StatusCode(), c.status);
        EXPECT_NE(r->Error().find(c.text), std::string::npos) << r->Error();
        EXPECT_TRUE(r->Completed());
        ExpectNothingLeft();
    }
}

TEST_F(FileDownloadRequestTest, AFailedTransferKeepsTheFileThatWasThere) {
    WriteFile(dataDir / "out" / "blob.bin", "the old copy");
    // Breaks off after 1000 of 307200 bytes. The old copy survives only if the new bytes are kept
    // apart from it until the transfer is complete.
    auto r = Make("?dropAfter=1000");
    Run(r);
    EXPECT_EQ(r->StatusCode(), FileDownloaderStatusCode::UnknownError);
    EXPECT_EQ(ReadFile(dataDir / "out" / "blob.bin"), "the old copy");
}

TEST_F(FileDownloadRequestTest, CancellingARunningTransferFailsItWith401) {
    auto r = Make("?rate=20000");
    // Cancels from inside the request's own callback, possibly more than once. The reference
    // capture is enough because r outlives Run; a captured copy of the shared pointer would make
    // the request keep itself alive.
    r->DownloadProgressChanged.Add([&] { r->CancelDownload(); });
    Run(r);
    EXPECT_EQ(r->StatusCode(), FileDownloaderStatusCode::WebRequestCanceled);
    EXPECT_EQ(r->Error(), "Request has been cancelled.");
    ExpectNothingLeft();
}

TEST_F(FileDownloadRequestTest, AnExistingDestinationIsKeptUnlessOverwritesAreAllowed) {
    WriteFile(dataDir / "out" / "blob.bin", "mine");
    auto r = Make("");
    // Overrides what Make has set, before the start.
    r->OverwriteIfExists = false;
    Run(r);
    EXPECT_EQ(r->StatusCode(), FileDownloaderStatusCode::FileAlreadyExist);
    EXPECT_EQ(r->Error(), "Destination target file (" + (dataDir / "out" / "blob.bin").string() +
                              ") exists. Set OverwriteIfExists to true, if you want to enable file overwrites.");
    EXPECT_EQ(ReadFile(dataDir / "out" / "blob.bin"), "mine");
    // The destination is checked before the server is contacted, so a refusal costs no transfer.
    EXPECT_EQ(handlers->Requests("/assets/v1/blob.bin"), 0);
}

TEST_F(FileDownloadRequestTest, NoServerAtTheAddressIsABadRequest) {
    // The address is taken while the server runs; afterwards nothing listens there.
    const std::string url = ServerUrl();
    StopServer();
    // Built by hand because Make would ask for the server's address itself. Only "executed" is
    // recorded, the event Run waits for.
    auto r = std::make_shared<FileDownloadRequest>(url + "/v1/blob.bin", "out/blob.bin",
                                                   TargetDirectory::PersistentDataPath, 2000);
    r->DispatchEventsInMainThread = true;
    r->Executed.Add([&] { events.push_back("executed"); });
    Run(r);
    EXPECT_EQ(r->StatusCode(), FileDownloaderStatusCode::BadWebRequest);
    ExpectNothingLeft();
}

TEST(FileDownloaderStatusCodeTest, HttpStatusesAndTexts) {
    using Lumenor::Web::AnalyzeHttpStatusCode;
    // Success covers the 200s and ServerError the 500s, with 299 and 599 as the last members. The
    // other values tried, from 0 (no answer) to 600, give BadWebRequest; 302 is among them, since
    // a redirect that reaches this point was not followed.
    EXPECT_EQ(AnalyzeHttpStatusCode(200), FileDownloaderStatusCode::Success);
    EXPECT_EQ(AnalyzeHttpStatusCode(299), FileDownloaderStatusCode::Success);
    EXPECT_EQ(AnalyzeHttpStatusCode(0), FileDownloaderStatusCode::BadWebRequest);
    EXPECT_EQ(AnalyzeHttpStatusCode(302), FileDownloaderStatusCode::BadWebRequest);
    EXPECT_EQ(AnalyzeHttpStatusCode(404), FileDownloaderStatusCode::BadWebRequest);
    EXPECT_EQ(AnalyzeHttpStatusCode(500), FileDownloaderStatusCode::ServerError);
    EXPECT_EQ(AnalyzeHttpStatusCode(599), FileDownloaderStatusCode::ServerError);
    EXPECT_EQ(AnalyzeHttpStatusCode(600), FileDownloaderStatusCode::BadWebRequest);
    EXPECT_EQ(Lumenor::Web::GetMessage(FileDownloaderStatusCode::Timeout), "Request timed out.");
    EXPECT_EQ(Lumenor::Web::GetMessage(static_cast<FileDownloaderStatusCode>(7)), "");
}

}  // namespace
}  // namespace assetstest
