/*
 * Pins down how the JSON of coupon replies is read as typed values: which key feeds a field, what
 * it falls back to, and what a missing or wrongly typed value becomes. Most tests parse a literal,
 * wrap it in a CouponRecord, OfferedCouponRecord or CouponListReply and compare its accessors. Bad
 * input reads as a neutral value such as 0, empty text or Kind::None, not as an error.
 * CouponListReply hands its entries out as list records, and OfferedCouponRecord also writes, into
 * the same dictionary the goods detail holds.
 */
#include "coupons/CouponRecord.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "coupons/CouponListReply.h"
#include "coupons/OfferedCouponRecord.h"

namespace {

// Dictionaries parsed here can be written to, which the OfferedCouponRecord test relies on; those
// built with Value::dictionary there refuse the write.
Value json(const char* text) { return Value::JSONObjectWithData(std::string_view(text)); }

using Kind = CouponRecord::Kind;
using GetStatus = CouponRecord::GetStatus;

}  // namespace

// A list record and a detail record carry the id and the price under different keys; a screen that
// read one kind of record by the other's keys would buy coupon 0 at no price.
TEST(CouponRecordTest, ListAndDetailRecordsReadTheirOwnIdAndPrice) {
    // Both sets of keys are present with different values, so reading the wrong one shows at once.
    // The id 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits. The detail values are
    // text, which must be read as numbers too.
    const Value both = json(R"({"cpid":4294967297,"sell_price":12.35,"cp_id":"77","cash_sell_amount":"99.90"})");
    const CouponRecord list = CouponRecord::listRecord(both);
    const CouponRecord detail = CouponRecord::detailRecord(both);
    EXPECT_EQ(list.couponId(), 4294967297LL);
    EXPECT_EQ(list.price().decimalText(), "12.35");
    EXPECT_EQ(detail.couponId(), 77);
    EXPECT_EQ(detail.price().decimalText(), "99.9");

    // A detail record does not fall back to the list keys: the id stays 0 and the price zero even
    // though cpid and sell_price are there.
    const CouponRecord onlyList = CouponRecord::detailRecord(json(R"({"cpid":5,"sell_price":3})"));
    EXPECT_EQ(onlyList.couponId(), 0);
    EXPECT_TRUE(onlyList.price().isZero());
}

