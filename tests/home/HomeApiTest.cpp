#include "home/HomeApi.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZFileCache.h"
#include "KZLibraries/KZRequestOperation.h"
#include "platform/foundation/PropertyListJSON.h"
#include "tests/core/PipelineFixture.h"

namespace {

constexpr const char* kTopList = "/v2.1/plumora/goods_category/toplist";
constexpr const char* kSubList = "/v2.1/plumora/goods_category/sublist";

class HomeApiTest : public PipelineFixture {
protected:
    // Every disk write the lists have asked for has happened.
    static void drainFileCache() {
        KZFileCache::sharedFileCache()->ioQueue()->sync([] {});
    }

    // The answer is awaited before the cache is drained, because the write is asked for only once
    // a reply is there to keep. After this returns, the next call can rely on the file.
    ServiceOutcome topList() {
        ServiceOutcome outcome;
        std::make_shared<HomeApi>()->mainClassificationList(outcome.response(), outcome.failure());
        EXPECT_TRUE(waitFor(outcome));
        drainFileCache();
        return outcome;
    }

    ServiceOutcome subList(int64_t cateId) {
        ServiceOutcome outcome;
        std::make_shared<HomeApi>()->subClassificationList(cateId, outcome.response(), outcome.failure());
        EXPECT_TRUE(waitFor(outcome));
        drainFileCache();
        return outcome;
    }

