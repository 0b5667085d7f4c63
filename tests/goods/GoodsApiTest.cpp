#include "goods/GoodsApi.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "KZLibraries/KZRequestOperationDelegate.h"
#include "tests/core/PipelineFixture.h"

namespace {

class GoodsApiTest : public PipelineFixture {};

using GoodsCase = ServiceCase<GoodsApi>;

// This is 2^32 + 1, so an id cut to 32 bits would arrive as 1 and fail the comparison.
constexpr long long kBeyond32Bits = 4294967297LL;

// The last value is true in the rows whose call returns an operation and false in those wrapped in
// noOperation. When adding a row, keep the two in step.
const GoodsCase kServiceCases[] = {
    {"keyword search, first page",
     [](GoodsApi& a, ServiceOutcome& o) {
         // An empty item source is still sent as itemsource=, while an empty store and an absent
         // sort are left out.
         return a.seachGoods("a b", 1, "", "", std::nullopt, 0, 20, o.response(), o.failure());
     },
     "/v2.1/plumora/searchv11/search", "keyword=a%20b&source=1&itemsource=&offset=0&limit=20", true},
    {"keyword search in a store, sorted, fourth page",
     [](GoodsApi& a, ServiceOutcome& o) {
         // Pages count from 0, so page 3 of 20 gives offset 60. The ampersand in c&1 becomes %26,
         // or it would split the parameter in two.
         return a.seachGoods("鞋", 2, "c&1", "S01", "sort_price_asc", 3, 20, o.response(), o.failure());
     },
     "/v2.1/plumora/searchv11/search",
     "keyword=%E9%9E%8B&source=2&itemsource=c%261&offset=60&limit=20&store=S01&sort=sort_price_asc", true},
    {"keyword search, a page beyond every number",
     [](GoodsApi& a, ServiceOutcome& o) {
         // The product with 20 is 18446744073709551620, beyond 64 bits; wrapping would give offset
         // 4, so the largest signed value is expected instead. An empty sort, unlike an absent
         // one, is sent as sort=.
         return a.seachGoods("x", 1, "", "", "", 922337203685477581L, 20, o.response(), o.failure());
     },
     "/v2.1/plumora/searchv11/search",
     "keyword=x&source=1&itemsource=&offset=9223372036854775807&limit=20&sort=", true},
    {"recommendations",
     noOperation([](GoodsApi& a, ServiceOutcome& o) { a.recommendGoodsWithPage(2, 10, o.response(), o.failure()); }),
     "/v2.1/plumora/home/recommend", "page_index=2", false},
    {"detail by goods id, signed in", noOperation([](GoodsApi& a, ServiceOutcome& o) {
         // A goods id above 0 wins: the source id, source text and merchant passed along with it
         // are not sent.
         a.goodsDetail(42, "t0k", 7, 9, "ht", 3, o.response(), o.failure());
     }),
     "/v2.1/plumora/goods/detail", "goods_id=7&user_id=42&access_token=t0k", false},
    {"detail by source, a member without a token", noOperation([](GoodsApi& a, ServiceOutcome& o) {
         // With goods id 0 the source id, its text and the merchant go out together. The empty
         // token drops the user id as well.
         a.goodsDetail(42, "", 0, kBeyond32Bits, "h t", kBeyond32Bits, o.response(), o.failure());
     }),
     "/v2.1/plumora/goods/detail", "source_id=4294967297&source=h%20t&merchant_id=4294967297", false},
    {"detail, source without a merchant", noOperation([](GoodsApi& a, ServiceOutcome& o) {
         // The source needs a merchant and the member needs an id; with both at 0 no parameter
         // remains, not even the token.
         a.goodsDetail(0, "t0k", 0, 9, "ht", 0, o.response(), o.failure());
     }),
     "/v2.1/plumora/goods/detail", "", false},
    {"detail, source without a text", noOperation([](GoodsApi& a, ServiceOutcome& o) {
         // A missing source text drops the whole source group, though its id and merchant are
         // given; the member pair does not depend on it.
         a.goodsDetail(kBeyond32Bits, "t0k", 0, 9, std::nullopt, 3, o.response(), o.failure());
     }),
     "/v2.1/plumora/goods/detail", "user_id=4294967297&access_token=t0k", false},
    {"detail, source with an empty text and no id", noOperation([](GoodsApi& a, ServiceOutcome& o) {
         // A goods id of -1 counts as none, and an empty text with source id 0 sends no source
         // group.
         a.goodsDetail(42, "t0k", -1, 0, "", 3, o.response(), o.failure());
     }),
     "/v2.1/plumora/goods/detail", "user_id=42&access_token=t0k", false},
    {"scanned code, signed in, in a store", noOperation([](GoodsApi& a, ServiceOutcome& o) {
         // This overload takes scanned text and encodes it twice: a space becomes %20 and then
         // %2520. Coordinates are written with six decimals, and the store travels as mall_id.
         a.goodsDetail(kBeyond32Bits, "a b&c/d", "S01", 121.5, 31.25, 1, o.response(), o.failure());
     }),
     "/v2.1/plumora/goods/scan_buy",
     "user_id=4294967297&c=a%2520b%2526c%252Fd&mall_id=S01&lo=121.500000&la=31.250000&type=1", false},
    {"scanned bar code, signed out, empty store code", noOperation([](GoodsApi& a, ServiceOutcome& o) {
         // User 0 and an empty store code are left out, but a latitude of 0 is a real value and is
         // still sent.
         a.goodsDetail(0, "6901234567890", "", -0.5, 0, 2, o.response(), o.failure());
     }),
     "/v2.1/plumora/goods/scan_buy", "c=6901234567890&lo=-0.500000&la=0.000000&type=2", false},
    {"no scanned text", noOperation([](GoodsApi& a, ServiceOutcome& o) {
         // Missing text still gives an empty c=, whereas the missing store drops its parameter.
         a.goodsDetail(0, std::nullopt, std::nullopt, 0, 0, 0, o.response(), o.failure());
     }),
     "/v2.1/plumora/goods/scan_buy", "c=&lo=0.000000&la=0.000000&type=0", false},
    {"favourites", noOperation([](GoodsApi& a, ServiceOutcome& o) {
         // The page index is sent as given, with no offset worked out as in the search.
         a.collectionGoodsList(kBeyond32Bits, "t0k", 0, 10, o.response(), o.failure());
     }),
     "/v2.1/plumora/favorite/list", "user_id=4294967297&access_token=t0k&page_index=0&page_size=10", false},
    {"favourites without a token", noOperation([](GoodsApi& a, ServiceOutcome& o) {
         // Here the user id stays when the token is empty, unlike in the goods detail.
         a.collectionGoodsList(42, "", 1, 10, o.response(), o.failure());
     }),
     "/v2.1/plumora/favorite/list", "user_id=42&page_index=1&page_size=10", false},
    {"favourite added",
     noOperation([](GoodsApi& a, ServiceOutcome& o) { a.collectGoods(42, "t0k", 7, 1, o.response(), o.failure()); }),
     "/v2.1/plumora/favorite/add", "user_id=42&access_token=t0k&goods_id=7", false},
    {"favourite, type 0",
     noOperation([](GoodsApi& a, ServiceOutcome& o) { a.collectGoods(42, "t0k", 7, 0, o.response(), o.failure()); }),
     "/v2.1/plumora/favorite/cancel", "user_id=42&access_token=t0k&goods_id=7", false},
    {"favourite cancelled", noOperation([](GoodsApi& a, ServiceOutcome& o) {
         // The type picks the path and is not sent itself: 1 goes to add, while 0 and -1 go to
         // cancel.
         a.collectGoods(42, "", kBeyond32Bits, -1, o.response(), o.failure());
     }),
     "/v2.1/plumora/favorite/cancel", "user_id=42&goods_id=4294967297", false},
    {"goods for the member",
     noOperation([](GoodsApi& a, ServiceOutcome& o) { a.guessGoods(42, "t0k", o.response(), o.failure()); }),
     "/v2.1/plumora/home/recommend", "user_id=42&access_token=t0k", false},
    {"goods for a member without a token",
     noOperation([](GoodsApi& a, ServiceOutcome& o) { a.guessGoods(0, "", o.response(), o.failure()); }),
     "/v2.1/plumora/home/recommend", "user_id=0", false},
    {"merchant, no sort, no keyword",
     [](GoodsApi& a, ServiceOutcome& o) {
         // A missing keyword is sent empty, but a missing sort is left out.
         return a.merchantInfo(kBeyond32Bits, 1, std::nullopt, std::nullopt, o.response(), o.failure());
     },
     "/v2.1/plumora/merchant", "merchant_id=4294967297&page_index=1&keyword=", true},
    {"merchant, sorted, with a keyword",
     [](GoodsApi& a, ServiceOutcome& o) { return a.merchantInfo(8, 0, "s", "包 包", o.response(), o.failure()); },
     "/v2.1/plumora/merchant", "merchant_id=8&page_index=0&sort=s&keyword=%E5%8C%85%20%E5%8C%85", true},
    {"area promotion without a city",
     [](GoodsApi& a, ServiceOutcome& o) { return a.areaPromotion(7, 310000, 0, 310101, o.response(), o.failure()); },
     "/v2.1/plumora/goods/area_promotion", "goods_id=7&province_code=310000&area_code=310101&channel=ZLV", true},
    {"area promotion, every code",
     [](GoodsApi& a, ServiceOutcome& o) { return a.areaPromotion(7, 31, 3101, 310101, o.response(), o.failure()); },
     "/v2.1/plumora/goods/area_promotion", "goods_id=7&province_code=31&city_code=3101&area_code=310101&channel=ZLV",
     true},
    {"area promotion, nothing above 0",
     [](GoodsApi& a, ServiceOutcome& o) { return a.areaPromotion(0, 0, -1, 0, o.response(), o.failure()); },
     "/v2.1/plumora/goods/area_promotion", "channel=ZLV", true},
};

// Runs the rows one after another against the same canned reply; a failed ASSERT ends the whole
// test, so later rows are then not tried.
TEST_F(GoodsApiTest, EveryRequestReachesItsPathWithItsParameters) {
    for (const GoodsCase& c : kServiceCases) {
        // Adds the row's name to failure messages, which would otherwise all point at the same
        // lines.
        SCOPED_TRACE(c.name);
        // A fresh outcome for each row keeps its response count from including earlier rows.
        ServiceOutcome outcome;
        const auto sent = runCase(c, outcome, Reply::json(R"({"code":5001,"gone":null})"));
        ASSERT_TRUE(sent);
        const StandInRequest& r = *sent;
        EXPECT_EQ(r.header("x-http-devicetype"), "iphone");

        // Another code is a reply like any other, after the central handling.
        ASSERT_EQ(outcome.responses, 1);
        EXPECT_EQ(outcome.reply["code"].integerValue(), 5001);
        // A JSON null must read as an absent value.
        EXPECT_FALSE(outcome.reply["gone"]);
    }
}

TEST_F(GoodsApiTest, TheServiceReadsTheScannedTextBackWhole) {
    standIn.on("goods/scan_buy", [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });
    // Holds reserved characters, a space and a literal %2F. That last part travels as %25252F,
    // becomes %252F after one decoding and %2F after the second, so a missing or extra round would
    // change the text.
    const std::string scanned = "https://m.example/g?id=7&s=a b%2F";
    ServiceOutcome outcome;
    // The test keeps no pointer to the GoodsApi after this statement, so the reply must arrive
    // without the caller holding one.
    std::make_shared<GoodsApi>()->goodsDetail(0, scanned, std::nullopt, 0, 0, 1, outcome.response(), outcome.failure());
    ASSERT_TRUE(waitFor(outcome));
    // The parameters as opened are decoded once; the service decodes the rest.
    const std::string once = standIn.lastRequest().parameters["c"];
    EXPECT_EQ(KZLibraries::stringURIDecoding(once), scanned);
}

TEST_F(GoodsApiTest, ATransportFailureReachesOnlyTheFailure) {
    // The connection closes without a reply, so there is no code or body to hand to the response
    // callback.
    standIn.on("favorite/add", [](const StandInRequest&) { return Reply::closeConnection(); });
    ServiceOutcome outcome;
    std::make_shared<GoodsApi>()->collectGoods(42, "t0k", 7, 1, outcome.response(), outcome.failure());
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome.responses, 0);
    EXPECT_EQ(outcome.failures, 1);
}

