#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSURLConnection.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/TestHome.h"

using ::testing::ElementsAre;

namespace {

NSData bytesOf(const std::string& text) { return NSData(text.begin(), text.end()); }
std::string textOf(const NSData& data) { return std::string(data.begin(), data.end()); }

NSURLRequest requestFor(const std::string& url) { return NSURLRequest(NSURL::URLWithString(url)); }

// Gives a 200 answer with two headers and no freshness, for tests that store directly without a
// connection.
NSCachedURLResponse answer(const std::string& url, const std::string& body,
                           NSURLCacheStoragePolicy policy = NSURLCacheStorageAllowed) {
    // The parsed URL is dereferenced at once, so the text passed in must be a valid URL.
    return NSCachedURLResponse(NSHTTPURLResponse(*NSURL::URLWithString(url), 200,
                                                 {{"Content-Type", "text/plain"}, {"X-Trace", "7"}}),
                               bytesOf(body), {}, policy);
}

// Keeps what a connection reported; refuses caching when told to, as the kit does.
class Loader : public NSURLConnectionDataDelegate {
public:
    void didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& r) override {
        events.push_back("response");
        response = r;
    }
    void didReceiveData(NSURLConnection&, const NSData& data) override {
        // A run of pieces is logged as one "data", so the expected order of events does not depend
        // on how the network splits a body.
        if (events.empty() || events.back() != "data") events.push_back("data");
        body += textOf(data);
    }
    std::optional<NSCachedURLResponse> willCacheResponse(NSURLConnection&, const NSCachedURLResponse& proposed) override {
        events.push_back("cache?");
        // Refusing wins over storeAs when both are set.
        if (refuse) return std::nullopt;
        // Just the storage policy differs from what was proposed; response, bytes and user info
        // are carried over.
        if (storeAs) return NSCachedURLResponse(proposed.response(), proposed.data(), proposed.userInfo(), *storeAs);
        return proposed;
    }
    void connectionDidFinishLoading(NSURLConnection&) override { events.push_back("finish"); }
    void didFailWithError(NSURLConnection&, const NSError& e) override {
        events.push_back("fail");
        error = e;
    }
    // Looks at the last event alone, so it turns true at the end of a load and would turn false
    // again if another event followed.
    bool ended() const { return !events.empty() && (events.back() == "finish" || events.back() == "fail"); }

    bool refuse = false;
    std::optional<NSURLCacheStoragePolicy> storeAs;   // where the answer is to be kept, if not where proposed
    std::vector<std::string> events;
    // Empty until the headers arrive, and still empty after a load that fails before them.
    std::optional<NSHTTPURLResponse> response;
    std::string body;
    std::optional<NSError> error;
};

// Gives each test its own home folder and a server with four routes that differ in what the cache
// may do with them. A test installs its own cache, because capacities vary between tests.
class URLCacheTest : public ServiceStandInFixture {
protected:
    void SetUp() override {
        // The routes below are added to the base fixture's server, so its set-up comes first.
        ServiceStandInFixture::SetUp();
        // The four routes are fresh for 60 s, without any stated freshness, an error status, and
        // forbidden to be stored.
        standIn.on("/goods", [](const StandInRequest&) {
            return StandInReply::text("goods list").withHeader("Cache-Control", "max-age=60");
        });
        standIn.on("/plain", [](const StandInRequest&) { return StandInReply::text("plain"); });
        standIn.on("/missing", [](const StandInRequest&) { return StandInReply::text("gone", "text/plain", 404); });
        standIn.on("/private", [](const StandInRequest&) {
            return StandInReply::text("secret").withHeader("Cache-Control", "no-store");
        });
    }

    std::string folder() const { return home.path() + "/Library/Caches/URLCache"; }
    // Makes a new cache over the same folder at each call, so a second call sees the files the
    // first one left but none of its memory. The defaults are 1 MiB of memory and 4 MiB of disk.
    std::shared_ptr<NSURLCache> installCache(NSUInteger memory = 1 << 20, NSUInteger disk = 4 << 20) {
        auto cache = std::make_shared<NSURLCache>(memory, disk, folder());
        NSURLCache::setSharedURLCache(cache);
        return cache;
    }
    size_t filesOnDisk() const {
        size_t n = 0;
        // The comparison adds 1 for a .cached file and 0 for anything else. The iterator throws if
        // the folder does not exist.
        for (const auto& entry : std::filesystem::directory_iterator(folder())) n += entry.path().extension() == ".cached";
        return n;
    }

    // Runs one request to its end and returns the delegate for inspection. A fresh Loader is made
    // per call unless one is given; a given one must be unused, or its old "finish" would end the
    // wait at once.
    std::shared_ptr<Loader> load(const NSURLRequest& request, std::shared_ptr<Loader> loader = std::make_shared<Loader>()) {
        NSURLConnection::connectionWithRequest(request, loader);
        // The delegate is called as the main run loop turns, so the wait has to turn it rather
        // than sleep. A timeout marks the test failed but still returns the loader.
        EXPECT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return loader->ended(); }, 60.0));
        // The answer is stored off the main thread a moment after the delegate hears the end.
        EXPECT_TRUE(NSRunLoop::mainRunLoop().runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, 60.0));
        return loader;
    }
    NSURLRequest get(const std::string& path, NSURLRequestCachePolicy policy = NSURLRequestUseProtocolCachePolicy) const {
        return NSURLRequest(NSURL::URLWithString(standIn.url(path)), policy);
    }

    TestHome home;
};

