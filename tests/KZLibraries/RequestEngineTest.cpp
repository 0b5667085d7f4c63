#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIImage.h"
#include "tests/KZLibraries/RequestQueueFixture.h"

namespace {

NSData engineBytesOf(const std::string& text) { return NSData(text.begin(), text.end()); }

// What a caller of the engine was told.
struct Calls {
    int successes = 0;
    int failures = 0;
    Value object;
    std::optional<NSError> error;
    // Both blocks combine into this with |=, so one callback off the main thread leaves it true
    // and a single check at the end of a test is enough.
    bool offMainThread = false;

    // The block captures this, so the Calls object has to stay in place, neither moved nor
    // destroyed, until the requests it was given to have ended.
    KZRequestEngine::SuccessBlock success() {
        return [this](const std::shared_ptr<KZRequestOperation>&, const Value& value) {
            offMainThread |= !NSRunLoop::isMainThread();
            ++successes;
            object = value;
        };
    }
    KZRequestEngine::FailureBlock failure() {
        return [this](const std::shared_ptr<KZRequestOperation>&, const NSError& e) {
            offMainThread |= !NSRunLoop::isMainThread();
            ++failures;
            error = e;
        };
    }
    // Counts either outcome, so a wait on it also returns when a request ends the wrong way, and
    // the checks that follow show which way it went.
    int ended() const { return successes + failures; }
};

// The delegate counterpart of Calls. The two byte fields are overwritten with the running total at
// each report, so after the last report they hold the full length of the body.
class EngineDelegate : public KZRequestEngineDelegate {
public:
    void didFinishWithResponse(const std::shared_ptr<KZRequestOperation>&,
                               const Value& value) override {
        ++finished;
        object = value;
    }
    void didFailWithError(const std::shared_ptr<KZRequestOperation>&, const NSError& e) override {
        ++failed;
        error = e;
    }
    void didDownloadBytes(const std::shared_ptr<KZRequestOperation>&, long long, long long total,
                          long long) override {
        downloaded = total;
    }
    void didUploadBytes(const std::shared_ptr<KZRequestOperation>&, long long, long long total,
                        long long) override {
        uploaded = total;
    }

    int finished = 0;
    int failed = 0;
    Value object;
    std::optional<NSError> error;
    long long downloaded = 0;
    long long uploaded = 0;
};

class RequestEngineTest : public RequestQueueFixture {
protected:
    void SetUp() override {
        RequestQueueFixture::SetUp();
        standIn.on("/goods", [](const StandInRequest&) { return Reply::json(R"({"code":200,"list":[1,2]})"); });
        // This reply is held until the clock has moved on by 1, so a request for it keeps its
        // place among the running operations for as long as a test wants.
        standIn.on("/slow", [](const StandInRequest&) { return Reply::json(R"({"code":200})").delayedOnClock(1); });
    }

    // One request per connection: stopping the stand-in would otherwise wait out an idle one.
    static std::shared_ptr<KZRequestEngine> closing(std::shared_ptr<KZRequestEngine> engine) {
        // The header is set on the engine's builder, not on one request, so it has to be in place
        // before the engine builds the requests of a test.
        engine->requestBuilder()->setHTTPHeaderField("Connection", "close");
        return engine;
    }
    std::shared_ptr<KZRequestEngine> engine() { return closing(KZRequestEngine::engine()); }
    std::shared_ptr<KZRequestEngine> listeningEngine() { return closing(startedEngine()); }

    // The outcome is counted in the fixture's calls, which slow requests therefore share with
    // whatever else a test sends through it.
    std::shared_ptr<KZRequestOperation> slowRequest(const std::shared_ptr<KZRequestEngine>& engine) {
        return engine->get(standIn.url("/slow"), Value(), calls.success(), calls.failure());
    }
    static size_t executingCount(const std::vector<std::shared_ptr<KZRequestOperation>>& operations) {
        // count_if returns a signed difference; the cast lets the result be compared with unsigned
        // widths.
        return size_t(std::count_if(operations.begin(), operations.end(), [](auto& o) { return o->isExecuting(); }));
    }