// The search prompt reads completions as the delegate of the running operation.
class CompletionReader : public KZRequestOperationDelegate {
public:
    // Parses the body at once and keeps the value, so the test can read it after the callback has
    // returned.
    void didFinishWithResponse(const std::shared_ptr<KZRequestOperation>&, const NSHTTPURLResponse&,
                               const NSData& receiveData) override {
        reply = Value::JSONObjectWithData(receiveData);
        ++finished;
    }
    // Counts the failure without looking at the error.
    void didFailWithError(const std::shared_ptr<KZRequestOperation>&, const NSError&) override { ++failed; }

    Value reply;
    // The sum of finished and failed tells the wait loops that the request has ended either way.
    int finished = 0;
    int failed = 0;
};

TEST_F(GoodsApiTest, CompletionRepliesReachTheOperationsDelegate) {
    struct Case {
        // An empty code leaves the store parameter out altogether, as the second row expects.
        const char* storeCode;
        const char* parameterText;
    };
    const Case cases[] = {
        {"S01", "keyword=a%20b&source=2&store=S01"},
        {"", "keyword=a%20b&source=2"},
    };
    standIn.on("/v2.1/plumora/searchv11/match", [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"matches":[{"word":"a bc","count":3}]})");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameterText);
        // Drops the previous row's request, so lastRequest() can only be one made in this round.
        standIn.clearRequests();
        auto reader = std::make_shared<CompletionReader>();
        const auto operation = std::make_shared<GoodsApi>()->autoSeachCompletion("a b", 2, c.storeCode);
        ASSERT_TRUE(operation);
        // The call takes no callbacks, so the delegate is attached to the returned operation
        // before the loop starts waiting.
        operation->setDelegate(reader);
        // Waits for either ending, so a failed request shows up in the checks below instead of
        // leaving the loop waiting for a success.
        ASSERT_TRUE(loop.runUntil([&] { return reader->finished + reader->failed > 0; }));
        EXPECT_EQ(reader->finished, 1);
        EXPECT_EQ(reader->reply["matches"][0]["word"].stringValue(), "a bc");
        EXPECT_EQ(standIn.lastRequest().parameterText, c.parameterText);
    }

    // A failure reaches the delegate too, with nothing else to call.
    standIn.on("/v2.1/plumora/searchv11/match", [](const StandInRequest&) { return Reply::closeConnection(); });
    // A new reader starts its counts at 0, so the successes above cannot end this wait early.
    auto reader = std::make_shared<CompletionReader>();
    const auto operation = std::make_shared<GoodsApi>()->autoSeachCompletion("a", 1, "");
    operation->setDelegate(reader);
    ASSERT_TRUE(loop.runUntil([&] { return reader->finished + reader->failed > 0; }));
    EXPECT_EQ(reader->failed, 1);
}

}  // namespace