// ---- What a connection stores

TEST_F(URLCacheTest, AGetAnswerIsStoredAndServedAgainWithoutTheNetwork) {
    auto cache = installCache();
    auto first = load(get("/goods"));
    // The delegate is asked about caching after the whole body and before the end is reported.
    EXPECT_THAT(first->events, ElementsAre("response", "data", "cache?", "finish"));

    // The lookup uses a newly built request, so the answer is found by what the request says and
    // not by the object that loaded it.
    auto stored = cache->cachedResponseForRequest(get("/goods"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->response().statusCode(), 200);
    EXPECT_EQ(stored->response().valueForHTTPHeaderField("Cache-Control"), "max-age=60");
    EXPECT_EQ(textOf(stored->data()), "goods list");
    EXPECT_GT(cache->currentMemoryUsage(), 0u);
    EXPECT_GT(cache->currentDiskUsage(), 0u);

    auto again = std::make_shared<Loader>();
    // Started by hand rather than through load, because the next check must run before the loop
    // turns.
    NSURLConnection::connectionWithRequest(get("/goods", NSURLRequestReturnCacheDataElseLoad), again);
    EXPECT_TRUE(again->events.empty()) << "a stored answer still comes on a later turn of the loop";
    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return again->ended(); }, 60.0));
    // There is no "cache?" this time: an answer that came from the cache is not offered to it
    // again.
    EXPECT_THAT(again->events, ElementsAre("response", "data", "finish"));
    EXPECT_EQ(again->body, "goods list");
    EXPECT_EQ(again->response->statusCode(), 200);
    EXPECT_EQ(standIn.requestCount(), 1u);
}

// An answer the cache gives reaches its delegate as the cache's own bytes, shared rather than copied
// (a photo's megabytes, on the main thread).
TEST_F(URLCacheTest, AStoredAnswerReachesItsDelegateAsTheCachesOwnBytes) {
    // Takes the overload that receives shared bytes and holds on to each pointer. The using
    // declaration keeps the plain overload visible, which overriding one of the two would
    // otherwise hide.
    class Keeper : public Loader {
    public:
        using Loader::didReceiveData;
        void didReceiveData(NSURLConnection& connection, const std::shared_ptr<const NSData>& data) override {
            pieces.push_back(data);
            // Passing the bytes on keeps the body and the event log filled as in a plain Loader.
            Loader::didReceiveData(connection, *data);
        }
        std::vector<std::shared_ptr<const NSData>> pieces;
    };
    auto cache = installCache();
    load(get("/goods"));
    const auto stored = cache->cachedResponseForRequest(get("/goods"));
    ASSERT_TRUE(stored);

    // The cast is valid because load returns the very object it was given, here a Keeper.
    auto again = std::static_pointer_cast<Keeper>(load(get("/goods", NSURLRequestReturnCacheDataElseLoad), std::make_shared<Keeper>()));
    EXPECT_EQ(again->body, "goods list");
    ASSERT_EQ(again->pieces.size(), 1u);
    // Compares addresses, not contents: a copy would hold equal bytes and still fail.
    EXPECT_EQ(again->pieces[0].get(), stored->sharedData().get());
    EXPECT_EQ(standIn.requestCount(), 1u);
}

// A body larger than the cache keeps of one answer (a twentieth of its larger capacity) is not
// gathered for it as it comes, nor offered: its delegate alone holds it.
TEST_F(URLCacheTest, AnAnswerLargerThanTheCacheKeepsIsNeitherGatheredNorOffered) {
    auto cache = installCache(1 << 20, 2 << 20);
    // The larger capacity is the disk's: 2097152 / 20 gives 104857 in whole numbers. The memory's
    // 1 MiB would have given 52428.
    ASSERT_EQ(cache->largestKept(), (2u << 20) / 20);
    // The sizes are 100, 104857 and 104858, so the limit itself is still offered and one byte more
    // is not.
    for (const size_t size : {size_t{100}, cache->largestKept(), cache->largestKept() + 1}) {
        SCOPED_TRACE(size);
        // Each size has its own path, so no answer stored in an earlier round can serve a later
        // one.
        const std::string path = "/body" + std::to_string(size);
        standIn.on(path, [size](const StandInRequest&) { return StandInReply::text(std::string(size, 'x')); });
        auto loader = load(get(path));
        const bool offered = std::find(loader->events.begin(), loader->events.end(), "cache?") != loader->events.end();
        EXPECT_EQ(offered, size <= cache->largestKept());
        // Being too large for the cache must not cost the delegate any of the body.
        EXPECT_EQ(loader->body.size(), size);
    }
}

TEST_F(URLCacheTest, AnAnswerTheDelegateRefusesIsNotStored) {
    auto cache = installCache();
    auto refusing = std::make_shared<Loader>();
    refusing->refuse = true;
    load(get("/goods"), refusing);
    EXPECT_THAT(refusing->events, ElementsAre("response", "data", "cache?", "finish"));
    EXPECT_FALSE(cache->cachedResponseForRequest(get("/goods")));
    // Zero use in both places shows that nothing was put in and merely hidden from the lookup.
    EXPECT_EQ(cache->currentMemoryUsage(), 0u);
    EXPECT_EQ(cache->currentDiskUsage(), 0u);
    EXPECT_EQ(filesOnDisk(), 0u);
}

