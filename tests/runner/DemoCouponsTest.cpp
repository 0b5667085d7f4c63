#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runner/DemoServiceFixture.h"

namespace {

class DemoCouponsTest : public DemoServiceFixture {
protected:
    // The member's online coupons of a state, as My coupons' Online tab asks for them: "merchant name, value".
    std::vector<std::string> myOnline(const char* status) const {
        std::vector<std::string> found;
        const Value list = requestAt("/v2.1/coupon/online/user_coupons/fetch",
                                     std::string("member_id=20170518&status=") + status + "&page_index=0")["couponlist"];
        for (const Value& coupon : list.isArray() ? list.allValues() : std::vector<Value>())
            found.push_back(coupon["merchantName"].stringValue() + " " + coupon["key_no"].description());
        return found;
    }
    std::vector<NSInteger> mine(const char* source) const {
        std::vector<NSInteger> ids;
        const Value list = request("coupon/my_coupon_list_v2", std::string("list_type=all&coupon_source=") + source + "&page_index=0")["couponlist"];
        for (const Value& coupon : list.isArray() ? list.allValues() : std::vector<Value>()) ids.push_back(coupon["cpid"].integerValue());
        return ids;
    }
    std::string counts() const {
        const Value count = request("coupon/my_coupon_count", "");
        return count["offline"].description() + " " + count["shanghu"].description() + " " + count["online"].description();
    }
    bool takeOnline(const char* merchant, const char* templateId) const {
        return requestAt("/v2.1/coupon/online/receive", std::string("merchant_id=") + merchant + "&template_id=" + templateId)["code"]
                   .integerValue() == 200;
    }
    // What each parcel of a checkout offers: its coupons' descriptions.
    std::vector<std::vector<std::string>> offered(const std::string& goodsCode) const {
        std::vector<std::vector<std::string>> parcels;
        const Value result = request("order/split_parcel", "goods_code=" + goodsCode)["result"];
        for (const Value& parcel : result.isArray() ? result.allValues() : std::vector<Value>()) {
            parcels.emplace_back();
            for (const Value& coupon : parcel["onlineCoupons"].isArray() ? parcel["onlineCoupons"].allValues() : std::vector<Value>())
                parcels.back().push_back(coupon["describe"].stringValue() + (coupon["isCheck"].integerValue() > 0 ? " (proposed)" : ""));
        }
        return parcels;
    }
};

// A shop's coupon taken on its home (帆布工坊's ¥10 over ¥99) is among the member's coupons from then
// on, not before, and is offered at a checkout of that shop's goods that it fits, where it takes its
// value off the order; one the goods do not reach is not offered.
TEST_F(DemoCouponsTest, AnOnlineCouponTakenIsTheMembersAndOfferedAtACheckoutItFits) {
    const std::string bag = "1001_1001-BEIGE_1";
    EXPECT_EQ(myOnline("valid"), (std::vector<std::string>{"潮流服饰 20", "潮流服饰 9.5"}));
    EXPECT_EQ(counts(), "1 1 2");
    EXPECT_EQ(offered(bag), (std::vector<std::vector<std::string>>{{}}));

    ASSERT_TRUE(takeOnline("301", "9002"));
    ASSERT_TRUE(takeOnline("301", "9001"));
    EXPECT_EQ(myOnline("valid"), (std::vector<std::string>{"潮流服饰 20", "潮流服饰 9.5", "帆布工坊 10", "帆布工坊 20"}));
    EXPECT_EQ(myOnline("used"), std::vector<std::string>{}) << "a coupon taken is not used yet";
    EXPECT_EQ(counts(), "1 1 4");
    EXPECT_EQ(request("merchant", "merchant_id=301&page_index=0&keyword=")["coupons"][1]["getstatus"].stringValue(), "hasget");

    // The bag (¥129) reaches the ¥10 coupon's ¥99, not the ¥20 coupon's ¥199.
    EXPECT_EQ(offered(bag), (std::vector<std::vector<std::string>>{{"¥10 off orders over ¥99 (proposed)"}}));
    EXPECT_EQ(request("order/split_parcel", "goods_code=" + bag)["tips"].stringValue(), "") << "one parcel, not the demo's two";
    const std::string code = request("order/split_parcel", "goods_code=" + bag)["result"][0]["onlineCoupons"][0]["coupon_code"].stringValue();
    const Value added = request("order/add", "delivery_way=0&delivery_address_id=501&delivery_day=3&delivery_day_or_night=1"
                                             "&online_coupons[301][promo_no]=" + code + "&online_coupons[301][par_value]=10"
                                             "&is_need_invoice=0&remark=&merchant_freight=%7B%22301%22%3A%220.00%22%7D&goods_code=" + bag);
    ASSERT_EQ(added["code"].integerValue(), 200) << added["message"].stringValue();
    EXPECT_EQ(added["total_pay_amount"].stringValue(), "119.00");

    // The demo's cart: 潮流服饰's own coupons, the first proposed; the gift box's shop offers none it holds.
    EXPECT_EQ(offered("9015_9015-GREY_1,9016_9016-WHITE_2,9024_9024-RED_1"),
              (std::vector<std::vector<std::string>>{{"¥20 off orders over ¥100 (proposed)", "5% off the whole parcel"}, {}}));
    EXPECT_EQ(offered("9016_9016-WHITE_1"), (std::vector<std::vector<std::string>>{{"5% off the whole parcel (proposed)"}}))
        << "a mug alone does not reach ¥100";
}

// A store coupon is the member's once taken on the coupon tab, and not before: not among the member's
// coupons, nor among those about to expire, nor counted.
TEST_F(DemoCouponsTest, AStoreCouponTakenIsTheMembersAndNotBefore) {
    const auto expiring = [&] {
        std::vector<NSInteger> ids;
        const Value list = request("coupon/my_coupon_list_v2", "list_type=timeouting&coupon_source=offline&page_index=0")["couponlist"];
        for (const Value& coupon : list.allValues()) ids.push_back(coupon["cpid"].integerValue());
        return ids;
    };
    EXPECT_EQ(mine("offline"), (std::vector<NSInteger>{503}));
    EXPECT_EQ(expiring(), (std::vector<NSInteger>{601}));
    EXPECT_EQ(counts(), "1 1 2");

    EXPECT_EQ(request("coupon/receive_coupon_v2", "cp_id=101&source=offline")["code"].integerValue(), 200);
    EXPECT_EQ(mine("offline"), (std::vector<NSInteger>{501, 503}));
    EXPECT_EQ(expiring(), (std::vector<NSInteger>{501, 601}));
    EXPECT_EQ(counts(), "2 1 2");
    EXPECT_EQ(mine("shanghu"), (std::vector<NSInteger>{601})) << "the member's from before";
}

// The cart's coupon sheet lists what each shop's home offers, with the fields the sheet reads: its
// kind and value, its condition, its dates, its template and whether it can still be taken.
TEST_F(DemoCouponsTest, TheCartOffersEachShopsCouponsAsItsHomeDoes) {
    const auto offers = [&] { return request("cart/list", "cartType=mall")["cart"][0]["onlineCoupons"]; };
    const Value home = request("merchant", "merchant_id=9001&page_index=0&keyword=")["coupons"];
    ASSERT_EQ(offers().count(), home.count());
    ASSERT_GT(home.count(), 0u);
    for (NSUInteger i = 0; i < home.count(); ++i) {
        const Value coupon = offers()[i];
        for (const char* field : {"templateId", "merchantId", "type", "key_no", "coupon_content", "getstatus", "cp_use_start_time",
                                  "cp_use_end_time"}) {
            EXPECT_FALSE(coupon[field].description().empty()) << field;
            EXPECT_EQ(coupon[field].description(), home[i][field].description()) << field;
        }
    }
    EXPECT_EQ(offers()[0]["type"].stringValue(), "fullred");
    EXPECT_EQ(offers()[0]["coupon_content"].stringValue(), "满99可用");
    EXPECT_EQ(offers()[0]["getstatus"].stringValue(), "canget");
    ASSERT_TRUE(takeOnline("9001", offers()[0]["templateId"].description().c_str()));
    EXPECT_EQ(offers()[0]["getstatus"].stringValue(), "hasget") << "taken in the sheet, it reads taken";
    EXPECT_EQ(request("cart/list", "cartType=mall")["cart"][1]["onlineCoupons"][0]["templateId"].integerValue(), 32)
        << "进口食品's own";
}

// Vouchers bought in quantity: the cashier asks the quantity at the voucher's price, each buy is an
// order of its own, and once paid the member holds as many vouchers as were paid for, each with a code
// of its own.
TEST_F(DemoCouponsTest, VouchersBoughtInQuantityCostAndAreHeldByTheirQuantity) {
    const auto pay = [&](const std::string& order) {
        request("order/pay", "pay_way=2&order_type=1&is_batch=0&order_no=" + order + "&is_hwht=0");
    };
    const auto codes = [&] {
        std::vector<std::string> found;
        for (const Value& coupon : request("coupon/my_coupon_list_v2", "list_type=all&coupon_source=offline&page_index=0")["couponlist"].allValues())
            if (coupon["cpid"].integerValue() == 502) found.push_back(coupon["cp_code"].stringValue());
        return found;
    };
    const Value two = request("coupon/buycoupon", "cp_id=102&quantity=2");
    ASSERT_EQ(two["code"].integerValue(), 200);
    EXPECT_EQ(two["total_pay_amount"].stringValue(), "91.00");
    const Value one = request("coupon/buycoupon", "cp_id=102&quantity=1");
    EXPECT_EQ(one["total_pay_amount"].stringValue(), "45.50");
    EXPECT_NE(one["order_no"].stringValue(), two["order_no"].stringValue());
    EXPECT_EQ(request("coupon/buycoupon", "cp_id=102&quantity=0")["code"].integerValue(), 400);
    EXPECT_EQ(request("coupon/buycoupon", "cp_id=203&quantity=3")["total_pay_amount"].stringValue(), "75.00");

    EXPECT_EQ(codes(), std::vector<std::string>{}) << "nothing paid yet";
    pay(two["order_no"].stringValue());
    EXPECT_EQ(codes(), (std::vector<std::string>{"880000502", "880000502-2"}));
    EXPECT_EQ(counts(), "3 1 2");
    pay(two["order_no"].stringValue());
    EXPECT_EQ(codes().size(), 2u) << "an order is paid once";
    pay(one["order_no"].stringValue());
    EXPECT_EQ(codes(), (std::vector<std::string>{"880000502", "880000502-2", "880000502-3"}));
    EXPECT_EQ(counts(), "4 1 2");
}

}  // namespace