    // Sets the reply for a path until the next call for that path replaces it. The handler owns a
    // copy, so the caller's reply may go out of scope.
    void answer(const std::string& path, StandInReply reply) {
        standIn.on(path, [reply](const StandInRequest&) { return reply; });
    }
};

// Requests

using HomeCase = ServiceCase<HomeApi>;

// A row holds a name for the trace, the call, the expected path and the expected parameters,
// encoded and in order. The last flag is true where the call returns its operation and false where
// noOperation wraps it.
const HomeCase kServiceCases[] = {
    {"seckill page",
     noOperation([](HomeApi& a, ServiceOutcome& o) { a.seckillsWithPageIndex(3, o.response(), o.failure()); }),
     "/v2.1/plumora/seckill", "page_index=3", false},
    {"group page",
     noOperation([](HomeApi& a, ServiceOutcome& o) { a.groupsWithPageIndex(0, o.response(), o.failure()); }),
     "/v2.1/plumora/group", "page_index=0", false},
    {"category page from the category tree, web parameters after its own",
     [](HomeApi& a, ServiceOutcome& o) {
         // The call's own page_index and from win, so 9 and web give way to 2 and cate, while
         // brand and n are appended. The category id is 2^32 + 1, which would be sent as 1 if it
         // were cut to 32 bits.
         const Value web = Value::dictionary({{"page_index", "9"}, {"from", "web"}, {"brand", "a b"}, {"n", 7}});
         return a.categoriesWithPageIndex(2, 4294967297LL, "sort_price_asc", 1, true, web, o.response(), o.failure());
     },
     "/v2.1/plumora/categories",
     "page_index=2&category_id=4294967297&is_index_cate=1&sort=sort_price_asc&from=cate&brand=a%20b&n=7", true},
    {"category page without a sort",
     [](HomeApi& a, ServiceOutcome& o) {
         return a.categoriesWithPageIndex(0, 5, std::nullopt, 0, false, Value::dictionary({{"from", "web"}}),
                                          o.response(), o.failure());
     },
     "/v2.1/plumora/categories", "page_index=0&category_id=5&is_index_cate=0&from=web", true},
    {"category page, web parameters that are no dictionary",
     [](HomeApi& a, ServiceOutcome& o) {
         // An empty sort is not a missing one: it is sent as a bare sort=, while std::nullopt
         // leaves the key out.
         return a.categoriesWithPageIndex(1, 5, "", 0, false, Value::array({"x"}), o.response(), o.failure());
     },
     "/v2.1/plumora/categories", "page_index=1&category_id=5&is_index_cate=0&sort=", true},
    {"theme page",
     [](HomeApi& a, ServiceOutcome& o) { return a.themesWithPageIndex(1, 4, std::nullopt, o.response(), o.failure()); },
     "/v2.1/plumora/themes", "page_index=1&theme_id=4", true},
    {"theme page with a sort",
     [](HomeApi& a, ServiceOutcome& o) {
         return a.themesWithPageIndex(0, 4, "sort_time_desc", o.response(), o.failure());
     },
     "/v2.1/plumora/themes", "page_index=0&theme_id=4&sort=sort_time_desc", true},
    {"brand street", noOperation([](HomeApi& a, ServiceOutcome& o) { a.brandList(o.response(), o.failure()); }),
     "/v2.1/plumora/brandstreet/list", "", false},
    {"brand goods",
     [](HomeApi& a, ServiceOutcome& o) { return a.brandGoodsList(8, 2, "sort_time_asc", o.response(), o.failure()); },
     "/v2.1/plumora/brandstreet/goodslist", "brand_id=8&page_index=2&sort=sort_time_asc", true},
    {"brand goods without a sort",
     [](HomeApi& a, ServiceOutcome& o) { return a.brandGoodsList(8, 0, std::nullopt, o.response(), o.failure()); },
     "/v2.1/plumora/brandstreet/goodslist", "brand_id=8&page_index=0", true},
    {"top categories",
     [](HomeApi& a, ServiceOutcome& o) { return a.mainClassificationList(o.response(), o.failure()); }, kTopList, "",
     true},
    {"sub-categories",
     [](HomeApi& a, ServiceOutcome& o) { return a.subClassificationList(17, o.response(), o.failure()); }, kSubList,
     "cate_id=17", true},
    {"home modules", [](HomeApi& a, ServiceOutcome& o) { return a.homeModuleData(o.response(), o.failure()); },
     "/v2.1/wap/page/fetch", "position=APP_INDEX", true},
    {"store modules",
     [](HomeApi& a, ServiceOutcome& o) { return a.storeModuleDataWithStoreCode("S 01", o.response(), o.failure()); },
     "/v2.1/wap/page/fetch", "position=APP_DJ&mall_id=S%2001", true},
    {"store modules, empty store code",
     [](HomeApi& a, ServiceOutcome& o) { return a.storeModuleDataWithStoreCode("", o.response(), o.failure()); },
     "/v2.1/wap/page/fetch", "position=APP_DJ", true},
    {"store modules, no store code",
     [](HomeApi& a, ServiceOutcome& o) {
         // Unlike the sort, a missing store code and an empty one give the same request, without
         // mall_id.
         return a.storeModuleDataWithStoreCode(std::nullopt, o.response(), o.failure());
     },
     "/v2.1/wap/page/fetch", "position=APP_DJ", true},
    {"cart flush", noOperation([](HomeApi& a, ServiceOutcome& o) {
         a.clearCartGoodsWithoutStoreCode("S01", o.response(), o.failure());
     }),
     "/v2.1/plumora/cart/store/flush/S01", "", false},
    {"cart flush, a store code that would add segments", noOperation([](HomeApi& a, ServiceOutcome& o) {
         a.clearCartGoodsWithoutStoreCode("a/b c?d", o.response(), o.failure());
     }),
     "/v2.1/plumora/cart/store/flush/a%2Fb%20c%3Fd", "", false},
    {"cart flush, a store code that would climb", noOperation([](HomeApi& a, ServiceOutcome& o) {
         // Ordinary percent-encoding leaves dots alone, yet a segment of two dots means the parent
         // directory, so both dots are expected as %2E.
         a.clearCartGoodsWithoutStoreCode("..", o.response(), o.failure());
     }),
     "/v2.1/plumora/cart/store/flush/%2E%2E", "", false},
    {"search placeholder",
     noOperation([](HomeApi& a, ServiceOutcome& o) { a.searchPlaceholder(1, o.response(), o.failure()); }),
     "/v2.1/plumora/get_text", "text_id=1", false},
    {"hot search of a mall",
     noOperation([](HomeApi& a, ServiceOutcome& o) { a.hotSearchData("M1", o.response(), o.failure()); }),
     "/v2.1/plumora/hotsearch/list", "mall_id=M1", false},
    {"hot search, empty mall id",
     noOperation([](HomeApi& a, ServiceOutcome& o) { a.hotSearchData("", o.response(), o.failure()); }),
     "/v2.1/plumora/hotsearch/list", "", false},
    {"hot search, no mall id",
     noOperation([](HomeApi& a, ServiceOutcome& o) { a.hotSearchData(std::nullopt, o.response(), o.failure()); }),
     "/v2.1/plumora/hotsearch/list", "", false},
};

TEST_F(HomeApiTest, EveryRequestReachesItsPathWithItsParameters) {
    for (const HomeCase& c : kServiceCases) {
        SCOPED_TRACE(c.name);
        ServiceOutcome outcome;
        const auto sent = runCase(c, outcome, Reply::json(R"({"code":200,"gone":null})"));
        ASSERT_TRUE(sent);
        const StandInRequest& r = *sent;
        EXPECT_EQ(r.header("x-http-devicetype"), "iphone");

        ASSERT_EQ(outcome.responses, 1);
        EXPECT_EQ(outcome.reply["code"].integerValue(), 200);
        EXPECT_FALSE(outcome.reply["gone"]) << "the central handling ran";
    }
}

// The category tree's fallback on its last good list

// The document on disk reads back as the reply the caller saw (after the central handling), and
// takes a few times the reply's bytes however deep the reply nests.
TEST_F(HomeApiTest, TopListKeepsItsGoodReplyOnDiskAsADocument) {
    // Forty chains of 1,000 brackets come to 40,061 bytes with the text around them. A document
    // with each bracket on its own line, indented by one character per level, would spend about
    // 250,000 bytes on each chain, far over the limit of 8 * 40,061 = 320,488 for the whole.
    std::string deep = R"({"code":200,"list":[)";
    for (int chain = 0; chain < 40; ++chain) deep += (chain ? "," : "") + std::string(500, '[') + std::string(500, ']');
    deep += "]}";
    struct Case {
        const char* name;
        std::string reply;
        std::string seen;
    };
    const Case cases[] = {
        {"a category list", R"({"code":200,"list":[{"cate_id":3,"name":"鞋"}],"gone":null})",
         R"({"code":200,"list":[{"cate_id":3,"name":"鞋"}]})"},
        {"40 arrays nested 500 deep", deep, deep},
    };
    auto& cache = *KZFileCache::sharedFileCache();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(kTopList, Reply::json(c.reply));
        topList();
        cache.clearMemory();
        // The key ends in the category id, with 0 for the top list; the list of category 17 is
        // kept under a key ending in 17.
        const auto bytes = cache.fileFromDiskCacheForKey("classificationCacheDataName0");
        ASSERT_TRUE(bytes);
        EXPECT_LT(bytes->size(), 8 * c.reply.size());
        const auto kept = PropertyListJSON::parseDocument(std::string(bytes->begin(), bytes->end()));
        ASSERT_TRUE(kept);
        EXPECT_EQ(*kept, Value::JSONObjectWithData(c.seen));
    }
}