// A price read through a float would go back to the server a cent off.
TEST(CouponRecordTest, PricesAreReadExactly) {
    // decimalText keeps the full value without trailing zeros, while centsText rounds to two
    // places with halves going up. 2.675 must give 2.68; as a binary double it lies just below the
    // half and would round to 2.67. A price that is an array or is missing reads as 0.
    const struct {
        const char* record;
        const char* decimal;
        const char* cents;
    } cases[] = {
        {R"({"sell_price":2.675})", "2.675", "2.68"},
        {R"({"sell_price":1234567.125})", "1234567.125", "1234567.13"},
        {R"({"sell_price":1.005})", "1.005", "1.01"},
        {R"({"sell_price":30})", "30", "30.00"},
        {R"({"sell_price":"30.50"})", "30.5", "30.50"},
        {R"({"sell_price":[1]})", "0", "0.00"},
        {R"({})", "0", "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const MoneyAmount price = CouponRecord::listRecord(json(c.record)).price();
        EXPECT_EQ(price.decimalText(), c.decimal);
        EXPECT_EQ(price.centsText(), c.cents);
    }
}

// The presence of type decides, not its content: an empty type beside cp_type "cash" still gives
// None. The match is case-sensitive, so "Cash" is None as well.
TEST(CouponRecordTest, KindComesFromTypeElseCpType) {
    const struct {
        const char* record;
        Kind kind;
    } cases[] = {
        {R"({"type":"change"})", Kind::Change},     {R"({"type":"discount"})", Kind::Discount},
        {R"({"type":"fullred"})", Kind::FullReduce}, {R"({"type":"cash"})", Kind::Cash},
        {R"({"type":"Cash"})", Kind::None},          {R"({"type":3})", Kind::None},
        {R"({"cp_type":"cash"})", Kind::Cash},       {R"({"type":"discount","cp_type":"cash"})", Kind::Discount},
        {R"({"type":"","cp_type":"cash"})", Kind::None}, {R"({})", Kind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(CouponRecord::listRecord(json(c.record)).kind(), c.kind);
        // Both kinds of record use the same keys here, unlike for the id and the price.
        EXPECT_EQ(CouponRecord::detailRecord(json(c.record)).kind(), c.kind);
    }
    // A coupon needs buying only if its kind is Cash and is_need_buy is 1, as a number or as text.
    // A discount with 1 and a cash coupon with 2 both fail.
    EXPECT_TRUE(CouponRecord::detailRecord(json(R"({"cp_type":"cash","is_need_buy":1})")).isNeedBuy());
    EXPECT_TRUE(CouponRecord::listRecord(json(R"({"type":"cash","is_need_buy":"1"})")).isNeedBuy());
    EXPECT_FALSE(CouponRecord::listRecord(json(R"({"type":"discount","is_need_buy":1})")).isNeedBuy());
    EXPECT_FALSE(CouponRecord::listRecord(json(R"({"type":"cash","is_need_buy":2})")).isNeedBuy());
}

// For each of these texts a first key wins if it is present, and a second stands in only when the
// first is missing. This record holds both keys of each pair, the next holds only the second ones,
// and the last has first keys with odd values.
TEST(CouponRecordTest, TextsFallBackAsTheTicketShowsThem) {
    const CouponRecord full = CouponRecord::listRecord(json(R"({"cp_title":"T","merchantName":"M","name":"N",
        "amount":8.5,"key_no":"20","amount_detail":"over 100","describe":"d",
        "cp_use_start_time":"2016-05-03 10:00:00","cp_use_end_time":"2016-06-01"})"));
    EXPECT_EQ(full.title(), "T");
    EXPECT_EQ(full.faceValue(), "8.5");
    EXPECT_EQ(full.condition(), "over 100");
    // The time of day is dropped from "2016-05-03 10:00:00"; a value without a time passes
    // unchanged.
    EXPECT_EQ(full.useStartDate(), "2016-05-03");
    EXPECT_EQ(full.useEndDate(), "2016-06-01");

    const CouponRecord online =
        CouponRecord::listRecord(json(R"({"merchantName":"Shop ","name":"5 off","key_no":20,"describe":"d"})"));
    // The two parts are joined with nothing between them; the space comes from the merchant name
    // itself.
    EXPECT_EQ(online.title(), "Shop 5 off");
    EXPECT_EQ(online.faceValue(), "20");
    EXPECT_EQ(online.condition(), "d");

    // A number in a date field is still read as text, so 7 becomes "7", whereas the array in
    // amount becomes empty text without falling through to another key.
    const CouponRecord empty = CouponRecord::listRecord(json(R"({"cp_title":"","amount":[],"cp_use_start_time":7})"));
    EXPECT_EQ(empty.title(), "") << "an empty title is still a title";
    EXPECT_EQ(empty.faceValue(), "") << "a present amount wins even when it is no text";
    EXPECT_EQ(empty.useStartDate(), "7");
    EXPECT_EQ(empty.condition(), "");
}

// The digits are looked for in the order 1, 2, 3, whatever their order in the text, so "3,2" gives
// 2. A missing key gives no level at all, which differs from 0, the result when the key is there
// but none of the digits is found. The number 32 is searched as the text "32" and gives 2.
TEST(CouponRecordTest, CardLevelIsTheFirstOfOneTwoThreeTheTextContains) {
    const struct {
        const char* record;
        std::optional<NSInteger> level;
    } cases[] = {
        {R"({})", std::nullopt}, {R"({"cp_join_card_type":"3,2"})", 2}, {R"({"cp_join_card_type":"1,2,3"})", 1},
        {R"({"cp_join_card_type":"3"})", 3}, {R"({"cp_join_card_type":"4,5"})", 0}, {R"({"cp_join_card_type":""})", 0},
        {R"({"cp_join_card_type":32})", 2}, {R"({"cp_join_card_type":[1]})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(CouponRecord::listRecord(json(c.record)).joinCardLevel(), c.level);
    }
}

TEST(CouponRecordTest, StatesAndCounts) {
    EXPECT_EQ(CouponRecord::getStatusOf("canget"), GetStatus::CanGet);
    EXPECT_EQ(CouponRecord::getStatusOf("hasget"), GetStatus::HasGet);
    EXPECT_EQ(CouponRecord::getStatusOf("getover"), GetStatus::GetOver);
    EXPECT_EQ(CouponRecord::getStatusOf("CANGET"), GetStatus::Other);
    EXPECT_EQ(CouponRecord::getStatusOf(""), GetStatus::Other);

    // Numbers and numeric text are mixed on purpose: the accessors have to accept either form for
    // counts, flags and ids.
    const CouponRecord owned = CouponRecord::listRecord(json(R"({"getstatus":"hasget","cp_totals":"100",
        "cp_geted_number":1e30,"timeout":1,"is_used":"1","refund_status":1014,"status":"used","cp_img":"http://i/1.png",
        "merchantId":"4294967297","templateId":12,"clientType":"bbc","cp_malls_limit":"All stores"})"));
    EXPECT_EQ(owned.getStatus(), GetStatus::HasGet);
    EXPECT_EQ(owned.totals(), 100);
    EXPECT_EQ(owned.takenNumber(), INT64_MAX) << "a huge count clamps, never wraps";
    EXPECT_TRUE(owned.isTimeout());
    EXPECT_TRUE(owned.isUsed());
    EXPECT_EQ(owned.refundStatus(), 1014);
    EXPECT_EQ(owned.status(), "used");
    EXPECT_EQ(owned.imageUrl(), "http://i/1.png");
    EXPECT_EQ(owned.merchantId(), 4294967297LL);
    EXPECT_EQ(owned.templateId(), 12);
    EXPECT_TRUE(owned.hasMerchantHome());
    EXPECT_EQ(owned.mallsLimit(), "All stores");

    // A flag is not just any non-zero number, since timeout 2 reads as false. The client type has
    // to match "bbc" in lower case.
    const CouponRecord other = CouponRecord::listRecord(json(R"({"timeout":2,"is_used":0,"clientType":"BBC"})"));
    EXPECT_FALSE(other.isTimeout());
    EXPECT_FALSE(other.isUsed());
    EXPECT_FALSE(other.hasMerchantHome());
}

TEST(CouponRecordTest, OwnerFieldsOfADetailReadAsText) {
    // A code sent as a number comes back as its plain digits, without exponent or grouping.
    const CouponRecord detail = CouponRecord::detailRecord(json(
        R"({"cp_code":1234567890123,"cp_status":1,"is_refund":"1","order_id":"SO-1","my_card_type":3})"));
    EXPECT_EQ(detail.couponCode(), "1234567890123");
    EXPECT_EQ(detail.couponStatus(), 1);
    EXPECT_TRUE(detail.isRefund());
    EXPECT_EQ(detail.orderId(), "SO-1");
    EXPECT_EQ(detail.myCardType(), 3);

    // An object or a null in a text field reads as empty text, so callers need to test only for
    // emptiness.
    const CouponRecord notOwned = CouponRecord::detailRecord(json(R"({"cp_code":{},"order_id":null})"));
    EXPECT_EQ(notOwned.couponCode(), "");
    EXPECT_EQ(notOwned.orderId(), "");
}

TEST(CouponRecordTest, ARecordThatIsNoDictionaryReadsEmpty) {
    // The text "cpid" is the name of a real key, yet a plain string must not be taken for a record
    // holding it.
    for (const Value& record : {Value(), Value::null(), Value("cpid"), json("[1,2]")}) {
        const CouponRecord list = CouponRecord::listRecord(record);
        EXPECT_EQ(list.couponId(), 0);
        EXPECT_EQ(list.kind(), Kind::None);
        EXPECT_EQ(list.title(), "");
        EXPECT_TRUE(list.price().isZero());
        // The level is absent here, as for a dictionary without the key, and not 0.
        EXPECT_EQ(list.joinCardLevel(), std::nullopt);
        EXPECT_EQ(list.getStatus(), GetStatus::Other);
    }
}

TEST(OfferedCouponRecordTest, ATakeWritesTheNewStateIntoTheSharedRecord) {
    const Value goods = json(R"({"goods_coupon":[{"key_no":5,"type":"fullred","coupon_content":"over 50",
        "cp_use_start_time":"2016-05-03 00:00:00","cp_use_end_time":"2016-05-04 23:59:59","getstatus":"canget",
        "templateId":"12","merchantId":4294967297}]})");
    // The record is built on the very dictionary inside goods, not on a copy, which is why the
    // write below can be seen through goods.
    OfferedCouponRecord offered(goods["goods_coupon"][0]);
    EXPECT_EQ(offered.faceValue(), "5");
    EXPECT_EQ(offered.kind(), Kind::FullReduce);
    EXPECT_EQ(offered.couponContent(), "over 50");
    EXPECT_EQ(offered.useStartDate(), "2016-05-03");
    EXPECT_EQ(offered.useEndDate(), "2016-05-04");
    EXPECT_EQ(offered.templateId(), 12);
    EXPECT_EQ(offered.merchantId(), 4294967297LL);
    EXPECT_EQ(offered.getStatus(), GetStatus::CanGet);

    // Only text is accepted as a state; a number or an empty value is turned down, and the return
    // value says whether the write took place.
    EXPECT_FALSE(offered.setGetStatus(Value(3)));
    EXPECT_FALSE(offered.setGetStatus(Value()));
    EXPECT_TRUE(offered.setGetStatus(Value("hasget")));
    EXPECT_EQ(goods["goods_coupon"][0]["getstatus"].stringValue(), "hasget") << "the goods detail sees it too";

    // This dictionary cannot be changed, so the write returns false and the old state stays.
    // Callers have to look at the result before they show a new state. A record with no dictionary
    // behind it refuses in the same way.
    OfferedCouponRecord frozen(Value::dictionary({{"getstatus", Value("canget")}}));
    EXPECT_FALSE(frozen.setGetStatus(Value("hasget")));
    EXPECT_EQ(frozen.getStatus(), GetStatus::CanGet);
    EXPECT_FALSE(OfferedCouponRecord(Value()).setGetStatus(Value("hasget")));
}