// One request whose answer must stay out of the cache, with the name its test carries.
struct NotOffered {
    const char* name;
    const char* method;
    const char* path;
};

// Named in test output by the case, not by the struct's bytes (which hold addresses).
void PrintTo(const NotOffered& c, std::ostream* os) { *os << c.name; }

class URLCacheNotOfferedTest : public URLCacheTest, public ::testing::WithParamInterface<NotOffered> {};

// Runs with an ordinary delegate that would accept caching, so what keeps the answer out is the
// connection's own choice before the delegate is asked.
TEST_P(URLCacheNotOfferedTest, IsNeitherOfferedNorStored) {
    auto cache = installCache();
    NSURLRequest request = get(GetParam().path);
    request.setHTTPMethod(GetParam().method);
    auto loader = load(request);
    // An error status such as 404 is still a completed load, so it ends in "finish" and not
    // "fail".
    EXPECT_EQ(loader->events.back(), "finish");
    EXPECT_THAT(loader->events, testing::Not(testing::Contains("cache?")));
    // The lookup is a GET even for the POST case, so an answer to a POST kept under its URL alone
    // would be caught.
    EXPECT_FALSE(cache->cachedResponseForRequest(get(GetParam().path)));
    EXPECT_EQ(cache->currentMemoryUsage() + cache->currentDiskUsage(), 0u);
}