    // Sends one more held request than `width` and checks that exactly `width` of them run.
    void expectWidth(const std::shared_ptr<KZRequestEngine>& engine, size_t width) {
        std::vector<std::shared_ptr<KZRequestOperation>> operations;
        // The loop runs to width inclusive: for a width of 2 it sends three requests, and the
        // third is the one that has to wait.
        for (size_t i = 0; i <= width; ++i) operations.push_back(slowRequest(engine));
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // its next step.
        ASSERT_TRUE(pumpUntil([&] { return standIn.heldReplies() == width; }));
        EXPECT_EQ(executingCount(operations), width);
        // Requests start in the order they were queued, so the one left over is the last.
        EXPECT_EQ(operations.back()->state(), KZRequestOperationStateReady);
        // Holds only because the recorded requests were cleared at the end of the previous call;
        // otherwise the count would include those of the earlier widths.
        EXPECT_EQ(standIn.requestCount(), width);
        // Let them go, so that the next expectation starts from an empty queue.
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        clock->advance(1);
        ASSERT_TRUE(pumpUntil([&] {
            return KZRequestEngine::sharedRequestQueue().operationCount() == 0 && standIn.heldReplies() == 0;
        }));
        standIn.clearRequests();
    }

    Calls calls;
};

TEST_F(RequestEngineTest, SevenRequestsAtOnceRunSixAndTheSeventhWaits) {
    auto engine = this->engine();
    std::vector<std::shared_ptr<KZRequestOperation>> operations;
    for (int i = 0; i < 7; ++i) operations.push_back(slowRequest(engine));
    ASSERT_TRUE(pumpUntil([&] { return standIn.heldReplies() == 6; }));
    EXPECT_EQ(executingCount(operations), 6u);
    // The seventh operation has not failed or been dropped; it is still ready and has sent
    // nothing, as the request count of six confirms.
    EXPECT_EQ(operations[6]->state(), KZRequestOperationStateReady);
    EXPECT_EQ(standIn.requestCount(), 6u);

    clock->advance(1);   // the six answer; the seventh goes out and is held in turn
    ASSERT_TRUE(pumpUntil([&] { return calls.successes == 6 && standIn.heldReplies() == 1; }));
    EXPECT_TRUE(operations[6]->isExecuting());
    clock->advance(1);
    ASSERT_TRUE(pumpUntil([&] { return calls.successes == 7; }));
    EXPECT_EQ(calls.failures, 0);
    EXPECT_FALSE(calls.offMainThread);
}

// Each case pairs a reply with a parser format and a check of the value handed to the success
// block. With format 0 the body is parsed as JSON, and an empty or unparsable one gives nil; with
// format 1 the bytes are passed on as they came, and an empty body gives empty data, not nil.
TEST_F(RequestEngineTest, TheCallerGetsWhatTheParserMakesOfTheBody) {
    struct Case {
        const char* name;
        StandInReply reply;
        int format;
        std::function<void(const Value&)> check;
    };
    const std::vector<Case> cases = {
        {"JSON", Reply::json(R"({"code":200})"), 0,
         [](const Value& v) {
             // An ASSERT may stand here because the lambda returns void. It leaves only the
             // lambda, which is enough to keep the lookup below from running on a value that is no
             // dictionary.
             ASSERT_TRUE(v.isDictionary());
             EXPECT_TRUE(v.isMutable());
             EXPECT_EQ(v["code"].integerValue(), 200);
         }},
        {"no content", Reply::status(204), 0, [](const Value& v) { EXPECT_TRUE(v.isNil()); }},
        {"not JSON", Reply::text("<html>busy</html>"), 0, [](const Value& v) { EXPECT_TRUE(v.isNil()); }},
        {"JSON as bytes", Reply::json(R"({"code":200})"), 1,
         [](const Value& v) { EXPECT_EQ(v.dataValue(), engineBytesOf(R"({"code":200})")); }},
        {"no content as bytes", Reply::status(204), 1,
         [](const Value& v) {
             EXPECT_TRUE(v.isData());
             EXPECT_TRUE(v.dataValue().empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is registered again on each turn, so the newest reply has to be the one
        // served.
        standIn.on("/case", [reply = c.reply](const StandInRequest&) { return reply; });
        // A fresh Calls and a fresh engine for each case keep the counts and the parser format of
        // one case out of the next.
        Calls result;
        auto engine = this->engine();
        engine->responseParser()->setForamt(c.format);
        engine->get(standIn.url("/case"), Value(), result.success(), result.failure());
        ASSERT_TRUE(pumpUntil([&] { return result.ended() == 1; }));
        // A body that cannot be parsed still counts as success: the status decides the outcome,
        // and the nil value is all the caller sees of the parsing.
        EXPECT_EQ(result.successes, 1);
        c.check(result.object);
    }
}

TEST_F(RequestEngineTest, NotFoundReachesTheFailureCallbackWithTheStatusAndHeaders) {
    standIn.on("/missing", [](const StandInRequest&) {
        return Reply::json(R"({"code":404})", 404).withHeader("X-Trace", "t-9");
    });
    // The engine is a temporary that is gone at the end of this statement; the callbacks have to
    // arrive all the same.
    engine()->post(standIn.url("/missing"), Value::dictionary({{"id", "7"}}), calls.success(), calls.failure());
    ASSERT_TRUE(pumpUntil([&] { return calls.ended() == 1; }));
    EXPECT_EQ(calls.successes, 0);
    ASSERT_TRUE(calls.error);
    EXPECT_EQ(calls.error->domain(), NSURLErrorDomain);
    EXPECT_EQ(calls.error->code(), 404);
    EXPECT_EQ(calls.error->userInfo()["X-Trace"].stringValue(), "t-9");
}

// The test keeps only a weak pointer once the inner block ends, so the pending requests themselves
// have to keep the engine alive. One succeeds and one fails, to show that both endings release it.
TEST_F(RequestEngineTest, AnEngineLetGoAtOnceStillCallsBackAndThenGoes) {
    std::weak_ptr<KZRequestEngine> watch;
    {
        auto engine = this->engine();
        watch = engine;
        engine->get(standIn.url("/goods"), Value(), calls.success(), calls.failure());
        engine->get(standIn.url("/missing"), Value(), calls.success(), calls.failure());
    }
    ASSERT_TRUE(pumpUntil([&] { return calls.ended() == 2; }));
    EXPECT_EQ(calls.successes, 1);
    EXPECT_EQ(calls.failures, 1);
    EXPECT_EQ(calls.object["list"].count(), 2u);
    // Pumped, not checked at once, because the last reference may be dropped after the callback
    // has returned.
    EXPECT_TRUE(pumpUntil([&] { return watch.expired(); }));
}

TEST_F(RequestEngineTest, AnImageDownloadWaitsUntilItsCallerQueuesIt) {
    // Two pixels by three at four bytes each make 24 bytes. One row is 2 * 4 = 8 bytes, the stride
    // passed below. Width and height differ so that a swap of the two would show.
    const std::vector<uint8_t> pixels(2 * 3 * 4, 0xff);
    const NSData png = UIImagePNGRepresentation(UIImage::imageWithBGRAPixels(pixels.data(), 2, 3, 8));
    standIn.on("/logo.png", [png](const StandInRequest&) {
        return Reply::bytes(std::string(png.begin(), png.end()), "image/png");
    });

    auto engine = this->engine();
    std::shared_ptr<UIImage> image;
    // imageDownload returns the operation without queueing it, unlike get and post; nothing is
    // sent until enqueueOperation is called.
    auto download = engine->imageDownload(
        standIn.url("/logo.png"),
        [&](const std::shared_ptr<KZRequestOperation>&, const std::shared_ptr<UIImage>& got) { image = got; },
        calls.failure());
    // A request queued after it completes while the download stays where it was.
    engine->get(standIn.url("/goods"), Value(), calls.success(), calls.failure());
    ASSERT_TRUE(pumpUntil([&] { return calls.ended() == 1; }));
    // Gives anything still pending a chance to run, so that the two checks below do not pass
    // merely because they came too early.
    loop.runUntilIdle();
    EXPECT_EQ(download->state(), KZRequestOperationStateReady);
    EXPECT_TRUE(standIn.requestsTo("/logo.png").empty());

    engine->enqueueOperation(download);
    // Also ends on a failure, so that a failed download is reported by the ASSERT below without
    // waiting for an image that will not come.
    ASSERT_TRUE(pumpUntil([&] { return image != nullptr || calls.failures > 0; }));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 2u);
    EXPECT_EQ(image->pixelHeight(), 3u);
}

// Mobile data narrows the shared queue to two requests and Wi-Fi widens it to six. Losing the
// network keeps the width that was last set, which is why the loss is reported once after each
// kind: a fixed width for no network would fail one of the two. The order of the blocks is
// therefore part of the test.
TEST_F(RequestEngineTest, TheQueueFollowsTheNetwork) {
    auto engine = listeningEngine();
    {
        SCOPED_TRACE("mobile data");
        report(ReachableViaWWAN);
        expectWidth(engine, 2);
    }
    {
        SCOPED_TRACE("lost after mobile data");
        report(NotReachable);
        expectWidth(engine, 2);
    }
    {
        SCOPED_TRACE("Wi-Fi");
        report(ReachableViaWiFi);
        expectWidth(engine, 6);
    }
    {
        SCOPED_TRACE("lost after Wi-Fi");
        report(NotReachable);
        expectWidth(engine, 6);
    }
}

TEST_F(RequestEngineTest, WiFiOnlyModeHoldsRequestsOnMobileDataUntilWiFi) {
    auto engine = listeningEngine();
    engine->setWifiOnlyMode(true);
    report(ReachableViaWWAN);
    // Queued while the network is mobile data, so it has to stay in the queue without being sent
    // or failed.
    auto held = engine->get(standIn.url("/goods"), Value(), calls.success(), calls.failure());
    // An operation started by hand passes the queue by; by the time it is answered the held one
    // would long have gone out.
    Calls probe;
    auto bypass = engine->requestOperationWithRequest(
        *engine->requestBuilder()->requestWithURLString(standIn.url("/slow"), Value(), "GET"), probe.success(),
        probe.failure());
    bypass->start();
    ASSERT_TRUE(pumpUntil([&] { return standIn.heldReplies() == 1; }));
    clock->advance(1);
    ASSERT_TRUE(pumpUntil([&] { return probe.ended() == 1; }));
    EXPECT_EQ(held->state(), KZRequestOperationStateReady);
    EXPECT_TRUE(standIn.requestsTo("/goods").empty());
    EXPECT_EQ(calls.ended(), 0);

    // Wi-Fi alone releases the held request; the test does not queue it again.
    report(ReachableViaWiFi);
    ASSERT_TRUE(pumpUntil([&] { return calls.successes == 1; }));
}

TEST_F(RequestEngineTest, TheCountIsAnnouncedAndTheActivityIndicatorFollows) {
    // One clock step longer than /slow, so the two requests end in separate steps and the count
    // falls from 2 to 1 to 0 with a wait between.
    standIn.on("/slower", [](const StandInRequest&) { return Reply::json("{}").delayedOnClock(2); });
    const UIApplication& app = *UIApplication::sharedApplication();
    std::vector<NSInteger> counts;
    // The first entry is false although the count is already 1, and the last is true although the
    // count is already 0.
    std::vector<bool> indicator;   // as each announcement found it
    uint64_t token = NSNotificationCenter::defaultCenter().addObserverForName(
        kKZRequestEngineOperationCountChanged, nullptr, [&](const NSNotification& n) {
            ASSERT_TRUE(n.object);
            // The notification carries the count as a pointer to a Value, so the cast has to match
            // what the engine posts.
            counts.push_back(static_cast<const Value*>(n.object)->integerValue());
            indicator.push_back(app.isNetworkActivityIndicatorVisible());
        });

    auto engine = this->engine();
    engine->get(standIn.url("/slow"), Value(), calls.success(), calls.failure());
    // The second request is sent only after the first announcement, which fixes the start of the
    // sequence as 1, 2.
    ASSERT_TRUE(pumpUntil([&] { return counts.size() == 1; }));
    EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
    engine->get(standIn.url("/slower"), Value(), calls.success(), calls.failure());
    ASSERT_TRUE(pumpUntil([&] { return standIn.heldReplies() == 2 && counts.size() == 2; }));

    clock->advance(1);
    ASSERT_TRUE(pumpUntil([&] { return calls.ended() == 1 && counts.size() == 3; }));
    EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
    clock->advance(1);
    ASSERT_TRUE(pumpUntil([&] { return calls.ended() == 2 && counts.size() == 4; }));
    EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
    // The observer holds references to the local vectors, so it has to be removed before they go
    // out of scope.
    NSNotificationCenter::defaultCenter().removeObserverToken(token);

    EXPECT_EQ(counts, (std::vector<NSInteger>{1, 2, 1, 0}));
    // The indicator is switched after each announcement.
    EXPECT_EQ(indicator, (std::vector<bool>{false, true, true, true}));
}

TEST_F(RequestEngineTest, RequestsWithADelegateReportThroughTheEngine) {
    standIn.on("/missing", [](const StandInRequest&) { return Reply::json(R"({"code":404})", 404); });
    auto delegate = std::make_shared<EngineDelegate>();
    {
        auto engine = this->engine();   // let go at once, as a caller may
        engine->get(standIn.url("/goods"), Value::dictionary({{"q", "1"}}), delegate);
        // The engine hands out a weak pointer to its delegate, so the caller has to keep the
        // delegate alive, as the local shared pointer does here.
        EXPECT_EQ(engine->delegate().lock(), delegate);
    }
    ASSERT_TRUE(pumpUntil([&] { return delegate->finished == 1; }));
    EXPECT_EQ(delegate->object["list"].count(), 2u);
    // The last total reported has to equal the 25 bytes of the /goods body.
    EXPECT_EQ(delegate->downloaded, static_cast<long long>(std::string(R"({"code":200,"list":[1,2]})").size()));

    engine()->post(standIn.url("/missing"), Value::dictionary({{"q", "1"}}), delegate);
    ASSERT_TRUE(pumpUntil([&] { return delegate->failed == 1; }));
    EXPECT_EQ(delegate->error->code(), 404);

    auto engine = this->engine();
    auto request = engine->requestBuilder()->requestWithURLString(
        standIn.url("/goods"), Value::dictionary({{"text", std::string(6000, 'a')}}), "POST");
    ASSERT_TRUE(request);
    // requestOperationWithRequest only makes the operation; it has to be queued to be sent.
    engine->enqueueOperation(engine->requestOperationWithRequest(*request, delegate));
    ASSERT_TRUE(pumpUntil([&] { return delegate->finished == 2; }));
    // Compared with the built request and not with 6000, since the encoded body also holds the
    // name of the parameter.
    EXPECT_EQ(delegate->uploaded, static_cast<long long>(request->HTTPBody().size()));
    EXPECT_EQ(delegate->failed, 1);
}

TEST_F(RequestEngineTest, EachMethodPutsItsParametersWhereItSays) {
    standIn.on("/echo", [](const StandInRequest&) { return Reply::json("{}"); });
    const Value parameters = Value::dictionary({{"q", "a b"}});
    auto engine = this->engine();
    auto send = [&](const std::function<void()>& request) {
        const int before = calls.ended();
        request();
        EXPECT_TRUE(pumpUntil([&] { return calls.ended() == before + 1; }));
        return standIn.lastRequest();
    };

    StandInRequest got = send([&] { engine->get(standIn.url("/echo"), parameters, calls.success(), calls.failure()); });
    EXPECT_EQ(got.method, "GET");
    // The space is sent as %20 and not as a plus sign, in the query here and in the POST body
    // below.
    EXPECT_EQ(got.query, "q=a%20b");

    got = send([&] { engine->post(standIn.url("/echo"), parameters, calls.success(), calls.failure()); });
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.body, "q=a%20b");

    got = send([&] { engine->get(*NSURL::URLWithString(standIn.url("/echo?x=1")), calls.success(), calls.failure()); });
    EXPECT_EQ(got.method, "GET");
    // The overload that takes a URL leaves the query that is already in it as it was.
    EXPECT_EQ(got.target, "/echo?x=1");

    got = send([&] {
        engine->post(standIn.url("/echo"), parameters,
                     [](KZMultipartFormDataAppendProtocol& form) { form.appendPartWithPlainText(engineBytesOf("sealed")); },
                     calls.success(), calls.failure());
    });
    EXPECT_EQ(got.method, "POST");
    // The plain text part is the whole body: no multipart framing is put around it, and the
    // parameters do not appear in it.
    EXPECT_EQ(got.body, "sealed");
    EXPECT_EQ(calls.failures, 0);
}

TEST_F(RequestEngineTest, UploadsSendTheirPartAndReportProgress) {
    standIn.on("/upload", [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });
    const std::string path = home.path() + "/avatar.jpg";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the upload reads it.
    std::ofstream(path) << "file bytes";
    auto engine = this->engine();
    long long lastTotal = 0, expected = 0;
    auto progress = [&](long long, long long total, long long totalExpected) {
        lastTotal = total;
        expected = totalExpected;
    };

    // The stand-in gives multipart bodies to its form parser and keeps no raw copy: the parts are
    // judged on the operation's request, their length on the wire.
    auto file = engine->uploadFile(standIn.url("/upload"), Value::dictionary({{"kind", "avatar"}}),
                                   NSURL::fileURLWithPath(path), calls.success(), progress, calls.failure());
    ASSERT_TRUE(pumpUntil([&] { return calls.ended() == 1; }));
    std::string body(file->request().HTTPBody().begin(), file->request().HTTPBody().end());
    EXPECT_NE(body.find(R"(name="kind")"), std::string::npos);
    // uploadFile puts the content in a field called file, takes the file name from the last part
    // of the path, and sends the generic content type even for a .jpg.
    EXPECT_NE(body.find("name=\"file\"; filename=\"avatar.jpg\"\r\nContent-Type: application/octet-stream"),
              std::string::npos);
    // The blank line ends the head of the part, and the line break after the content comes before
    // the next boundary, so the content is framed exactly.
    EXPECT_NE(body.find("\r\n\r\nfile bytes\r\n"), std::string::npos);
    EXPECT_EQ(standIn.lastRequest().header("Content-Length"), std::to_string(body.size()));
    // Progress counts the whole multipart body, boundaries and part heads included, not just the
    // ten bytes of the file.
    EXPECT_EQ(lastTotal, static_cast<long long>(body.size()));
    EXPECT_EQ(expected, static_cast<long long>(body.size()));

    // Here the caller names both the field and the file, and there are no parameters, so the body
    // differs from that of uploadFile in more than its size.
    auto data = engine->uploadData(standIn.url("/upload"), Value(), engineBytesOf(std::string(30000, 'j')), "photo",
                                   "id.jpg", calls.success(), progress, calls.failure());
    ASSERT_TRUE(pumpUntil([&] { return calls.ended() == 2; }));
    body.assign(data->request().HTTPBody().begin(), data->request().HTTPBody().end());
    EXPECT_NE(body.find("name=\"photo\"; filename=\"id.jpg\"\r\nContent-Type: application/octet-stream"),
              std::string::npos);
    EXPECT_NE(body.find(std::string(30000, 'j')), std::string::npos);
    EXPECT_EQ(standIn.lastRequest().header("Content-Length"), std::to_string(body.size()));
    // The second upload has overwritten the total of the first, so this no longer depends on the
    // earlier one.
    EXPECT_EQ(lastTotal, static_cast<long long>(body.size()));
    EXPECT_EQ(calls.successes, 2);
}

}  // namespace
