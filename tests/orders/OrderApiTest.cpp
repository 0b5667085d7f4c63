/*
 * Checks what OrderApi sends for each kind of cart, order, refund, payment and freight call, and
 * how the outcome gets back to the caller. A table pairs each call with the path and the encoded
 * parameters it must produce, and one test runs the whole table through runCase. The remaining
 * tests set up replies on standIn themselves, start the call with the callbacks of a
 * ServiceOutcome and wait for it to end before reading its counts. Together they fix which
 * optional arguments are left out and which are sent empty, a choice that differs from method to
 * method.
 */
#include "orders/OrderApi.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestOperation.h"
#include "tests/core/PipelineFixture.h"

namespace {

using Operation = std::shared_ptr<KZRequestOperation>;

// Adds nothing to PipelineFixture; it only gives these tests a suite name of their own.
class OrderApiTest : public PipelineFixture {};

using OrderCase = ServiceCase<OrderApi>;


// Online coupons as a split_parcel reply carries them: two of merchant 5 (the later wins), one of a
// merchant whose id needs 64 bits, one without a name and one that is no record at all.
Value coupons() {
    // Ids and amounts arrive both as numbers and as text and go out alike: 20 is sent as
    // par_value=20 and "7.5" as par_value=7.5. The id 4294967297 is 2^32 + 1, so a cut to 32 bits
    // would turn it into merchant 1.
    return Value::JSONObjectWithData(R"([
    {"merchant_id": 5, "coupon_code": "C1", "name": "Early", "key_no": 10},
    {"merchant_id": "4294967297", "coupon_code": "C3", "name": "满100减10", "key_no": "7.5"},
    {"merchant_id": 5, "coupon_code": "C2", "name": "Later", "key_no": 20},
    {"merchant_id": 6, "coupon_code": "C4", "key_no": 5},
    "C5"
])");
}

// These records are matched to order ids by position. The second one has no max_hours, so nothing
// is sent for its place.
Value deliveryTimes() {
    return Value::JSONObjectWithData(R"([
    {"arrival_time": "2016-06-01 09:00", "min_hours": 1, "max_hours": "3"},
    {"arrival_time": "2016-06-01 11:00", "min_hours": 1},
    {"arrival_time": "2016-06-02 09:00", "min_hours": 2, "max_hours": 4}
])");
}