// Each case has one reason to be left out. The POST goes to /goods, whose GET answer is stored, so
// there the method alone decides.
INSTANTIATE_TEST_SUITE_P(Answers, URLCacheNotOfferedTest,
                         ::testing::Values(NotOffered{"Post", "POST", "/goods"},
                                           NotOffered{"ErrorStatus", "GET", "/missing"},
                                           NotOffered{"NoStore", "GET", "/private"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Cache policies

TEST_F(URLCacheTest, TheProtocolPolicyServesAStoredAnswerOnlyWhileItIsFresh) {
    // Installed before the loads, so that the time of storing and the later age both come from
    // this clock and 60 s pass without waiting.
    auto clock = ManualClock::installNew();
    installCache();
    load(get("/goods"));
    load(get("/plain"));
    ASSERT_EQ(standIn.requestCount(), 2u);

    EXPECT_EQ(load(get("/goods"))->body, "goods list");
    EXPECT_EQ(standIn.requestCount(), 2u) << "fresh for 60 s: served from the cache";

    // Having a stored answer is not enough under this policy: /plain states no max-age, so it is
    // loaded a second time.
    load(get("/plain"));
    EXPECT_EQ(standIn.requestsTo("/plain").size(), 2u) << "no freshness given: loaded again";

    // The clock has not moved, so the stored answer is still fresh here and only the policy sends
    // the request out.
    load(get("/goods", NSURLRequestReloadIgnoringLocalCacheData));
    EXPECT_EQ(standIn.requestsTo("/goods").size(), 2u) << "reload goes to the network even when fresh";

    // 61 s is one past max-age=60. The third request is the first load, the reload and this one.
    clock->advance(61);
    load(get("/goods"));
    EXPECT_EQ(standIn.requestsTo("/goods").size(), 3u) << "stale after 60 s";
}

TEST_F(URLCacheTest, DontLoadFailsWithoutAStoredAnswerAndNeverAsksTheNetwork) {
    installCache();
    auto loader = load(get("/goods", NSURLRequestReturnCacheDataDontLoad));
    // The failure comes alone, with no response or data before it.
    EXPECT_THAT(loader->events, ElementsAre("fail"));
    EXPECT_EQ(loader->error->code(), NSURLErrorResourceUnavailable);

    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;
    // The synchronous call must fail in the same way: no data returned, and the reason given
    // through the error.
    EXPECT_FALSE(NSURLConnection::sendSynchronousRequest(get("/goods", NSURLRequestReturnCacheDataDontLoad),
                                                         &response, &error));
    EXPECT_EQ(error->code(), NSURLErrorResourceUnavailable);
    // Counted after both calls, so it covers the delegate's path and the synchronous one.
    EXPECT_EQ(standIn.requestCount(), 0u);
}

TEST_F(URLCacheTest, ASynchronousGetStoresAndReadsTheSharedCache) {
    auto cache = installCache();
    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;
    auto data = NSURLConnection::sendSynchronousRequest(get("/plain"), &response, &error);
    ASSERT_TRUE(data);
    // Looked up straight after the call with no turn of the run loop between, so the answer must
    // be findable once the call returns.
    ASSERT_TRUE(cache->cachedResponseForRequest(get("/plain")));

    // /plain states no freshness and the default policy would load it again; this policy takes a
    // stored answer whatever its age.
    data = NSURLConnection::sendSynchronousRequest(get("/plain", NSURLRequestReturnCacheDataElseLoad), &response, &error);
    ASSERT_TRUE(data);
    EXPECT_EQ(textOf(*data), "plain");
    EXPECT_EQ(response->statusCode(), 200);
    EXPECT_EQ(standIn.requestCount(), 1u);
}

// ---- The cache itself

TEST_F(URLCacheTest, TheDiskPartOutlivesTheCacheObject) {
    // The length is passed because the bytes hold a NUL, at which a plain literal would stop. The
    // 14 bytes are the 13 written ones and the literal's closing NUL. The line feeds matter too,
    // as the file's head ends at the first one.
    const std::string body("PNG\0\n\r\nbinary", 14);
    // Stored under a URL with a fragment and looked up without it below, so the fragment must play
    // no part in matching.
    installCache()->storeCachedResponse(answer("http://127.0.0.1/sprite.png", body),
                                        requestFor("http://127.0.0.1/sprite.png#fragment-ignored"));
    NSURLCache::setSharedURLCache(nullptr);

    // A memory capacity of 0 leaves the disk as the one place the answer can come from.
    NSURLCache reopened(0, 4 << 20, folder());
    auto found = reopened.cachedResponseForRequest(requestFor("http://127.0.0.1/sprite.png"));
    ASSERT_TRUE(found);
    EXPECT_EQ(textOf(found->data()), body);
    EXPECT_EQ(found->response().statusCode(), 200);
    EXPECT_EQ(found->response().MIMEType(), "text/plain");
    EXPECT_THAT(found->response().allHeaderFields().allKeys(), ElementsAre("Content-Type", "X-Trace"));
    // Use on disk counts the stored head as well as the body, so it exceeds the body's 14 bytes.
    EXPECT_GT(reopened.currentDiskUsage(), body.size());
}

// Stores 100 answers of 1000 bytes and more in 40000 bytes, so many must be evicted. A twentieth
// of the capacity is 2000, which leaves each answer room for its head.
TEST_F(URLCacheTest, TheDiskKeepsWithinItsCapacityEvictingTheLeastRecentlyUsed) {
    const NSUInteger capacity = 40000;
    NSURLCache cache(0, capacity, folder());
    auto url = [](int i) { return "http://127.0.0.1/item/" + std::to_string(i); };
    for (int i = 0; i < 100; ++i) {
        cache.storeCachedResponse(answer(url(i), std::string(1000, 'x')), requestFor(url(i)));
        ASSERT_LE(cache.currentDiskUsage(), capacity) << "after " << i;
        // This lookup is part of the set-up as well as a check: it makes answer 0 recently used in
        // every round, so answer 1 becomes the first to go.
        ASSERT_TRUE(cache.cachedResponseForRequest(requestFor(url(0)))) << "used every time, so kept";
    }
    EXPECT_FALSE(cache.cachedResponseForRequest(requestFor(url(1))));
    EXPECT_TRUE(cache.cachedResponseForRequest(requestFor(url(99))));
    // One answer takes at most 2000 bytes, so staying above 38000 shows that eviction stops as
    // soon as there is room.
    EXPECT_GT(cache.currentDiskUsage(), capacity - 2000) << "full, not emptied";

    // Sums every file in the folder, whatever its extension, so stray files would show as a
    // difference.
    NSUInteger onDisk = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) onDisk += entry.file_size();
    EXPECT_EQ(cache.currentDiskUsage(), onDisk) << "evicted answers leave no files behind";

    NSURLCache reopened(0, capacity, folder());
    // A cache opened on an existing folder must count what is already there, or its capacity would
    // not hold after a restart.
    EXPECT_EQ(reopened.currentDiskUsage(), onDisk);
    EXPECT_TRUE(reopened.cachedResponseForRequest(requestFor(url(0))));

    // Lowering the capacity evicts at once, without waiting for the next store. Answer 99 was
    // among the last used, so it survives the halving.
    reopened.setDiskCapacity(capacity / 2);
    EXPECT_LE(reopened.currentDiskUsage(), capacity / 2);
    EXPECT_TRUE(reopened.cachedResponseForRequest(requestFor(url(99))));
}

// 60 bodies of 500 bytes make 30000 against a capacity of 20000, so the oldest must go. With a
// disk capacity of 0 nothing evicted from memory can be found again in a file.
TEST_F(URLCacheTest, MemoryKeepsWithinItsCapacity) {
    NSURLCache cache(20000, 0, folder());
    auto url = [](int i) { return "http://127.0.0.1/item/" + std::to_string(i); };
    for (int i = 0; i < 60; ++i) cache.storeCachedResponse(answer(url(i), std::string(500, 'x')), requestFor(url(i)));
    EXPECT_LE(cache.currentMemoryUsage(), 20000u);
    // The lower bound rules out a cache that empties itself when it is full.
    EXPECT_GT(cache.currentMemoryUsage(), 15000u);
    EXPECT_FALSE(cache.cachedResponseForRequest(requestFor(url(0))));
    EXPECT_TRUE(cache.cachedResponseForRequest(requestFor(url(59))));
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
    EXPECT_EQ(filesOnDisk(), 0u);
}

TEST_F(URLCacheTest, AnAnswerOverATwentiethOfACapacityIsNotKeptThere) {
    // With both capacities at 100000 the limit is 5000 in each place: a body of 6000 fits neither,
    // while 4000 leaves room for the head.
    NSURLCache cache(100000, 100000, folder());
    cache.storeCachedResponse(answer("http://127.0.0.1/big", std::string(6000, 'x')), requestFor("http://127.0.0.1/big"));
    EXPECT_FALSE(cache.cachedResponseForRequest(requestFor("http://127.0.0.1/big")));
    cache.storeCachedResponse(answer("http://127.0.0.1/small", std::string(4000, 'x')),
                              requestFor("http://127.0.0.1/small"));
    EXPECT_TRUE(cache.cachedResponseForRequest(requestFor("http://127.0.0.1/small")));
}

// A storage policy with the places where an answer under it is expected.
struct PolicyCase {
    const char* name;
    NSURLCacheStoragePolicy policy;
    bool inMemory;
    bool onDisk;
};

class URLCacheStoragePolicyTest : public URLCacheTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(URLCacheStoragePolicyTest, KeepsTheAnswerWhereItsPolicyAllows) {
    // Both places have ample room, so the policy alone decides where the answer goes.
    NSURLCache cache(1 << 20, 1 << 20, folder());
    cache.storeCachedResponse(answer("http://127.0.0.1/a", "body", GetParam().policy), requestFor("http://127.0.0.1/a"));
    // Both sides are truth values: any use at all must match the expected place.
    EXPECT_EQ(cache.currentMemoryUsage() > 0, GetParam().inMemory);
    EXPECT_EQ(cache.currentDiskUsage() > 0, GetParam().onDisk);
    EXPECT_EQ(filesOnDisk(), GetParam().onDisk ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Policies, URLCacheStoragePolicyTest,
                         ::testing::Values(PolicyCase{"Allowed", NSURLCacheStorageAllowed, true, true},
                                           PolicyCase{"InMemoryOnly", NSURLCacheStorageAllowedInMemoryOnly, true, false},
                                           PolicyCase{"OnDiskOnly", NSURLCacheStorageAllowedOnDiskOnly, false, true},
                                           PolicyCase{"NotAllowed", NSURLCacheStorageNotAllowed, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture's answer kept on disk only, as a connection's delegate chooses it: the copy the cache
// held in memory of that URL goes, and the answer is served from disk, now and at a later launch,
// without ever coming into memory. One too large for the disk is kept nowhere.
TEST_F(URLCacheTest, AnAnswerKeptOnDiskOnlyNeverComesIntoMemory) {
    auto cache = installCache();
    load(get("/goods"));
    ASSERT_GT(cache->currentMemoryUsage(), 0u);
    auto onDisk = std::make_shared<Loader>();
    onDisk->storeAs = NSURLCacheStorageAllowedOnDiskOnly;
    // The answer from the first load is still fresh, so without the reload policy it would be
    // served from the cache and the delegate would never be asked where to keep it.
    load(get("/goods", NSURLRequestReloadIgnoringLocalCacheData), onDisk);
    EXPECT_EQ(cache->currentMemoryUsage(), 0u) << "the copy in memory went";
    // Still one file: the new answer took the place of the old one for the same URL.
    EXPECT_EQ(filesOnDisk(), 1u);

    // The first round reads through the cache that stored the answer, the second through one newly
    // opened on the same folder.
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        auto served = load(get("/goods"));
        EXPECT_EQ(served->body, "goods list");
        // The two requests are the ones made before the loop; neither round adds another.
        EXPECT_EQ(standIn.requestsTo("/goods").size(), 2u) << "served from disk";
        const auto found = cache->cachedResponseForRequest(get("/goods"));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->storagePolicy(), NSURLCacheStorageAllowedOnDiskOnly);
        EXPECT_EQ(cache->currentMemoryUsage(), 0u) << "read from disk, and left there";
        NSURLCache::setSharedURLCache(nullptr);
        cache = installCache();
    }

    // 2000 bytes of disk allow 100 for one answer, so 500 is too many. Memory would have room for
    // it, but the policy bars it from there.
    auto tooLarge = installCache(1 << 20, 20 * 100);
    tooLarge->storeCachedResponse(answer("http://127.0.0.1/big", std::string(500, 'x'), NSURLCacheStorageAllowedOnDiskOnly),
                                  requestFor("http://127.0.0.1/big"));
    EXPECT_FALSE(tooLarge->cachedResponseForRequest(requestFor("http://127.0.0.1/big")));
    EXPECT_EQ(tooLarge->currentMemoryUsage(), 0u);
}

// A stored answer is read from disk off the main thread: with its file a pipe that gives its bytes
// only once the main thread has turned, the load still comes back whole. Read on the main thread,
// the turn never comes until the pipe gives up waiting, and the file is read first.
TEST_F(URLCacheTest, AStoredAnswerIsReadOffTheMainThread) {
    auto cache = installCache();
    auto first = std::make_shared<Loader>();
    // Kept on disk only, so that no copy in memory can serve the later load without touching the
    // file.
    first->storeAs = NSURLCacheStorageAllowedOnDiskOnly;
    load(get("/goods"), first);
    ASSERT_EQ(filesOnDisk(), 1u);
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) file = entry.path();
    std::string stored;
    {
        std::ifstream in(file, std::ios::binary);
        stored.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The bytes have been read out above, and the name must be free because mkfifo fails on an
    // existing path.
    std::filesystem::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);

    std::mutex mutex;
    std::condition_variable turned;
    bool mainTurned = false;
    // Written by the writer thread and read here after the join, which makes the unlocked read
    // sound.
    bool turnedBeforeTheRead = false;
    std::thread writer([&] {
        {
            std::unique_lock lock(mutex);
            // Gives the predicate's value at the end of the wait: true if the main thread turned,
            // false after 20 s. Either way the bytes are written afterwards, so a read that blocks
            // the main thread ends in a failed check and not in a hang.
            turnedBeforeTheRead = turned.wait_for(lock, std::chrono::seconds(20), [&] { return mainTurned; });
        }
        // Opening a pipe for writing blocks until a reader opens it. The stream closes as the
        // lambda ends, which gives the reader its end of file.
        std::ofstream out(file, std::ios::binary);
        out.write(stored.data(), static_cast<std::streamsize>(stored.size()));
    });
    auto again = std::make_shared<Loader>();
    NSURLConnection::connectionWithRequest(get("/goods"), again);
    // Queued after the connection has started, so a read made on the main thread would block
    // before this could run.
    DispatchQueue::main()->async([&] {
        std::lock_guard lock(mutex);
        mainTurned = true;
        turned.notify_all();
    });
    // The limit is longer than the writer's 20 s, so the writer gives up first.
    EXPECT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return again->ended(); }, 60.0));
    // The thread uses this function's locals by reference, so it has to end before they do.
    writer.join();
    EXPECT_TRUE(turnedBeforeTheRead) << "the main thread waited on the file";
    EXPECT_EQ(again->body, "goods list");
    EXPECT_EQ(standIn.requestsTo("/goods").size(), 1u) << "served from disk";
}

