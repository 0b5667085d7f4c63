#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestOperation.h"
#include "KZLibraries/KZRequestOperationDelegate.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSURL.h"
#include "tests/KZLibraries/RequestQueueFixture.h"

namespace {

NSData operationBytesOf(const std::string& text) { return NSData(text.begin(), text.end()); }
std::string textOf(const NSData& data) { return std::string(data.begin(), data.end()); }

// Everything an operation reports, in order, from its callbacks and its delegate alike.
struct OperationLog {
    std::vector<std::string> events;
    std::optional<NSHTTPURLResponse> response;
    NSData body;
    std::optional<NSError> error;
    std::vector<std::array<long long, 3>> downloads;   // as the delegate heard them
    std::vector<std::array<long long, 3>> progress;    // as the progress callback heard them
    bool offMainThread = false;

    // Called from the callbacks and the delegate alike, so the thread check covers both. The flag
    // stays set once a single event came from another thread.
    void note(const char* event) {
        offMainThread |= !NSRunLoop::isMainThread();
        events.push_back(event);
    }
    // Looks for the callback events only, not those of the delegate. On success the delegate is
    // told after the callback, so ended() can be true before the log is complete.
    bool ended() const {
        for (const auto& e : events)
            if (e == "success" || e == "failure") return true;
        return false;
    }
};

// Writes its endings into the same list as the callbacks. Download reports go to a list of their
// own, because their number depends on how the body arrives and would upset the expected order of
// events.
class Delegate : public KZRequestOperationDelegate {
public:
    explicit Delegate(std::shared_ptr<OperationLog> log) : log_(std::move(log)) {}
    void didFinishWithResponse(const std::shared_ptr<KZRequestOperation>&, const NSHTTPURLResponse&,
                               const NSData&) override {
        log_->note("delegate finish");
    }
    void didFailWithError(const std::shared_ptr<KZRequestOperation>&, const NSError&) override {
        log_->note("delegate fail");
    }
    void didDownloadBytes(const std::shared_ptr<KZRequestOperation>&, long long bytes, long long total,
                          long long expected) override {
        log_->downloads.push_back({bytes, total, expected});
    }

private:
    std::shared_ptr<OperationLog> log_;
};

class RequestOperationTest : public RequestQueueFixture {
protected:
    void TearDown() override {
        queue.cancelAllOperations();
        EXPECT_TRUE(pumpUntil([&] { return queue.operationCount() == 0; }));
        RequestQueueFixture::TearDown();
    }

    // An operation for the stand-in's path whose callbacks and delegate write to one log.
    std::shared_ptr<KZRequestOperation> operationFor(const std::string& path, const std::shared_ptr<OperationLog>& log) {
        NSURLRequest request(NSURL::URLWithString(standIn.url(path)));
        // One request per connection: stopping the stand-in would otherwise wait out an idle one.
        request.setValue("close", "Connection");
        // Both callbacks hold the log by shared pointer, so it lives as long as the operation
        // keeps them, even if the test has dropped its own.
        auto operation = std::make_shared<KZRequestOperation>(request,
            [log](const std::shared_ptr<KZRequestOperation>&, const NSHTTPURLResponse& response, const NSData& body) {
                log->note("success");
                log->response = response;
                log->body = body;
            },
            [log](const std::shared_ptr<KZRequestOperation>&, const NSError& error) {
                log->note("failure");
                log->error = error;
            });
        // Kept in the fixture so that the delegate outlives this function whether or not the
        // operation owns it.
        delegates.push_back(std::make_shared<Delegate>(log));
        operation->setDelegate(delegates.back());
        return operation;
    }

    // Sends one request through the queue and returns its log after the end. It waits for the
    // finished state as well as the callback, so a caller can compare the full list of events.
    std::shared_ptr<OperationLog> run(const std::string& path) {
        auto log = std::make_shared<OperationLog>();
        auto operation = operationFor(path, log);
        queue.addOperation(operation);
        EXPECT_TRUE(pumpUntil([&] { return log->ended() && operation->isFinished(); }));
        loop.runUntilIdle();   // whatever might still follow the end
        return log;
    }