// Entries that are not dictionaries are dropped and the rest keep their order, so the four entries
// of couponlist give records 1 and 2. A dictionary that lacks a key is kept, with empty text for
// that key, as the coupon type without an index shows.
TEST(CouponListReplyTest, ReadsThePageAndItsFiltersSkippingWhatIsNoRecord) {
    const CouponListReply reply(json(R"({"code":"200","message":"ok","has_next":1,
        "couponlist":[{"cpid":1},"junk",null,{"cpid":2}],
        "banners":[{"banner_id":3,"title":"B","cover_url":"http://i/b.png","type":"link","content":"http://x"},7],
        "catelist":[{"cate_id":"9","catename":"Food"},[]],
        "types":[{"key":"new","val":"New"}],
        "coupon_type":[{"index":"bbc","name":"Mall"},{"name":"No index"}]})"));
    EXPECT_EQ(reply.code(), 200);
    EXPECT_EQ(reply.message(), "ok");
    EXPECT_TRUE(reply.hasNext());

    const auto coupons = reply.couponList();
    ASSERT_EQ(coupons.size(), 2u);
    EXPECT_EQ(coupons[0].couponId(), 1);
    EXPECT_EQ(coupons[1].couponId(), 2);
    // The entries are list records, so their ids come from cpid.
    EXPECT_FALSE(coupons[0].isDetailRecord());

    const auto banners = reply.banners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].bannerId, 3);
    EXPECT_EQ(banners[0].title, "B");
    EXPECT_EQ(banners[0].coverUrl, "http://i/b.png");
    // The link stays a raw Value, read by the reply's own keys.
    EXPECT_EQ(banners[0].link["content"].stringValue(), "http://x");

    const auto categories = reply.catelist();
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].cateId, 9);
    EXPECT_EQ(categories[0].catename, "Food");
    ASSERT_EQ(reply.types().size(), 1u);
    EXPECT_EQ(reply.types()[0].key, "new");
    EXPECT_EQ(reply.types()[0].val, "New");
    const auto online = reply.couponTypes();
    ASSERT_EQ(online.size(), 2u);
    EXPECT_EQ(online[0].index, "bbc");
    EXPECT_EQ(online[1].index, "");
    EXPECT_EQ(online[1].name, "No index");
}