// Each entry holds a name for the trace, the call, the expected path, the expected parameters and
// whether the call hands back an operation. Names and values are percent-encoded, but the brackets
// that build nested keys stay plain. Calls that return nothing are wrapped in noOperation and
// marked false.
const OrderCase kOrderCases[] = {
    // Cart: the token goes whenever one is passed, an empty one too.
    {"add to cart", [](OrderApi& api, ServiceOutcome& o) {
         // A space is sent as %20, not as a plus sign, the slash as %2F, and é as its two UTF-8
         // bytes, %C3%A9. The user id does not fit in 32 bits.
         return api.addShoppingCart(4294967297LL, "t0k3n", 12, "A 1/é", 3, o.response(), o.failure());
     },
     "/v2.1/plumora/cart/add",
     "user_id=4294967297&access_token=t0k3n&goods_id=12&sku_code=A%201%2F%C3%A9&quantity=3", true},
    {"add to cart with an empty token", [](OrderApi& api, ServiceOutcome& o) {
         return api.addShoppingCart(42, "", 12, "A1", 1, o.response(), o.failure());
     },
     "/v2.1/plumora/cart/add", "user_id=42&access_token=&goods_id=12&sku_code=A1&quantity=1", true},
    {"add to cart without a token", [](OrderApi& api, ServiceOutcome& o) {
         // An absent token drops its parameter, while an empty sku_code is still sent.
         return api.addShoppingCart(42, std::nullopt, 12, "", 1, o.response(), o.failure());
     },
     "/v2.1/plumora/cart/add", "user_id=42&goods_id=12&sku_code=&quantity=1", true},
    {"add several", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.addShoppingCarts(42, "t", "12_A1_3,13_B2_1", o.response(), o.failure());
     }),
     "/v2.1/plumora/cart/batch_add", "user_id=42&access_token=t&ids=12_A1_3%2C13_B2_1", false},
    {"add several, empty list", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // The two empty strings are treated differently: the empty token is sent, the empty list
         // of ids is left out.
         api.addShoppingCarts(42, "", "", o.response(), o.failure());
     }),
     "/v2.1/plumora/cart/batch_add", "user_id=42&access_token=", false},
    {"change quantity", [](OrderApi& api, ServiceOutcome& o) {
         // The goods id is 2^32 + 2, so it has to stay 64 bits wide all the way into the request.
         return api.modifyShoppingCart(42, "t", 4294967298LL, "B2", 7, o.response(), o.failure());
     },
     "/v2.1/plumora/cart/update", "user_id=42&access_token=t&goods_id=4294967298&sku_code=B2&quantity=7", true},
    {"delete rows", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.deleteShoppingCart(42, "", "12_A1,13_B2", o.response(), o.failure());
     }),
     "/v2.1/plumora/cart/delete", "user_id=42&access_token=&ids=12_A1%2C13_B2", false},
    {"delete nothing", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // The request still goes out with the user id alone; an empty list does not stop it.
         api.deleteShoppingCart(42, std::nullopt, "", o.response(), o.failure());
     }),
     "/v2.1/plumora/cart/delete", "user_id=42", false},
    {"mall cart", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.shoppingCartList(42, "t", "mall", o.response(), o.failure());
     }),
     "/v2.1/plumora/cart/list", "user_id=42&access_token=t&cartType=mall", false},
    {"cart without a type", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // An empty cart type is left out, unlike the empty token beside it.
         api.shoppingCartList(42, "", "", o.response(), o.failure());
     }),
     "/v2.1/plumora/cart/list", "user_id=42&access_token=", false},
    {"pickup points", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.pickingListWithStoreCode("S 01", o.response(), o.failure());
     }),
     "/v2.1/plumora/get_pickup_list", "store_code=S%2001", false},
    {"pickup points without a store", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // With the only parameter left out, the request is sent with none at all.
         api.pickingListWithStoreCode("", o.response(), o.failure());
     }),
     "/v2.1/plumora/get_pickup_list", "", false},

    // Submitting an order.
    {"order delivered to an address", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // Way 0 sends the address id, day and day-or-night, and leaves out the pickup date, name,
         // phone and point although all are passed. The freight 12.345 goes out as 12.35. Coupons
         // are grouped under their merchant's id, with the coupon code filling both promo_no and
         // ticket_no.
         api.submitOrder(42, "t", "310101199001011234", "Li Lei", 0, 77, 1, 2, "2016-06-01", "Han", "13800138000",
                         "P9", 1, "ACME & Co", 3, "ring twice", "12_A1_3,13_B2_1", MoneyAmount::fromText("12.345"),
                         R"({"5":"6.00"})", 4294967297LL, "2016-06-01 10:00", 2, 4, coupons(), o.response(),
                         o.failure());
     }),
     "/v2.1/plumora/order/add",
     "user_id=42&access_token=t&id_card=310101199001011234&id_name=Li%20Lei"
     "&arrival_time=2016-06-01%2010%3A00&store_id=4294967297&min_hours=2&max_hours=4"
     "&online_coupons[5][promo_no]=C2&online_coupons[5][ticket_no]=C2&online_coupons[5][promo_name]=Later"
     "&online_coupons[5][par_value]=20"
     "&online_coupons[4294967297][promo_no]=C3&online_coupons[4294967297][ticket_no]=C3"
     "&online_coupons[4294967297][promo_name]=%E6%BB%A1100%E5%87%8F10&online_coupons[4294967297][par_value]=7.5"
     "&delivery_way=0&delivery_address_id=77&delivery_day=1&delivery_day_or_night=2&total_freight=12.35"
     "&merchant_freight=%7B%225%22%3A%226.00%22%7D&is_need_invoice=1&invoice_title=ACME%20%26%20Co"
     "&invoice_content_type=3&remark=ring%20twice&goods_code=12_A1_3%2C13_B2_1",
     false},
    {"order picked up, nothing optional given", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // Way 2 is sent as delivery_way=1, the same as way 1. The id card is dropped because the
         // name is missing, and the store and hours because the arrival time is empty. With the
         // invoice flag at 0 its title and type stay out too. A missing pickup point and a missing
         // remark are still sent, as empty values.
         api.submitOrder(42, "", "310101199001011234", std::nullopt, 2, 77, 1, 2, "2016-06-02", "Han Mei",
                         "13900139000", std::nullopt, 0, "ACME", 3, std::nullopt, "12_A1_3", MoneyAmount(), "{}",
                         4294967297LL, "", 2, 4, Value(), o.response(), o.failure());
     }),
     "/v2.1/plumora/order/add",
     "user_id=42&delivery_way=1&take_delivery_date=2016-06-02&self_fetch_username=Han%20Mei"
     "&self_fetch_phone=13900139000&self_fetch_address_id=&total_freight=0.00&merchant_freight=%7B%7D"
     "&is_need_invoice=0&remark=&goods_code=12_A1_3",
     false},
    {"order picked up at a point", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // Here the id name comes without a card number, and again neither is sent. The coupons
         // are a single dictionary instead of an array, which yields no coupon parameters.
         api.submitOrder(42, "t", std::nullopt, "Li Lei", 1, 0, 0, 0, "2016-06-02", "Han", "139", "P9", 0, "", 0,
                         "", "12_A1_3", MoneyAmount::fromText("1234567.125"), "{}", 0, "", 0, 0,
                         Value::dictionary({{"coupon_code", Value("C1")}}), o.response(), o.failure());
     }),
     "/v2.1/plumora/order/add",
     "user_id=42&access_token=t&delivery_way=1&take_delivery_date=2016-06-02&self_fetch_username=Han"
     "&self_fetch_phone=139&self_fetch_address_id=P9&total_freight=1234567.13&merchant_freight=%7B%7D"
     "&is_need_invoice=0&remark=&goods_code=12_A1_3",
     false},

    // Orders: the token only when it is not empty.
    {"order counts", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // This call names its parameter token, where the other order calls use access_token.
         api.orderStatus(42, "t0k3n", o.response(), o.failure());
     }),
     "/v2.1/plumora/order/status_stat", "user_id=42&token=t0k3n", false},
    {"order counts without a token",
     noOperation([](OrderApi& api, ServiceOutcome& o) { api.orderStatus(4294967297LL, "", o.response(), o.failure()); }),
     "/v2.1/plumora/order/status_stat", "user_id=4294967297", false},
    {"order list", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.orderList(42, "t", 1, 2, 20, o.response(), o.failure());
     }),
     "/v2.1/plumora/order/list", "user_id=42&access_token=t&order_status=1&page_index=2&page_size=20", false},
    {"order list without a token", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // Status 0 and page index -1 are sent as given; numbers are not checked or dropped here.
         api.orderList(42, "", 0, -1, 10, o.response(), o.failure());
     }),
     "/v2.1/plumora/order/list", "user_id=42&order_status=0&page_index=-1&page_size=10", false},
    {"order detail", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.orderDetail(42, "t", "SO 1", o.response(), o.failure());
     }),
     "/v2.1/plumora/order/detail", "user_id=42&access_token=t&order_id=SO%201", false},
    {"order detail without an order", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // A missing order id drops the parameter, and the request goes out with the user id
         // alone.
         api.orderDetail(42, "", std::nullopt, o.response(), o.failure());
     }),
     "/v2.1/plumora/order/detail", "user_id=42", false},
    {"delivery times", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // Pairing is by position. "9001" takes the first time, 9002 meets the incomplete second
         // one and is skipped, and the third id still takes the third time, so a skipped pair does
         // not shift the rest. "9004" has no time left and is skipped as well. The third id is
         // encoded inside its brackets; plain, its & and = would split the parameter.
         api.modifyOrderDeliveryTime(42, "t", Value::array({Value("9001"), Value(9002), Value("a&b=c"), Value("9004")}),
                                     deliveryTimes(), o.response(), o.failure());
     }),
     "/v2.1/plumora/order/delivery_time",
     "user_id=42&access_token=t&delivery_times[9001][arrival_time]=2016-06-01%2009%3A00"
     "&delivery_times[9001][min_hours]=1&delivery_times[9001][max_hours]=3"
     "&delivery_times[a%26b%3Dc][arrival_time]=2016-06-02%2009%3A00&delivery_times[a%26b%3Dc][min_hours]=2"
     "&delivery_times[a%26b%3Dc][max_hours]=4",
     false},
    {"delivery times without orders", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // Times without order ids to attach them to are not sent.
         api.modifyOrderDeliveryTime(42, "", Value::array(), deliveryTimes(), o.response(), o.failure());
     }),
     "/v2.1/plumora/order/delivery_time", "user_id=42", false},
    {"cancel", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.cancelOrder(42, "t", "SO1", o.response(), o.failure());
     }),
     "/v2.1/plumora/order/cancel", "user_id=42&access_token=t&order_id=SO1", false},
    {"delete", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.deleteOrder(42, "", "SO1", o.response(), o.failure());
     }),
     "/v2.1/plumora/order/delete", "user_id=42&order_id=SO1", false},
    {"remind", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.remindOrder(42, "t", std::nullopt, o.response(), o.failure());
     }),
     "/v2.1/plumora/order/remind_delivery", "user_id=42&access_token=t", false},
    {"confirm receipt", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // An empty order id is sent as an empty value, whereas the missing one in the reminder
         // above drops the parameter.
         api.confirmReceivingOrder(42, "t", "", o.response(), o.failure());
     }),
     "/v2.1/plumora/order/confirm_receipt", "user_id=42&access_token=t&order_id=", false},
    {"refund a coupon order", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // The flag before the coupon code selects the path: true goes to
         // coupon_order/refund_apply, false to order/return_apply.
         api.refundOrder(42, "t", "SO1", 3, "too late", true, "CP9", o.response(), o.failure());
     }),
     "/v2.1/plumora/coupon_order/refund_apply",
     "user_id=42&access_token=t&order_id=SO1&return_type=3&content=too%20late&cp_code=CP9", false},
    {"refund, type 0", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // Only return types 1 to 5 are sent. 0 here and 6 in the next case are left out, while 1
         // and 5 further down show that both ends of the range count. Empty content is left out
         // too.
         api.refundOrder(42, "t", "SO1", 0, "", false, std::nullopt, o.response(), o.failure());
     }),
     "/v2.1/plumora/order/return_apply", "user_id=42&access_token=t&order_id=SO1", false},
    {"refund, type 6", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.refundOrder(42, "", std::nullopt, 6, "x", true, std::nullopt, o.response(), o.failure());
     }),
     "/v2.1/plumora/coupon_order/refund_apply", "user_id=42&content=x", false},
    {"refund, type 1", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.refundOrder(42, "", "SO1", 1, "", false, std::nullopt, o.response(), o.failure());
     }),
     "/v2.1/plumora/order/return_apply", "user_id=42&order_id=SO1&return_type=1", false},
    {"refund, type 5", noOperation([](OrderApi& api, ServiceOutcome& o) {
         api.refundOrder(42, "", "SO2", 5, "", false, std::nullopt, o.response(), o.failure());
     }),
     "/v2.1/plumora/order/return_apply", "user_id=42&order_id=SO2&return_type=5", false},
    {"pay overseas", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // The empty sub-order number is left out, and the last flag is sent as 1 or 0.
         api.payOrder(42, "t", 2, 0, 1, "SO1", "", true, o.response(), o.failure());
     }),
     "/v2.1/plumora/order/pay", "user_id=42&access_token=t&pay_way=2&order_type=0&is_batch=1&order_no=SO1&is_hwht=1",
     false},
    {"pay a sub-order", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // The order number is sent even when empty, so only the sub-order number is optional.
         api.payOrder(42, "", 3, 1, 0, "", "SO1-2", false, o.response(), o.failure());
     }),
     "/v2.1/plumora/order/pay",
     "user_id=42&pay_way=3&order_type=1&is_batch=0&order_no=&sub_order_no=SO1-2&is_hwht=0", false},
    {"freight, self-pickup", [](OrderApi& api, ServiceOutcome& o) {
         // delivery_way is sent for ways 0 and 1 only; the case with way 2 has no such parameter.
         return api.obtainFreight("310101", "31010101", 1, "12_A1_3", o.response(), o.failure());
     },
     "/v2.1/plumora/order/freight", "area_id=310101&goods_code=12_A1_3&street_id=31010101&delivery_way=1", true},
    {"freight, to an address", [](OrderApi& api, ServiceOutcome& o) {
         return api.obtainFreight("310101", std::nullopt, 0, "12_A1_3", o.response(), o.failure());
     },
     "/v2.1/plumora/order/freight", "area_id=310101&goods_code=12_A1_3&delivery_way=0", true},
    {"freight, way 2", [](OrderApi& api, ServiceOutcome& o) {
         // An empty street is sent as an empty value, while the missing street in the case before
         // drops the parameter. An empty area and an empty goods code are sent as well.
         return api.obtainFreight("", "", 2, "", o.response(), o.failure());
     },
     "/v2.1/plumora/order/freight", "area_id=&goods_code=&street_id=", true},
    {"split parcels", [](OrderApi& api, ServiceOutcome& o) {
         return api.splitParcel(42, "t", "310101", "12_A1_3", "S01", o.response(), o.failure());
     },
     "/v2.1/plumora/order/split_parcel", "user_id=42&access_token=t&goods_code=12_A1_3&area_id=310101&store_code=S01",
     true},
    {"split parcels, nothing optional", [](OrderApi& api, ServiceOutcome& o) {
         // An empty token is sent here, but an empty area and an empty store code are left out,
         // the opposite of what the freight call does with an empty area.
         return api.splitParcel(42, "", "", "12_A1_3", "", o.response(), o.failure());
     },
     "/v2.1/plumora/order/split_parcel", "user_id=42&access_token=&goods_code=12_A1_3", true},
    {"verify orders", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // The order ids are part of the path, not a parameter.
         api.verificationOrder(42, "t", "SO1_SO2", o.response(), o.failure());
     }),
     "/v2.1/plumora/order/verification/SO1_SO2", "user_id=42&access_token=t", false},
    {"verify an order whose id would leave its segment", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // The slash and the question mark must be encoded: plain, the first would start a new
         // path segment and the second would start the query.
         api.verificationOrder(42, "", "a/b c?d", o.response(), o.failure());
     }),
     "/v2.1/plumora/order/verification/a%2Fb%20c%3Fd", "user_id=42", false},
    {"verify an order id of dots", noOperation([](OrderApi& api, ServiceOutcome& o) {
         // A plain ".." segment means the parent directory in a URL, so even the dots are encoded.
         api.verificationOrder(42, "", "..", o.response(), o.failure());
     }),
     "/v2.1/plumora/order/verification/%2E%2E", "user_id=42", false},
};

}  // namespace