    NSOperationQueue queue;
    std::vector<std::shared_ptr<Delegate>> delegates;
};

TEST_F(RequestOperationTest, SuccessCallsBackFirstThenTellsTheDelegateOnTheMainThread) {
    standIn.on("/goods", [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });
    auto log = run("/goods");
    // The success block comes first and the delegate second. A failure is reported the other way
    // round, as the tests below show.
    EXPECT_EQ(log->events, (std::vector<std::string>{"success", "delegate finish"}));
    EXPECT_FALSE(log->offMainThread);
    ASSERT_TRUE(log->response);
    EXPECT_EQ(log->response->statusCode(), 200);
    EXPECT_EQ(textOf(log->body), R"({"code":200})");
}

TEST_F(RequestOperationTest, AFinishedOperationLetsGoOfWhatItsCallbacksHeld) {
    standIn.on("/goods", [](const StandInRequest&) { return Reply::json("{}"); });
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    auto log = std::make_shared<OperationLog>();
    auto operation = operationFor("/goods", log);
    // Replaces the failure handler that operationFor installed. The pointer is moved into the
    // lambda, which leaves the operation as its only owner. The request succeeds, so this handler
    // is not called, yet it has to be released with the others.
    operation->setFailureHandler(
        [held = std::move(held)](const std::shared_ptr<KZRequestOperation>&, const NSError&) {});
    queue.addOperation(operation);
    ASSERT_TRUE(pumpUntil([&] { return log->ended(); }));
    // The operation itself is still held by the test, so the expiry shows that it dropped its
    // handlers on finishing and not that it was destroyed.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(operation->state(), KZRequestOperationStateFinished);
}

// Every final status outside 200 to 299 fails with the status as its code and the headers as user
// information, the delegate told before the callback; those below 300 or above 599 included, which
// would otherwise leave the caller waiting for ever.
TEST_F(RequestOperationTest, OtherStatusesFailWithTheStatusAndTheHeaders) {
    // The values sit on both sides of the success range, and 600 and 999 lie beyond the usual
    // classes. The 303 is sent without a Location header, so there is nowhere to follow it to.
    for (int status : {101, 303, 404, 503, 600, 999}) {
        SCOPED_TRACE(status);
        standIn.on("/answer", [status](const StandInRequest&) {
            return Reply::text("not for you").withStatus(status).withHeader("X-Trace", "t-1");
        });
        auto log = run("/answer");
        EXPECT_EQ(log->events, (std::vector<std::string>{"delegate fail", "failure"}));
        ASSERT_TRUE(log->error);
        EXPECT_EQ(log->error->domain(), NSURLErrorDomain);
        // The status becomes the error code unchanged, so a caller can tell a 404 from a 503
        // without the response.
        EXPECT_EQ(log->error->code(), status);
        EXPECT_EQ(log->error->userInfo()["X-Trace"].stringValue(), "t-1");
    }
}

// An interim status is no answer: what follows it cannot be read, and the request fails.
TEST_F(RequestOperationTest, AnInterimStatusForAnAnswerFails) {
    standIn.on("/odd", [](const StandInRequest&) { return Reply::text("odd").withStatus(199); });
    auto log = run("/odd");
    // Only the order of events is checked here, since the error comes from the transport and not
    // from a status.
    EXPECT_EQ(log->events, (std::vector<std::string>{"delegate fail", "failure"}));
}

TEST_F(RequestOperationTest, AClosedConnectionFailsWithTheTransportError) {
    standIn.on("/gone", [](const StandInRequest&) { return Reply::closeConnection(); });
    auto log = run("/gone");
    EXPECT_EQ(log->events, (std::vector<std::string>{"delegate fail", "failure"}));
    ASSERT_TRUE(log->error);
    EXPECT_EQ(log->error->domain(), NSURLErrorDomain);
    // Transport errors share their domain with the status failures above, so the sign tells them
    // apart: a status is not negative, while the transport codes are.
    EXPECT_LT(log->error->code(), 0);
}

TEST_F(RequestOperationTest, ProgressCountsTheBodyAsItArrives) {
    // Large enough that the body may arrive in several pieces. The checks below hold for any
    // number of them.
    const std::string body(200000, 'x');
    standIn.on("/big", [body](const StandInRequest&) { return Reply::bytes(body); });
    auto log = std::make_shared<OperationLog>();
    auto operation = operationFor("/big", log);
    operation->setDownloadProgressHandler([log](long long bytes, long long total, long long expected) {
        log->offMainThread |= !NSRunLoop::isMainThread();
        log->progress.push_back({bytes, total, expected});
    });
    queue.addOperation(operation);
    ASSERT_TRUE(pumpUntil([&] { return log->ended(); }));
    // Progress calls are queued to the main queue, so some may still be waiting when the request
    // has ended.
    loop.runUntilIdle();

    ASSERT_FALSE(log->downloads.empty());
    long long sum = 0;
    // Each report has to carry the size of its own piece and the sum so far: pieces of 3 and 4
    // bytes would give totals of 3 and 7. The expected length stays the same throughout.
    for (const auto& [bytes, total, expected] : log->downloads) {
        sum += bytes;
        EXPECT_EQ(total, sum);
        EXPECT_EQ(expected, 200000);
    }
    EXPECT_EQ(sum, 200000);
    // There is one progress call for each report to the delegate. Only the last total is compared,
    // because an earlier call may already see a later total.
    ASSERT_EQ(log->progress.size(), log->downloads.size());
    EXPECT_EQ(log->progress.back()[1], 200000);
    EXPECT_EQ(operation->downloadedBytesLength(), 200000u);
    EXPECT_FALSE(log->offMainThread);
}

TEST_F(RequestOperationTest, CancellingARunningRequestCallsNothingAndFinishesIt) {
    standIn.on("/slow", [](const StandInRequest&) { return Reply::json("{}").delayedOnClock(5); });
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    auto log = std::make_shared<OperationLog>();
    auto operation = operationFor("/slow", log);
    // Moved into the handler, so the operation is the only owner and its release can be watched.
    operation->setDownloadProgressHandler([held = std::move(held)](long long, long long, long long) {});
    queue.addOperation(operation);
    ASSERT_TRUE(pumpUntil([&] { return standIn.heldReplies() == 1; }));
    EXPECT_TRUE(operation->isExecuting());

    operation->cancel();
    // Checked without pumping the loop: cancel itself has to leave the operation finished. Its
    // removal from the queue may take a further turn, which is why that is waited for.
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_TRUE(pumpUntil([&] { return queue.operationCount() == 0; }));
    EXPECT_TRUE(watch.expired()) << "a cancelled operation keeps what its callbacks captured";

    clock->advance(5);   // the answer goes out to a connection that no longer listens
    EXPECT_TRUE(pumpUntil([&] { return standIn.heldReplies() == 0; }));
    loop.runUntilIdle();
    // Neither the callbacks nor the delegate hear of a cancellation, so whoever cancels has to do
    // any clearing up that would otherwise wait for an ending.
    EXPECT_TRUE(log->events.empty());
}

TEST_F(RequestOperationTest, AnOperationCancelledBeforeItStartsFinishesWithoutSending) {
    auto log = std::make_shared<OperationLog>();
    auto operation = operationFor("/never", log);
    operation->cancel();
    // A cancelled operation still has to reach the finished state when the queue gets to it, or it
    // would stay in the queue and the count would not fall to zero.
    queue.addOperation(operation);
    ASSERT_TRUE(pumpUntil([&] { return operation->isFinished() && queue.operationCount() == 0; }));
    loop.runUntilIdle();
    EXPECT_EQ(standIn.requestCount(), 0u);
    EXPECT_TRUE(log->events.empty());
}

TEST_F(RequestOperationTest, CancellingAFinishedOperationChangesNothing) {
    standIn.on("/goods", [](const StandInRequest&) { return Reply::json("{}"); });
    auto log = std::make_shared<OperationLog>();
    auto operation = operationFor("/goods", log);
    queue.addOperation(operation);
    ASSERT_TRUE(pumpUntil([&] { return log->ended(); }));
    operation->cancel();
    loop.runUntilIdle();
    // Cancelling after the end does not even set the cancelled flag, so a finished operation keeps
    // showing that it ran to its end.
    EXPECT_FALSE(operation->isCancelled());
    EXPECT_EQ(operation->state(), KZRequestOperationStateFinished);
    EXPECT_EQ(log->events, (std::vector<std::string>{"success", "delegate finish"}));
}

TEST_F(RequestOperationTest, StartingTwiceSendsOnce) {
    standIn.on("/goods", [](const StandInRequest&) { return Reply::json("{}"); });
    auto log = std::make_shared<OperationLog>();
    auto operation = operationFor("/goods", log);
    EXPECT_TRUE(operation->isReady());
    // Started by hand, without the queue. The first call takes the operation out of the ready
    // state, and the second has to find that and do nothing, or a second request would go out.
    operation->start();
    operation->start();
    EXPECT_FALSE(operation->isReady());
    ASSERT_TRUE(pumpUntil([&] { return log->ended(); }));
    loop.runUntilIdle();
    EXPECT_EQ(standIn.requestCount(), 1u);
    EXPECT_EQ(log->events, (std::vector<std::string>{"success", "delegate finish"}));
}

// Answers no server on the wire can give the connection (curl waits past a 1xx head, and the
// stand-in frames every body itself), told to the operation as its connection would tell them.
class RequestOperationEventsTest : public RequestOperationTest {
protected:
    // The operation is neither queued nor started, so nothing goes to the path; the tests call its
    // connection methods themselves, in the order they want to try.
    std::shared_ptr<KZRequestOperation> unqueued(const std::shared_ptr<OperationLog>& log) {
        return operationFor("/direct", log);
    }