TEST(CouponListReplyTest, AReplyOfTheWrongShapeReadsAsAnEmptyLastPage) {
    // The three bodies are no value, an array at the top, and a dictionary whose fields have the
    // wrong types. A single object under couponlist is not taken for a list of one, and has_next
    // "x" counts as no further page, so paging stops.
    for (const Value& body : {Value(), json("[]"), json(R"({"couponlist":{"cpid":1},"has_next":"x","types":"a"})")}) {
        const CouponListReply reply(body);
        EXPECT_EQ(reply.code(), 0);
        EXPECT_FALSE(reply.hasNext());
        EXPECT_TRUE(reply.couponList().empty());
        EXPECT_TRUE(reply.banners().empty());
        EXPECT_TRUE(reply.catelist().empty());
        EXPECT_TRUE(reply.types().empty());
        EXPECT_TRUE(reply.couponTypes().empty());
    }
}

// An identifier is text to be sent back unchanged, so leading zeros stay. 9007199254740993 is 2^53
// + 1, which a double cannot hold and would turn into a neighbouring id. Whole numbers are
// accepted up to 9223372036854775807, the largest signed 64-bit value. Anything written as a
// floating number gives empty text, even 1.0.
TEST(CouponRecordTest, IdentifiersKeepTheirSendersDigitsAndFloatingNumbersNameNothing) {
    struct Case {
        const char* json;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{"9007199254740993", "9007199254740993"},
                                           {"\"00123\"", "00123"},
                                           {"-5", "-5"},
                                           {"9223372036854775807", "9223372036854775807"},
                                           {"12345678901234567890", ""},
                                           {"6.2e3", ""},
                                           {"1.0", ""},
                                           {"true", ""},
                                           {"null", ""},
                                           {"{}", ""}}) {
        SCOPED_TRACE(c.json);
        // The array around the case lets a bare number or word be parsed as an element, which is
        // then taken out again.
        const Value value = Value::JSONObjectWithData(std::string("[") + c.json + "]")[0];
        EXPECT_EQ(CouponRecord::identifierTextOf(value), c.text);
    }
    // The accessors of a detail record must follow the same rule as identifierTextOf, so the order
    // id 1.5 gives empty text.
    const CouponRecord detail = CouponRecord::detailRecord(
        json(R"({"cp_code":12345678901234567890,"my_card_no":9007199254740993,"order_id":1.5})"));
    EXPECT_EQ(detail.couponCode(), "") << "beyond 64 bits a code names nothing";
    EXPECT_EQ(detail.myCardNo(), "9007199254740993");
    EXPECT_EQ(detail.orderId(), "");
}