TEST_F(URLCacheTest, RemovingForgetsAnswersInMemoryAndOnDisk) {
    NSURLCache cache(1 << 20, 1 << 20, folder());
    for (const char* url : {"http://127.0.0.1/a", "http://127.0.0.1/b"}) {
        cache.storeCachedResponse(answer(url, "body"), requestFor(url));
    }
    cache.removeCachedResponseForRequest(requestFor("http://127.0.0.1/a"));
    EXPECT_FALSE(cache.cachedResponseForRequest(requestFor("http://127.0.0.1/a")));
    // One file is left, the other URL's: removing one answer must not touch its neighbours.
    EXPECT_EQ(filesOnDisk(), 1u);

    cache.removeAllCachedResponses();
    EXPECT_FALSE(cache.cachedResponseForRequest(requestFor("http://127.0.0.1/b")));
    EXPECT_EQ(cache.currentMemoryUsage(), 0u);
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
    EXPECT_EQ(filesOnDisk(), 0u);
}

// ---- Hostile answers and damaged files

TEST_F(URLCacheTest, HeaderBytesThatAreNoUTF8AreStoredAndReadBackAsTheyCame) {
    // The byte E9 on its own is not valid UTF-8, so a head written as JSON text cannot simply hold
    // it as it is.
    standIn.on("/shop", [](const StandInRequest&) {
        return StandInReply::text("shop page").withHeader("Cache-Control", "max-age=60").withHeader("X-Shop", "caf\xE9");
    });
    installCache();
    auto first = load(get("/shop"));
    ASSERT_EQ(first->events.back(), "finish");
    EXPECT_EQ(first->response->valueForHTTPHeaderField("X-Shop"), "caf\xE9");
    EXPECT_EQ(filesOnDisk(), 1u);
    NSURLCache::setSharedURLCache(nullptr);

    // A later launch reads it from disk.
    NSURLCache reopened(0, 4 << 20, folder());
    auto found = reopened.cachedResponseForRequest(get("/shop"));
    ASSERT_TRUE(found);
    EXPECT_EQ(textOf(found->data()), "shop page");
    EXPECT_EQ(found->response().valueForHTTPHeaderField("X-Shop"), "caf\xE9");
    EXPECT_EQ(found->response().valueForHTTPHeaderField("Cache-Control"), "max-age=60");

    // Every byte value, in names and values alike, comes back.
    std::string everyByte;
    // Gives bytes 1 to 255 in order, with a space in place of byte 10, because a line feed would
    // end a header.
    for (int c = 1; c < 256; ++c) everyByte.push_back(static_cast<char>(c == '\n' ? ' ' : c));
    // The name holds bytes that are not UTF-8, while X-Text holds a valid sequence, which must
    // come back as the same three bytes and not as one character.
    const NSCachedURLResponse odd(NSHTTPURLResponse(*NSURL::URLWithString("http://127.0.0.1/odd"), 200,
                                                    {{"X-\xFF\xC3", everyByte}, {"X-Text", "\xE4\xB8\xAD"}}),
                                  bytesOf("odd"));
    reopened.storeCachedResponse(odd, requestFor("http://127.0.0.1/odd"));
    // Opened after the store, so the answer is read from the file and not from the cache that
    // wrote it.
    NSURLCache again(0, 4 << 20, folder());
    auto oddFound = again.cachedResponseForRequest(requestFor("http://127.0.0.1/odd"));
    ASSERT_TRUE(oddFound);
    EXPECT_EQ(oddFound->response().allHeaderFields(), odd.response().allHeaderFields());
    EXPECT_EQ(textOf(oddFound->data()), "odd");
}