TEST_F(HomeApiTest, ALaterFailureHandsOnTheLastGoodReply) {
    const Value good = Value::JSONObjectWithData(R"({"code":200,"list":[{"cate_id":3}]})");
    struct Case {
        const char* name;
        StandInReply reply;
    };
    // The HTTP error carries code 200 and an empty list, so the body alone looks good. If the
    // status were ignored, the empty list would reach the caller and replace the kept reply.
    const Case cases[] = {
        {"another code", Reply::json(R"({"code":500,"message":"busy"})")},
        {"a body that is not JSON", Reply::text("<html>busy</html>")},
        {"an HTTP error", Reply::json(R"({"code":200,"list":[]})", 502)},
        {"no answer at all", Reply::closeConnection()},
    };
    answer(kTopList, Reply::json(good.JSONString()));
    ASSERT_EQ(topList().reply, good);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KZFileCache::sharedFileCache()->clearMemory();   // as after a restart: from the file
        answer(kTopList, c.reply);
        const ServiceOutcome outcome = topList();
        // The fallback turns a failure into an ordinary response, heard once. The cases share one
        // kept reply, so a bad one written over it would show in the next round.
        EXPECT_EQ(outcome.failures, 0);
        ASSERT_EQ(outcome.responses, 1);
        EXPECT_EQ(outcome.reply, good);
    }
}