// Runs the table above. The assertions that end the test also end the loop, so cases after a
// failing one are not run; the trace names the case at fault.
TEST_F(OrderApiTest, EveryRequestReachesItsPathWithItsParameters) {
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the 2000000 checked below must come from this case's
        // reply and not from the one before.
        delegate->setTimeInterval(0);
        ServiceOutcome outcome;
        // The reply carries a timestamp and a null entry besides its code. The null has to be gone
        // and the timestamp has to have reached the delegate by the time the callback has run.
        ASSERT_TRUE(runCase(c, outcome, Reply::json(R"({"code":200,"timestamp":2000000,"gone":null})")));

        ASSERT_EQ(outcome.responses, 1);
        EXPECT_EQ(outcome.reply["code"].integerValue(), 200);
        EXPECT_FALSE(outcome.reply["gone"]) << "the central handling ran";
        EXPECT_EQ(delegate->timeInterval(), 2000000);
    }
}

// The freight the confirmation screen is quoted goes back with the order to the cent, rounded half
// away from zero on the amount the reply wrote, not on a float of it.
TEST_F(OrderApiTest, TheQuotedFreightGoesBackWithTheOrderRoundedToTheCent) {
    // As binary doubles 1.005 and 2.675 lie slightly below the written value and would round to
    // 1.00 and 2.67. A quoted number counts as a number, null and other text become 0.00, and
    // 1e300 is held to a largest amount.
    const struct {
        const char* freight;   // as the freight reply writes it
        const char* sent;
    } cases[] = {{"12.345", "12.35"}, {"1.005", "1.01"},           {"2.675", "2.68"},
                 {"0", "0.00"},       {"1234567.125", "1234567.13"}, {"\"8.875\"", "8.88"},
                 {"null", "0.00"},    {"\"free\"", "0.00"},          {"1e300", "99999999999999999999.99"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freight);
        // Forgets the requests of the previous case, or the count of exactly one order below would
        // fail from the second case on.
        standIn.clearRequests();
        const std::string body = std::string(R"({"code":200,"total_freight":)") + c.freight + "}";
        // The handler holds its own copy of the body, so it does not depend on the string of this
        // pass of the loop.
        standIn.on("order/freight", [body](const StandInRequest&) { return Reply::json(body); });
        standIn.on("order/add", [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });

        ServiceOutcome quote;
        // The OrderApi is a temporary that the caller lets go of at once; the callbacks must still
        // arrive, so a running request cannot rely on the caller to keep the object.
        std::make_shared<OrderApi>()->obtainFreight("310101", std::nullopt, 0, "12_A1_3", quote.response(),
                                                    quote.failure());
        // The quote has to be complete first, because the order below takes its freight from the
        // quote's reply.
        ASSERT_TRUE(waitFor(quote));
        ASSERT_EQ(quote.responses, 1);

        ServiceOutcome order;
        // Way 0 with nearly everything optional left empty, so the freight is what varies between
        // cases. It is taken from the reply's own value and not from a number converted in the
        // test.
        std::make_shared<OrderApi>()->submitOrder(
            42, "t", std::nullopt, std::nullopt, 0, 77, 0, 0, "", "", "", std::nullopt, 0, "", 0, std::nullopt,
            "12_A1_3", MoneyAmount::fromValue(quote.reply["total_freight"]), "{}", 0, "", 0, 0, Value(),
            order.response(), order.failure());
        ASSERT_TRUE(waitFor(order));

        const auto sent = standIn.requestsTo("order/add");
        ASSERT_EQ(sent.size(), 1u);
        // Makes sure the body arrived sealed before its parameters are compared, and prints the
        // reason if it did not.
        ASSERT_TRUE(sent[0].sealed) << sent[0].sealError;
        EXPECT_EQ(sent[0].parameters["total_freight"], c.sent);
    }
}