TEST_F(URLCacheTest, AMaxAgeBeyondAnyNumberIsTheLongestAge) {
    // 400 nines overflow a 64-bit integer and a double alike, whose largest value has 309 digits.
    // A parser that fell back to 0 would make the answer stale at once.
    standIn.on("/forever", [](const StandInRequest&) {
        return StandInReply::text("forever").withHeader("Cache-Control", "max-age=" + std::string(400, '9'));
    });
    auto clock = ManualClock::installNew();
    installCache();
    load(get("/forever"));
    EXPECT_EQ(load(get("/forever"))->body, "forever");
    // Ten years, 315360000 s, is far beyond an age that a small fallback value would allow.
    clock->advance(10 * 365 * 24 * 3600.0);
    NSURLCache::setSharedURLCache(nullptr);
    installCache();   // as at the next launch, from disk
    EXPECT_EQ(load(get("/forever"))->body, "forever");
    EXPECT_EQ(standIn.requestCount(), 1u) << "fresh all along";
}

// A stored answer whose head has one field changed by the case.
struct DamagedHead {
    const char* name;
    // Changes the parsed head in place, and may replace it altogether.
    std::function<void(nlohmann::json&)> damage;
};

// A std::function member cannot be printed in a useful way, so the case's name stands for it.
void PrintTo(const DamagedHead& c, std::ostream* os) { *os << c.name; }