// The price is compared as a double without any tolerance, so 19.9 and "19.90" must both give the
// double nearest 19.9. A detour through a float would give about 19.8999996.
TEST(CouponRecordTest, APurchaseCarriesThePriceAsTheReplyWroteIt) {
    struct Case {
        const char* record;
        bool detail;
        double price;
    };
    for (const Case& c : std::vector<Case>{{R"({"cpid":12,"cp_title":"A","sell_price":19.9})", false, 19.9},
                                           {R"({"cpid":12,"sell_price":"19.90"})", false, 19.9},
                                           {R"({"cpid":12,"sell_price":0.1})", false, 0.1},
                                           {R"({"cp_id":"12","cash_sell_amount":"1234567.125"})", true, 1234567.125},
                                           {R"({"cp_id":12,"cash_sell_amount":{}})", true, 0}}) {
        SCOPED_TRACE(c.record);
        const CouponRecord record = c.detail ? CouponRecord::detailRecord(json(c.record)) : CouponRecord::listRecord(json(c.record));
        const Value info = record.purchaseInfo();
        EXPECT_EQ(info["coupon_id"].longLongValue(), 12);
        // The type is checked separately because a price of 0, as in the last case, must still be
        // sent as a floating number and not as an integer.
        EXPECT_EQ(info["price"].type(), Value::Type::Floating);
        EXPECT_EQ(info["price"].doubleValue(), c.price) << "no drift through a float";
        // Quantity and stock are the same for every case, though none of the records mentions
        // them.
        EXPECT_EQ(info["quantity"].integerValue(), 1);
        EXPECT_EQ(info["stock"].integerValue(), 999);
    }
    // The purchase name is taken from cp_title alone. The second record's title() would join
    // merchantName and name into "MN", but the purchase carries empty text.
    EXPECT_EQ(CouponRecord::listRecord(json(R"({"cpid":1,"cp_title":"Gift"})")).purchaseInfo()["name"].stringValue(), "Gift");
    EXPECT_EQ(CouponRecord::listRecord(json(R"({"cpid":1,"merchantName":"M","name":"N"})")).purchaseInfo()["name"].stringValue(), "");
}