TEST_F(OrderApiTest, ATransportFailureReachesTheFailureCallbackAlone) {
    // The server answers, but with status 503, which counts as a failure of the transport and not
    // as a reply.
    standIn.on("order/split_parcel", [](const StandInRequest&) { return Reply::status(503); });
    ServiceOutcome outcome;
    const Operation operation =
        std::make_shared<OrderApi>()->splitParcel(42, "t", "", "12_A1_3", "", outcome.response(), outcome.failure());
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(waitFor(outcome));
    // Both counts matter: no response callback and exactly one failure, whose error carries the
    // HTTP status as its code.
    EXPECT_EQ(outcome.responses, 0);
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error->code(), 503);
}

// A caller that changes its mind cancels the quote it kept: no callback runs.
TEST_F(OrderApiTest, AKeptOperationCanBeCancelled) {
    // A good reply is in place, so without the cancel the response callback would run and the
    // final check would fail.
    standIn.on("order/freight", [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });
    ServiceOutcome outcome;
    const Operation operation = std::make_shared<OrderApi>()->obtainFreight("310101", std::nullopt, 0, "12_A1_3",
                                                                            outcome.response(), outcome.failure());
    ASSERT_NE(operation, nullptr);
    operation->cancel();
    // Waits for the request queue to empty, since waiting for the outcome would be waiting for a
    // callback that must not come. Only once the queue is empty does the missing callback mean
    // anything; 60 seconds is just the upper limit.
    EXPECT_TRUE(loop.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }, 60.0));
    EXPECT_FALSE(outcome.ended());
}