class URLCacheDamagedFileTest : public URLCacheTest, public ::testing::WithParamInterface<DamagedHead> {};

TEST_P(URLCacheDamagedFileTest, IsDroppedAndTheRequestGoesToTheNetwork) {
    installCache();
    load(get("/goods"));
    ASSERT_EQ(filesOnDisk(), 1u);
    // Lets the shared cache go before the file is changed, so the next one starts from the files
    // and not from memory.
    NSURLCache::setSharedURLCache(nullptr);

    std::filesystem::path file;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) file = entry.path();
    std::string head;
    std::string body;
    {
        std::ifstream in(file, std::ios::binary);
        // Takes the first line as the head, without its line feed; what remains of the file is the
        // body, byte for byte.
        std::getline(in, head);
        body.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(body, "goods list");
    nlohmann::json parsed = nlohmann::json::parse(head);
    GetParam().damage(parsed);
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // cache opens the folder.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << parsed.dump() << "\n" << body;

    auto cache = installCache();
    EXPECT_FALSE(cache->cachedResponseForRequest(get("/goods")));
    EXPECT_EQ(filesOnDisk(), 0u) << "the damaged file is gone";
    EXPECT_EQ(load(get("/goods"))->body, "goods list");
    // Two requests: the first load, and the one that replaced the damaged answer.
    EXPECT_EQ(standIn.requestsTo("/goods").size(), 2u);
}

