#include "coupons/CouponApi.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestOperation.h"
#include "coupons/WheelApi.h"
#include "tests/core/PipelineFixture.h"

namespace {

// One row of a table. The parameter text is compared as a whole, so it fixes the order and the
// escaping of the parameters as well as their values.
struct RequestCase {
    const char* name;
    // Makes the call on a fresh service object; returns the operation when the method gives one.
    std::function<std::shared_ptr<KZRequestOperation>(ServiceOutcome&)> call;
    const char* path;
    const char* parameterText;
    // Tells the runner whether a null result from call is right. Lambdas that return nullptr are
    // converted by std::function to an empty shared pointer.
    bool returnsOperation;
};

template <class Api>
std::shared_ptr<Api> api() {
    // The callers use the result as a temporary, so their reference is gone when the statement
    // ends, before the reply is in. A request has to complete without the caller keeping the
    // service object.
    return std::make_shared<Api>();
}

// The rows cover full values, empty values and ids too large for 32 bits. Empty values are not
// treated alike: some parameters are left out and others are sent with nothing after the equals
// sign, and the expected texts record which is which.
const RequestCase kCouponCases[] = {
    {"counts",
     [](ServiceOutcome& o) {
         // 4294967297 is 2^32 + 1. Cut to 32 bits it would arrive as 1, so the row shows that the
         // id stays 64 bits wide.
         api<CouponApi>()->myCouponCounts(4294967297LL, "t0k", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/coupon/my_coupon_count", "user_id=4294967297&access_token=t0k", false},
    {"counts without a token",
     [](ServiceOutcome& o) {
         // An empty token removes the parameter altogether and does not send access_token= with no
         // value.
         api<CouponApi>()->myCouponCounts(42, "", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/coupon/my_coupon_count", "user_id=42", false},
    {"store list, all categories, no keyword",
     [](ServiceOutcome& o) {
         // Category 0 and an empty type are still sent, while an empty keyword is dropped.
         return api<CouponApi>()->couponList("m01", "offline", "sort_desc", 0, "", "", 0, o.response(), o.failure());
     },
     "/v2.1/plumora/coupon/coupon_list_v2",
     "shop_id=m01&coupon_source=offline&sort=sort_desc&type=&cate_id=0&page_index=0", true},
    {"merchant list with a keyword",
     [](ServiceOutcome& o) {
         // The keyword is escaped twice: the space becomes %20, and its percent sign then becomes
         // %25, which gives a%2520b. The type precedes the category in the text although the
         // arguments come the other way round.
         return api<CouponApi>()->couponList("m01", "shanghu", "sort_time_asc", 7, "k1", "a b", 2, o.response(),
                                             o.failure());
     },
     "/v2.1/plumora/coupon/coupon_list_v2",
     "shop_id=m01&coupon_source=shanghu&sort=sort_time_asc&type=k1&cate_id=7&page_index=2&keyword=a%2520b", true},
    {"list with a Chinese keyword",
     [](ServiceOutcome& o) {
         // The two characters are six UTF-8 bytes, E4 B8 8A E6 B5 B7, each escaped and then
         // escaped again, so E4 turns into %25E4. The empty store is sent as well.
         return api<CouponApi>()->couponList("", "offline", "sort_asc", 0, "", "上海", 1, o.response(), o.failure());
     },
     "/v2.1/plumora/coupon/coupon_list_v2",
     "shop_id=&coupon_source=offline&sort=sort_asc&type=&cate_id=0&page_index=1"
     "&keyword=%25E4%25B8%258A%25E6%25B5%25B7",
     true},
    {"online list",
     [](ServiceOutcome& o) { return api<CouponApi>()->onlineCouponList("", "sort_asc", 1, o.response(), o.failure()); },
     "/v2.1/coupon/online/fetch", "client_type=&sort=sort_asc&page_index=1", true},
    {"online list of a category",
     [](ServiceOutcome& o) {
         // The first argument travels as client_type, and the row above shows that it is sent even
         // when empty.
         return api<CouponApi>()->onlineCouponList("bbc", "sort_time_desc", 0, o.response(), o.failure());
     },
     "/v2.1/coupon/online/fetch", "client_type=bbc&sort=sort_time_desc&page_index=0", true},
    {"own coupons about to expire, keyword with an ampersand",
     [](ServiceOutcome& o) {
         // Escaped once, the ampersand is %26, and twice it is %2526. It never stands bare, where
         // it would split the keyword into two parameters.
         return api<CouponApi>()->myCouponList(42, "t", "timeouting", "offline", "x&y", 3, o.response(), o.failure());
     },
     "/v2.1/plumora/coupon/my_coupon_list_v2",
     "user_id=42&access_token=t&list_type=timeouting&coupon_source=offline&page_index=3&keyword=x%2526y", true},
    {"own coupons without token or keyword",
     [](ServiceOutcome& o) {
         // Token and keyword are both empty and both disappear; the remaining parameters keep
         // their order.
         return api<CouponApi>()->myCouponList(42, "", "all", "shanghu", "", 0, o.response(), o.failure());
     },
     "/v2.1/plumora/coupon/my_coupon_list_v2", "user_id=42&list_type=all&coupon_source=shanghu&page_index=0", true},
    {"own online coupons",
     [](ServiceOutcome& o) {
         // The online list names its values differently from the list above: member_id in place of
         // user_id, and status in place of list_type.
         return api<CouponApi>()->myOnlineCouponList(4294967297LL, "t", "valid", 0, o.response(), o.failure());
     },
     "/v2.1/coupon/online/user_coupons/fetch", "member_id=4294967297&access_token=t&status=valid&page_index=0", true},
    {"own online coupons without a token",
     [](ServiceOutcome& o) {
         return api<CouponApi>()->myOnlineCouponList(42, "", "expired", 1, o.response(), o.failure());
     },
     "/v2.1/coupon/online/user_coupons/fetch", "member_id=42&status=expired&page_index=1", true},
    {"take",
     [](ServiceOutcome& o) {
         // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Passing
         // through one would turn the last digit into 2.
         api<CouponApi>()->fetchCoupon(42, "t", 9007199254740993LL, "offline", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/coupon/receive_coupon_v2", "user_id=42&access_token=t&cp_id=9007199254740993&source=offline",
     false},
    {"take without a token",
     [](ServiceOutcome& o) {
         api<CouponApi>()->fetchCoupon(42, "", 5, "shanghu", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/coupon/receive_coupon_v2", "user_id=42&cp_id=5&source=shanghu", false},
    {"online take sends even an empty token",
     [](ServiceOutcome& o) {
         // Unlike the other take, this one keeps access_token= in the text when there is no token.
         api<CouponApi>()->fetchOnlineCoupon(42, "", 4294967297LL, 12, o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/coupon/online/receive", "member_id=42&access_token=&merchant_id=4294967297&template_id=12", false},
    {"buy",
     [](ServiceOutcome& o) {
         // The coupon id comes before the quantity; 5 and 3 differ so that a swap would show.
         api<CouponApi>()->purchaseCoupon(42, "t", 5, 3, o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/coupon/buycoupon", "user_id=42&access_token=t&cp_id=5&quantity=3", false},
    {"buy without a token",
     [](ServiceOutcome& o) {
         api<CouponApi>()->purchaseCoupon(42, "", 5, 1, o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/coupon/buycoupon", "user_id=42&cp_id=5&quantity=1", false},
    {"detail sends every value, empty ones too, and no token",
     [](ServiceOutcome& o) {
         // The order number and the coupon code are empty here and still sent, and the method
         // takes no token at all.
         api<CouponApi>()->couponDetail(42, "5", "", "", "offline", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/coupon/coupon_detail_v2", "user_id=42&cp_id=5&order_id=&cp_code=&coupon_source=offline", false},
    {"detail of an owned coupon",
     [](ServiceOutcome& o) {
         // The slash in the code is escaped once, to %2F, in contrast to the list keywords, which
         // are escaped twice.
         api<CouponApi>()->couponDetail(42, "5", "O-9", "C/1", "shanghu", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/coupon/coupon_detail_v2", "user_id=42&cp_id=5&order_id=O-9&cp_code=C%2F1&coupon_source=shanghu",
     false},
    {"refund progress",
     [](ServiceOutcome& o) {
         // A space in the code becomes %20 and not a plus sign, again with a single round of
         // escaping.
         api<CouponApi>()->couponRefundDetail(42, "t", "O1", "C 1", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/coupon_order/refund_apply_detail", "user_id=42&access_token=t&order_id=O1&cp_code=C%201", false},
    {"refund withdrawal without a token",
     [](ServiceOutcome& o) {
         api<CouponApi>()->cancelCouponRefund(42, "", "O1", "C1", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/coupon_order/refund_apply_cancel", "user_id=42&order_id=O1&cp_code=C1", false},
};

// The position goes out as a pair or not at all, which the second and third rows check by setting
// one coordinate to 0 each.
const RequestCase kWheelCases[] = {
    {"activity with store and position",
     [](ServiceOutcome& o) {
         // Longitude comes first, and both are written with six decimals, so 121.47 becomes
         // 121.470000.
         api<WheelApi>()->wheelInfo(42, "t", 7, "m01", 121.47, 31.23, o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/lottery/activity", "user_id=42&access_token=t&lottery_id=7&mall_id=m01&lo=121.470000&la=31.230000",
     false},
    {"activity, latitude 0",
     [](ServiceOutcome& o) {
         // A latitude of 0 drops the good longitude with it. The empty store is left out too,
         // where the coupon list would send shop_id= with no value.
         api<WheelApi>()->wheelInfo(42, "", 7, "", 121.47, 0, o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/lottery/activity", "user_id=42&lottery_id=7", false},
    {"activity, longitude 0",
     [](ServiceOutcome& o) {
         // The reverse case: a longitude of 0 drops the latitude, but the store stays, since it
         // does not depend on the position.
         api<WheelApi>()->wheelInfo(42, "", 4294967297LL, "m01", 0, 31.23, o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/lottery/activity", "user_id=42&lottery_id=4294967297&mall_id=m01", false},
    {"draw",
     [](ServiceOutcome& o) {
         api<WheelApi>()->wheelAction(4294967297LL, "t", 7, o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/lottery/lottery", "user_id=4294967297&access_token=t&lottery_id=7", false},
    {"prizes without a token",
     [](ServiceOutcome& o) {
         api<WheelApi>()->myPrizes(42, "", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/lottery/myaward", "user_id=42", false},
    {"prize",
     [](ServiceOutcome& o) {
         // The prize is named by log_id, again with a value above 32 bits.
         api<WheelApi>()->prizeDetail(42, "t", 4294967297LL, o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/lottery/award_detail", "user_id=42&access_token=t&log_id=4294967297", false},
};

}  // namespace

// Adds the table runner to the pipeline fixture, so that coupon and wheel calls are held to the
// same checks.
class CouponApiTest : public PipelineFixture {
protected:
    // Each call reaches its path once, sealed, with exactly the parameter text, and its reply comes
    // back through the central handling.
    template <size_t N>
    void expectEveryCaseReachesTheService(const RequestCase (&cases)[N]) {
        for (const RequestCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Forgets the previous row's request, so the count of one below speaks for this row
            // alone.
            standIn.clearRequests();
            standIn.on(c.path, [](const StandInRequest&) {
                return Reply::json(R"({"code":200,"timestamp":2000000,"gone":null})");
            });
            // Set back to 0 for each row; otherwise the 2000000 left by the row before would
            // satisfy the last check without any handling.
            delegate->setTimeInterval(0);
            ServiceOutcome outcome;
            const auto operation = c.call(outcome);
            EXPECT_EQ(operation != nullptr, c.returnsOperation);
            // A fatal failure leaves the helper, so the rows after a call that never answers are
            // not run.
            ASSERT_TRUE(waitFor(outcome));

            ASSERT_EQ(standIn.requestCount(), 1u);
            const StandInRequest r = standIn.lastRequest();
            EXPECT_EQ(r.method, "POST");
            EXPECT_EQ(r.path, c.path);
            // Whether the request could be unsealed is settled first, and a failure prints the
            // reason, which says more than a mismatch in the parameter text.
            ASSERT_TRUE(r.sealed) << r.sealError;
            EXPECT_EQ(r.parameterText, c.parameterText);
            EXPECT_EQ(r.header("x-http-devicetype"), "iphone");

            ASSERT_EQ(outcome.responses, 1);
            EXPECT_EQ(outcome.reply["code"].integerValue(), 200);
            EXPECT_FALSE(outcome.reply["gone"]) << "the central handling ran";
            // The delegate takes the timestamp from the reply, here 2000000, as the second sign
            // that the common handling ran.
            EXPECT_EQ(delegate->timeInterval(), 2000000);
        }
    }
};

TEST_F(CouponApiTest, EveryCouponRequestReachesItsPathWithItsParameters) {
    expectEveryCaseReachesTheService(kCouponCases);
}

TEST_F(CouponApiTest, EveryWheelRequestReachesItsPathWithItsParameters) {
    expectEveryCaseReachesTheService(kWheelCases);
}

TEST_F(CouponApiTest, AFailedTakeReachesTheFailureWithTheStatus) {
    // The path is given by its tail only and still matches the full one. The reply is a bare
    // status with no JSON to parse.
    standIn.on("coupon/receive_coupon_v2", [](const StandInRequest&) { return Reply::status(502); });
    ServiceOutcome outcome;
    api<CouponApi>()->fetchCoupon(42, "t", 5, "offline", outcome.response(), outcome.failure());
    ASSERT_TRUE(waitFor(outcome));
    // Exactly one of the two callbacks may run: the failure once, the response not at all.
    EXPECT_EQ(outcome.responses, 0);
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error->code(), 502);
}

// The QR picture: a plain GET to the asset server, off the sealed pipeline.

class CouponQrCodeTest : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        // The asset server as a host of its own that the settings count among the service's.
        Settings::shared().set("asset_base_url", Value(outsideBaseURL()));
        Settings::shared().set("service_hosts", Value::array({Value("localhost")}));
    }

    // Waits before returning, because the callbacks report into the local outcome. The wait is
    // checked with EXPECT since ASSERT needs a function that returns void.
    ServiceOutcome qrCode(const std::string& code) {
        ServiceOutcome outcome;
        api<CouponApi>()->couponQrCodeImage(42, code, outcome.response(), outcome.failure());
        EXPECT_TRUE(waitFor(outcome));
        return outcome;
    }
};

TEST_F(CouponQrCodeTest, TheCodeTravelsAsOneQueryValue) {
    standIn.on("/qrcode", [](const StandInRequest&) { return Reply::text("/qr/1.png"); });
    // Each code holds something that would change the query if left bare: an ampersand starts
    // another parameter, a hash ends the query and a plus can be read as a space. Here escaping
    // happens once, so a&b is a%26b, and an empty code still sends content= with no value.
    const struct {
        const char* code;
        const char* query;
    } cases[] = {
        {"a&b", "content=a%26b"},
        {"C1#x=2", "content=C1%23x%3D2"},
        {"券 1+", "content=%E5%88%B8%201%2B"},
        {"", "content="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        standIn.clearRequests();
        const ServiceOutcome outcome = qrCode(c.code);
        ASSERT_EQ(standIn.requestCount(), 1u);
        const StandInRequest r = standIn.lastRequest();
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.path, "/qrcode");
        EXPECT_EQ(r.query, c.query);
        // One parameter, which decodes to the original code, proves that nothing in the code was
        // taken for query syntax.
        EXPECT_EQ(r.queryParameters.size(), 1u);
        EXPECT_EQ(r.queryParameters["content"], c.code);
        EXPECT_EQ(outcome.responses, 1);
    }
}

TEST_F(CouponQrCodeTest, CarriesTheCommonHeadersAndHandsOnTheBodyAsTextWithoutCentralHandling) {
    // Signing in comes before the request, so that there are a token and a member id for the
    // headers to carry.
    signIn(4294967297LL, "t0k");
    // A body that the central handling would act on, were it to run.
    const std::string body = R"({"code":10003,"timestamp":2000000,"gone":null})";
    standIn.on("/qrcode", [body](const StandInRequest&) { return Reply::text(body); });
    const ServiceOutcome outcome = qrCode("C1");

    ASSERT_EQ(outcome.responses, 1);
    // The body is valid JSON, yet it has to arrive as one string, with the null and the timestamp
    // still in it.
    ASSERT_TRUE(outcome.reply.isString());
    EXPECT_EQ(outcome.reply.stringValue(), body);
    EXPECT_FALSE(BaseModel::isSessionExpiryPending());
    // In the request tables the same timestamp moves this value to 2000000; here it has to stay at
    // 0.
    EXPECT_EQ(delegate->timeInterval(), 0);

    const StandInRequest r = standIn.lastRequest();
    EXPECT_EQ(r.header("x-http-token"), "t0k");
    EXPECT_EQ(r.header("x-http-member"), "4294967297");
    // No body and no key header: the request went out as a plain GET without sealing.
    EXPECT_TRUE(r.body.empty());
    EXPECT_FALSE(r.hasHeader("x-client-pubkey"));
}

TEST_F(CouponQrCodeTest, ABodyThatIsNotUtf8ReachesTheResponseAsNothing) {
    // The bytes FF and FE never occur in valid UTF-8, so the body cannot be turned into text.
    standIn.on("/qrcode", [](const StandInRequest&) { return Reply::bytes(std::string("/qr/\xff\xfe.png")); });
    const ServiceOutcome outcome = qrCode("C1");
    // The request itself succeeded, so the response still runs, once and with nil; its receiver
    // has to be ready for an empty value.
    ASSERT_EQ(outcome.responses, 1);
    EXPECT_TRUE(outcome.reply.isNil());
}

TEST_F(CouponQrCodeTest, AServerErrorReachesTheFailure) {
    // The error comes with a readable text body, which must not be handed on as if it were a
    // picture address.
    standIn.on("/qrcode", [](const StandInRequest&) { return Reply::text("gone", "text/plain", 404); });
    const ServiceOutcome outcome = qrCode("C1");
    EXPECT_EQ(outcome.responses, 0);
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error->code(), 404);
}