TEST_F(HomeApiTest, WithNothingKeptAFailureReachesTheCallerAsItCame) {
    // Nothing may be kept for the top list at this point. A JSON reply with another code still
    // arrives as a response, not as a failure.
    answer(kTopList, Reply::json(R"({"code":500,"message":"busy"})"));
    ServiceOutcome outcome = topList();
    ASSERT_EQ(outcome.responses, 1);
    EXPECT_EQ(outcome.reply["code"].integerValue(), 500);
    EXPECT_EQ(outcome.reply["message"].stringValue(), "busy");

    // The reply with another code was not kept either.
    answer(kTopList, Reply::closeConnection());
    outcome = topList();
    // Had the 500 reply been kept, the closed connection would have ended in a response instead of
    // this failure.
    EXPECT_EQ(outcome.responses, 0);
    EXPECT_EQ(outcome.failures, 1);
}

TEST_F(HomeApiTest, EachSubListFallsBackOnlyOnItsOwnReply) {
    // A top list is kept first, so that a fallback shared between the lists would have something
    // wrong to hand out.
    answer(kTopList, Reply::json(R"({"code":200,"list":["top"]})"));
    topList();
    answer(kSubList, Reply::closeConnection());
    ServiceOutcome outcome = subList(5);
    EXPECT_EQ(outcome.responses, 0) << "the top list is no stand-in for category 5";
    EXPECT_EQ(outcome.failures, 1);

    answer(kSubList, Reply::json(R"({"code":200,"list":["of 17"]})"));
    subList(17);
    EXPECT_TRUE(KZFileCache::sharedFileCache()->fileFromDiskCacheForKey("classificationCacheDataName17"));
    answer(kSubList, Reply::json(R"({"code":500})"));
    EXPECT_EQ(subList(17).reply["list"][0].stringValue(), "of 17");
    // Category 5 still has nothing of its own and fails, although the lists for 17 and the top are
    // both kept by now.
    answer(kSubList, Reply::closeConnection());
    EXPECT_EQ(subList(5).failures, 1);
    answer(kTopList, Reply::closeConnection());
    EXPECT_EQ(topList().reply["list"][0].stringValue(), "top");
}

TEST_F(HomeApiTest, ANewerGoodReplyReplacesTheOneAlreadyHandedOn) {
    answer(kTopList, Reply::json(R"({"code":200,"list":["old"]})"));
    topList();
    answer(kTopList, Reply::json(R"({"code":500})"));
    ASSERT_EQ(topList().reply["list"][0].stringValue(), "old");   // now read into memory

    // Memory is not cleared from here on, so the old list may still be held there. Storing the new
    // one has to replace that copy as well as the file, or the last failure would hand out the old
    // list.
    answer(kTopList, Reply::json(R"({"code":200,"list":["new"]})"));
    topList();
    answer(kTopList, Reply::json(R"({"code":500})"));
    EXPECT_EQ(topList().reply["list"][0].stringValue(), "new");
}

TEST_F(HomeApiTest, AKeptFileThatIsNoReplyCountsAsNone) {
    auto& cache = *KZFileCache::sharedFileCache();
    // The three kinds of bad bytes fail at different points: the first is no document, this one
    // breaks off after 20 bytes, and the array parses in full, so the type of its root has to be
    // checked too.
    const std::string truncated = PropertyListJSON::document(Value::dictionary({{"code", 200}})).substr(0, 20);
    const std::string notADictionary = PropertyListJSON::document(Value::array({Value(200)}));
    for (const std::string& bytes : {std::string("\xff\xfe garbage"), truncated, notADictionary}) {
        SCOPED_TRACE(bytes);
        cache.clearMemory();
        cache.storeFile(NSData(bytes.begin(), bytes.end()), "classificationCacheDataName0", true);
        // The write is queued, so it has to finish before the request looks for a kept reply.
        drainFileCache();
        answer(kTopList, Reply::json(R"({"code":500})"));
        // With the kept bytes refused, the 500 arrives as a response and the closed connection as
        // a failure. The second check also shows that the 500 did not take the place of the bad
        // bytes.
        EXPECT_EQ(topList().reply["code"].integerValue(), 500);
        answer(kTopList, Reply::closeConnection());
        EXPECT_EQ(topList().failures, 1);
    }
}

}  // namespace