    NSHTTPURLResponse head(int status, std::vector<std::pair<std::string, std::string>> fields = {}) {
        return NSHTTPURLResponse(*NSURL::URLWithString(standIn.url("/direct")), status, fields);
    }
    // Serves only as the argument that the connection methods ask for. It has no delegate and the
    // tests do not start it, so the events come from the test alone.
    NSURLConnection connection{NSURLRequest(), nullptr};
};

TEST_F(RequestOperationEventsTest, AFinalStatusBelow200FailsToo) {
    for (int status : {0, 100, 199}) {
        SCOPED_TRACE(status);
        auto log = std::make_shared<OperationLog>();
        auto operation = unqueued(log);
        operation->didReceiveResponse(connection, head(status, {{"X-Trace", "t-2"}}));
        operation->connectionDidFinishLoading(connection);
        // Compared without letting the loop run: when the events arrive on the main thread, the
        // ending is reported before the call returns.
        EXPECT_EQ(log->events, (std::vector<std::string>{"delegate fail", "failure"}));
        ASSERT_TRUE(log->error);
        EXPECT_EQ(log->error->code(), status);
        EXPECT_EQ(log->error->userInfo()["X-Trace"].stringValue(), "t-2");
        EXPECT_TRUE(operation->isFinished());
    }
}

TEST_F(RequestOperationEventsTest, AHugeDeclaredLengthIsNotTakenAtItsWord) {
    // The first length fits a signed 64-bit integer but is far too large to set aside memory for,
    // the second does not fit at all, and the third is negative. In each case the three bytes that
    // do arrive have to make up the body, and the request succeeds.
    for (const char* length : {"999999999999999999", "99999999999999999999999999", "-5"}) {
        SCOPED_TRACE(length);
        auto log = std::make_shared<OperationLog>();
        auto operation = unqueued(log);
        operation->didReceiveResponse(connection, head(200, {{"Content-Length", length}}));
        operation->didReceiveData(connection, operationBytesOf("abc"));
        operation->connectionDidFinishLoading(connection);
        EXPECT_EQ(log->events, (std::vector<std::string>{"success", "delegate finish"}));
        EXPECT_EQ(textOf(log->body), "abc");
    }
}

TEST_F(RequestOperationEventsTest, AnUnknownLengthIsReportedAsMinusOne) {
    auto log = std::make_shared<OperationLog>();
    auto operation = unqueued(log);
    operation->setDownloadProgressHandler([log](long long bytes, long long total, long long expected) {
        log->progress.push_back({bytes, total, expected});
    });
    // Without a Content-Length header the expected length is unknown, which every report then
    // gives as -1.
    operation->didReceiveResponse(connection, head(200));
    operation->didReceiveData(connection, operationBytesOf("ab"));
    operation->didReceiveData(connection, operationBytesOf("cde"));
    loop.runUntilIdle();
    using Counts = std::vector<std::array<long long, 3>>;
    // The delegate is told at once for each piece: first 2 bytes with a total of 2, then 3 more
    // with a total of 2 + 3 = 5.
    EXPECT_EQ(log->downloads, (Counts{{2, 2, -1}, {3, 5, -1}}));
    // Queued to the main queue, each progress call reads the total as it is when it runs.
    EXPECT_EQ(log->progress, (Counts{{2, 5, -1}, {3, 5, -1}}));
}

TEST_F(RequestOperationEventsTest, EventsAfterCancellingOnlyFinish) {
    auto log = std::make_shared<OperationLog>();
    auto operation = unqueued(log);
    // After this the operation is finished, and all four kinds of connection event below have to
    // pass without a trace, the error included, though an error would otherwise be reported as a
    // failure.
    operation->cancel();
    operation->didReceiveResponse(connection, head(200));
    operation->didReceiveData(connection, operationBytesOf("abc"));
    operation->connectionDidFinishLoading(connection);
    operation->didFailWithError(connection, NSError(NSURLErrorDomain, NSURLErrorTimedOut));
    // Would bring out a progress call or callback that one of the events had queued for later.
    loop.runUntilIdle();
    EXPECT_TRUE(log->events.empty());
    EXPECT_TRUE(log->downloads.empty());
    EXPECT_TRUE(operation->isFinished());
}

}  // namespace
