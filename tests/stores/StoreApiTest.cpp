#include "stores/StoreApi.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestOperation.h"
#include "tests/core/PipelineFixture.h"

namespace {

using StoreCase = ServiceCase<StoreApi>;

// Each row gives a name, the call, the expected path and parameter text, and a flag that is true
// where the lambda hands back the operation and false where it returns nullptr. Coordinates are
// expected with six decimals, so -0.5 becomes -0.500000. Mind the argument order: nearestStore
// takes the longitude first, nearByAddressList the latitude.
const StoreCase kStoreCases[] = {
    {"nearest store",
     [](StoreApi& api, ServiceOutcome& o) { return api.nearestStore(121.47, 31.23, o.response(), o.failure()); },
     "/v2.1/plumora/mall/position", "longitude=121.470000&latitude=31.230000", true},
    {"nearest store at no position",
     [](StoreApi& api, ServiceOutcome& o) { return api.nearestStore(0, -0.5, o.response(), o.failure()); },
     "/v2.1/plumora/mall/position", "longitude=0.000000&latitude=-0.500000", true},
    {"store list",
     [](StoreApi& api, ServiceOutcome& o) {
         api.storeList(o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/mall/list", "", false},
    {"delivery cities",
     [](StoreApi& api, ServiceOutcome& o) {
         api.cityList(o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/merchant/rang/all", "", false},
    {"nearby addresses",
     [](StoreApi& api, ServiceOutcome& o) { return api.nearByAddressList(31.23, 121.47, 2, o.response(), o.failure()); },
     "/v2.1/plumora/merchant/rang/near", "lat=31.230000&lon=121.470000&page_index=2", true},
    {"streets of a store",
     [](StoreApi& api, ServiceOutcome& o) {
         // The keyword travels as percent-encoded UTF-8, three bytes for each of these characters,
         // and the space as %20, not "+".
         api.matchStoreStreets("S01", "南京 路", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/match/merchant/storecode", "merchant_code=S01&keyword=%E5%8D%97%E4%BA%AC%20%E8%B7%AF", false},
    {"streets without a store",
     [](StoreApi& api, ServiceOutcome& o) {
         // An empty store code leaves merchant_code out instead of sending it empty. The "&" must
         // become %26, or it would end the keyword and begin another parameter.
         api.matchStoreStreets("", "k&1", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/match/merchant/storecode", "keyword=k%261", false},
    {"streets without store or keyword",
     [](StoreApi& api, ServiceOutcome& o) {
         api.matchStoreStreets("", "", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/match/merchant/storecode", "", false},
};

// Hears what an operation reports, as the address search does.
class RecordingOperationDelegate : public KZRequestOperationDelegate {
public:
    void didFinishWithResponse(const std::shared_ptr<KZRequestOperation>&, const NSHTTPURLResponse&,
                               const NSData& receiveData) override {
        // Counted, not just flagged, so that a test can tell one report from two.
        ++finishes;
        // Kept as raw bytes, so that a test can compare the reply with exactly what was served.
        body.assign(receiveData.begin(), receiveData.end());
    }
    void didFailWithError(const std::shared_ptr<KZRequestOperation>&, const NSError& error) override {
        ++failures;
        errorCode = error.code();
    }
    // True after either outcome, so a wait on it also ends when the unexpected one comes.
    bool ended() const { return finishes + failures > 0; }

    int finishes = 0;
    int failures = 0;
    std::string body;
    NSInteger errorCode = 0;
};

}  // namespace

class StoreApiTest : public PipelineFixture {
protected:
    // Every request over, with whatever callbacks it was going to make.
    bool requestsEnded() {
        return loop.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
    }
};

TEST_F(StoreApiTest, EveryStoreRequestReachesItsPathWithItsParameters) {
    for (const StoreCase& c : kStoreCases) {
        SCOPED_TRACE(c.name);
        // The delegate outlives the row, so without this reset the time stamp of the row before
        // would satisfy the last check.
        delegate->setTimeInterval(0);
        ServiceOutcome outcome;
        // The reply carries two marks for the central handling: a time stamp that must reach the
        // delegate, and a null member that must read as absent in the reply handed on.
        const auto sent = runCase(c, outcome, Reply::json(R"({"code":200,"timestamp":2000000,"gone":null})"));
        ASSERT_TRUE(sent);
        ASSERT_EQ(outcome.responses, 1);
        EXPECT_FALSE(outcome.reply["gone"]) << "the central handling ran";
        EXPECT_EQ(delegate->timeInterval(), 2000000);
    }
}

// Whatever is typed stays inside its own segment of the address: no "/" adds one, no ".." climbs one.
TEST_F(StoreApiTest, TheAddressMatchPutsEachValueIntoOneSegment) {
    const struct {
        const char* province;
        const char* city;
        const char* address;
        const char* path;
    } cases[] = {
        {"31", "310100", "a/b c", "/v2.1/plumora/match/merchant/rang/31/310100/a%2Fb%20c"},
        {"31", "310100", "", "/v2.1/plumora/match/merchant/rang/31/310100/"},
        {"3/1", "..", "南京路?x=1#y", "/v2.1/plumora/match/merchant/rang/3%2F1/%2E%2E/%E5%8D%97%E4%BA%AC%E8%B7%AF%3Fx%3D1%23y"},
        {"", "", "..", "/v2.1/plumora/match/merchant/rang///%2E%2E"},
        {"31", "310100", "Lane 5,No.8", "/v2.1/plumora/match/merchant/rang/31/310100/Lane%205%2CNo.8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Forgets the row before, so that the count of one below speaks for this row alone.
        standIn.clearRequests();
        standIn.on(c.path, [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });
        auto watcher = std::make_shared<RecordingOperationDelegate>();
        auto operation = std::make_shared<StoreApi>()->addressSearchStore(c.province, c.city, c.address, nullptr, nullptr);
        ASSERT_TRUE(operation);
        operation->setDelegate(watcher);
        ASSERT_TRUE(loop.runUntil([&] { return watcher->ended(); }, 60.0));
        ASSERT_EQ(standIn.requestCount(), 1u);
        const StandInRequest r = standIn.lastRequest();
        EXPECT_EQ(r.target, c.path);
        EXPECT_TRUE(r.body.empty()) << "no parameters";
    }
}

// The address search reads the reply as the operation's delegate; the callbacks it was given never run,
// while the central handling still does.
TEST_F(StoreApiTest, TheAddressMatchReportsToTheOperationsDelegateOnly) {
    const std::string body = R"({"code":200,"timestamp":2000000,"matches":[{"area":"A","distance":12.5}]})";
    standIn.on("match/merchant/rang/31/310100/x", [body](const StandInRequest&) { return Reply::json(body); });
    ServiceOutcome given;
    auto watcher = std::make_shared<RecordingOperationDelegate>();
    auto operation = std::make_shared<StoreApi>()->addressSearchStore("31", "310100", "x", given.response(),
                                                                      given.failure());
    ASSERT_TRUE(operation);
    operation->setDelegate(watcher);
    ASSERT_TRUE(loop.runUntil([&] { return watcher->ended(); }, 60.0));
    EXPECT_EQ(watcher->finishes, 1);
    EXPECT_EQ(watcher->body, body);
    EXPECT_EQ(delegate->timeInterval(), 2000000);
    // The delegate may hear before the operation has left the queue, so a stray callback could
    // still come until the queue is empty.
    ASSERT_TRUE(requestsEnded());
    EXPECT_EQ(given.responses + given.failures, 0);

    standIn.on("match/merchant/rang/31/310100/y", [](const StandInRequest&) { return Reply::status(500); });
    ServiceOutcome failed;
    auto failureWatcher = std::make_shared<RecordingOperationDelegate>();
    auto failing = std::make_shared<StoreApi>()->addressSearchStore("31", "310100", "y", failed.response(),
                                                                    failed.failure());
    failing->setDelegate(failureWatcher);
    ASSERT_TRUE(loop.runUntil([&] { return failureWatcher->ended(); }, 60.0));
    EXPECT_EQ(failureWatcher->errorCode, 500);
    ASSERT_TRUE(requestsEnded());
    EXPECT_EQ(failed.responses + failed.failures, 0);
}

TEST_F(StoreApiTest, ATransportFailureReachesTheFailureCallback) {
    standIn.on("mall/position", [](const StandInRequest&) { return Reply::closeConnection(); });
    ServiceOutcome outcome;
    // The test keeps neither the StoreApi nor the operation, and the failure must arrive all the
    // same.
    std::make_shared<StoreApi>()->nearestStore(121.47, 31.23, outcome.response(), outcome.failure());
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome.responses, 0);
    EXPECT_EQ(outcome.failures, 1);
}