// The body stays as it was in each case, so the head alone gives the reason to drop the file. Some
// cases change a field's type, some remove a field, and others keep a proper type with a value
// that cannot be right, such as another URL's key or a length of -1.
INSTANTIATE_TEST_SUITE_P(
    Heads, URLCacheDamagedFileTest,
    ::testing::Values(
        DamagedHead{"KeyANumber", [](nlohmann::json& h) { h = {{"key", 1}}; }},
        DamagedHead{"KeyOfAnotherURL", [](nlohmann::json& h) { h["key"] = "http://127.0.0.1/other"; }},
        DamagedHead{"UrlAList", [](nlohmann::json& h) { h["url"] = nlohmann::json::array(); }},
        DamagedHead{"StatusAText", [](nlohmann::json& h) { h["status"] = "200"; }},
        DamagedHead{"HeadersAnObject", [](nlohmann::json& h) { h["headers"] = {{"a", "b"}}; }},
        DamagedHead{"AHeaderOfNumbers", [](nlohmann::json& h) { h["headers"] = {{1, 2}}; }},
        DamagedHead{"AHeaderNoByteGaveUs", [](nlohmann::json& h) { h["headers"] = {{"X-A", "\xE4\xB8\xAD"}}; }},
        DamagedHead{"StoredAtAText", [](nlohmann::json& h) { h["storedAt"] = "yesterday"; }},
        DamagedHead{"UserInfoANumber", [](nlohmann::json& h) { h["userInfo"] = 3; }},
        DamagedHead{"StoragePolicyAText", [](nlohmann::json& h) { h["storagePolicy"] = "disk"; }},
        DamagedHead{"StoragePolicyInMemoryOnly", [](nlohmann::json& h) { h["storagePolicy"] = 1; }},
        DamagedHead{"NoFormat", [](nlohmann::json& h) { h.erase("format"); }},
        DamagedHead{"NoLength", [](nlohmann::json& h) { h.erase("length"); }},
        DamagedHead{"LengthBelowZero", [](nlohmann::json& h) { h["length"] = -1; }},
        DamagedHead{"NotAnObject", [](nlohmann::json& h) { h = "goods"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Files of this process grow no larger than `bytes` while it lives, as on a disk with that much room
// left: a write past it fails (EFBIG) rather than raising SIGXFSZ.
class DiskFullPast {
public:
    // Saves the old limit and signal handling, then applies the new ones.
    explicit DiskFullPast(size_t bytes) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &before_), 0);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        // Comes before the limit is lowered, since the default action of SIGXFSZ ends the process.
        EXPECT_EQ(sigaction(SIGXFSZ, &ignore, &signalBefore_), 0);
        rlimit full = before_;
        // Lowers the soft limit alone. A process without privileges could not raise a lowered hard
        // limit again, and the destructor must be able to go back.
        full.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    }
    ~DiskFullPast() {
        // Undone in reverse order, so the signal is still ignored while the limit is in force.
        setrlimit(RLIMIT_FSIZE, &before_);
        sigaction(SIGXFSZ, &signalBefore_, nullptr);
    }
    // A copy would restore the settings a second time, perhaps after something else had changed
    // them.
    DiskFullPast(const DiskFullPast&) = delete;
    DiskFullPast& operator=(const DiskFullPast&) = delete;

private:
    rlimit before_{};
    struct sigaction signalBefore_ {};
};

// What is left of a stored answer's file (its head's line, its end included, then its body): by a
// crash or power cut that cut it, by a write over it, or by a disk that filled as it was written.
struct LeftFile {
    const char* name;
    // Builds the bytes that remain from the whole head, line feed included, and the whole body.
    std::function<std::string(const std::string& head, const std::string& body)> left;
    bool diskFull = false;   // what is left is all the disk took of the write
};

void PrintTo(const LeftFile& c, std::ostream* os) { *os << c.name; }

class URLCacheLeftFileTest : public URLCacheTest, public ::testing::WithParamInterface<LeftFile> {};

// Never served as the answer: the file goes, or none is left, and the answer is asked again whole.
TEST_P(URLCacheLeftFileTest, IsNotServedAndTheAnswerIsAskedAgain) {
    std::string body;
    while (body.size() < 900) body += "photo bytes " + std::to_string(body.size()) + ";";
    // Small enough that the stream still holds it all as it closes.
    ASSERT_LT(body.size(), 1024u);
    // The body comes to 904 bytes. An answer fresh for 600 s cannot be passed over later merely
    // for being stale.
    standIn.on("/photo", [body](const StandInRequest&) {
        return StandInReply::bytes(body, "image/jpeg").withHeader("Cache-Control", "max-age=600");
    });
    auto cache = installCache();
    load(get("/photo"));
    ASSERT_EQ(filesOnDisk(), 1u);
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) file = entry.path();
    std::string head;
    {
        std::ifstream in(file, std::ios::binary);
        std::getline(in, head);
        // getline drops the line feed, so it is put back to make the head's length match the
        // file's.
        head += '\n';
        ASSERT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);
    }
    const std::string left = GetParam().left(head, body);

    if (GetParam().diskFull) {
        // Emptying the cache first means that anything found in the folder afterwards came from
        // the failed write.
        cache->removeAllCachedResponses();
        {
            // The limit is the head plus 452 bytes, half the body, so the write runs out in the
            // middle of the body. load waits for the background work, so the storing happens while
            // the limit holds.
            DiskFullPast full(left.size());
            // A failed store must not disturb the load: the delegate still gets the whole body.
            EXPECT_EQ(load(get("/photo", NSURLRequestReloadIgnoringLocalCacheData))->body, body);
        }
        // Checks the whole folder and not just .cached files, so a partial file under another name
        // would be noticed too.
        EXPECT_TRUE(std::filesystem::is_empty(folder())) << "the failed write leaves no file, whole or not";
        EXPECT_EQ(cache->currentDiskUsage(), 0u);
    } else {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << left;
    }

    // As at the next launch.
    NSURLCache::setSharedURLCache(nullptr);
    cache = installCache();
    EXPECT_FALSE(cache->cachedResponseForRequest(get("/photo")));
    EXPECT_EQ(filesOnDisk(), 0u);
    // Taken as a starting count because the full-disk case has already made one request more than
    // the others.
    const size_t asked = standIn.requestsTo("/photo").size();
    EXPECT_EQ(load(get("/photo"))->body, body);
    EXPECT_EQ(standIn.requestsTo("/photo").size(), asked + 1) << "asked again";
}

// CutInTheHead takes away one byte, the line feed, so the head's text is whole but its line never
// ends. The two cuts in the body and the added bytes leave a good head whose body has the wrong
// length.
INSTANTIATE_TEST_SUITE_P(
    Files, URLCacheLeftFileTest,
    ::testing::Values(
        // A cut inside the head's text leaves no head to read; one at its line's end leaves all of it.
        LeftFile{"CutInTheHead", [](const std::string& head, const std::string&) { return head.substr(0, head.size() - 1); }},
        LeftFile{"CutInTheBody",
                 [](const std::string& head, const std::string& body) { return head + body.substr(0, body.size() / 2); }},
        LeftFile{"LongerThanItsHeadTells",
                 [](const std::string& head, const std::string& body) { return head + body + "written over"; }},
        LeftFile{"WrittenPastAFullDisk",
                 [](const std::string& head, const std::string& body) { return head + body.substr(0, body.size() / 2); },
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(URLCacheTest, TheSharedCacheIsTheOneInstalled) {
    auto cache = installCache(20 * 1024 * 1024, 50 * 1024 * 1024);
    EXPECT_EQ(NSURLCache::sharedURLCache(), cache);
    EXPECT_EQ(NSURLCache::sharedURLCache()->memoryCapacity(), 20971520u);
    EXPECT_EQ(NSURLCache::sharedURLCache()->diskCapacity(), 52428800u);
    NSURLCache::setSharedURLCache(nullptr);
    // With no cache installed, asking for the shared one still gives one, set up at the default
    // path under the home folder.
    auto fallback = NSURLCache::sharedURLCache();
    // The local pointer keeps the first cache alive, so the new one cannot happen to get the same
    // address.
    EXPECT_NE(fallback, cache);
    EXPECT_EQ(fallback->diskPath(), home.path() + "/Library/Caches/URLCache");
}

}  // namespace
