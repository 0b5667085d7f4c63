#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "account/AccountViewController_iPhone.h"
#include "orders/OrderDetailViewController_iPhone.h"
#include "orders/OrderSummaryTableViewCell_iPhone.h"
#include "orders/OrdersViewController_iPhone.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "tests/orders/OrderScreenFixture.h"

namespace {

// An unpaid mall order of one goods, its goods discount ("coupon_amount") as given; without one the
// record says nothing of a discount, as an order list's record need not.
Value unpaidOrder(const std::optional<Value>& discount) {
    const Value goods = Value::mutableArray({Value::mutableDictionary({{"goods_id", 501},
                                                                        {"sku_code", "K1"},
                                                                        {"quantity", 1},
                                                                        {"product_name", "Teapot"},
                                                                        {"sale_price", "129"},
                                                                        {"source", "platform"},
                                                                        {"merchant_name", "Dorvinth Home"}})});
    Value order = Value::mutableDictionary({{"order_id", 7001},
                                            {"order_no", "NO7001"},
                                            {"sub_order_no", "SUB7001"},
                                            {"order_status", 1},
                                            {"over_delivery_time", 1},
                                            {"delivery_way", 0},
                                            {"source", "platform"},
                                            {"total_pay_amount", "119"},
                                            {"freight", 0},
                                            {"goods", goods}});
    if (discount) order.setObject(*discount, "coupon_amount");
    return order;
}

// The account tab under the order screens, against a service whose count of the member's online
// coupons goes up by the one an order gives back when it is cancelled unpaid.
class CancelledOrderCouponTest : public OrderScreenFixture {
protected:
    void SetUp() override {
        OrderScreenFixture::SetUp();
        answer("member/fetch/profile", R"({"code":200,"member":{"member_id":42},"profile":{"nickname":"Lin"}})");
        answer("message_count_v2", R"({"code":200,"num":0})");
        answer("order/status_stat", R"({"code":200,"stat":{"1":1}})");
        standIn.on("coupon/my_coupon_count", [this](const StandInRequest&) {
            return Reply::json(R"({"code":200,"offline":0,"shanghu":0,"online":)" + std::to_string(onlineCoupons.load()) + "}");
        });
        standIn.on(kCancel, [this](const StandInRequest&) {
            if (cancelGivesCouponBack) onlineCoupons = 1;
            return Reply::json(R"({"code":200,"message":"Cancelled"})");
        });
        couponChanges = NSNotificationCenter::defaultCenter().addObserverForName(
            "userCouponsDidChangeNotificationName", nullptr, [this](const NSNotification&) { ++couponNotices; });
    }
    void TearDown() override {
        NSNotificationCenter::defaultCenter().removeObserverToken(couponChanges);
        OrderScreenFixture::TearDown();
    }

    // The order cancelled from its detail screen's bar.
    void cancelFromDetail(const Value& order) {
        answer(kDetail, Value::mutableDictionary({{"code", 200}, {"order", order}}).JSONString());
        auto detail = make<OrderDetailViewController_iPhone>();
        detail->setOrderId("7001");
        push(detail);
        std::shared_ptr<UIButton> cancel;
        for (const auto& view : detail->operationContainer()->subviews()) {
            const auto button = std::dynamic_pointer_cast<UIButton>(view);
            if (button && button->titleForState(UIControlStateNormal) == localized("Cancel")) cancel = button;
        }
        ASSERT_TRUE(cancel);
        ASSERT_TRUE(driver.tap(cancel));
        ASSERT_TRUE(pressAlert(localized("Confirm")));
        settle();
        // The detail goes back by itself two seconds after the answer.
        driver.pump(2.5);
    }
    // The order cancelled from its summary row in the list of orders to pay.
    void cancelFromList(const Value& order) {
        answer(kList, Value::mutableDictionary({{"code", 200},
                                                {"order", Value::mutableArray({order})},
                                                {"pagination", Value::mutableDictionary({{"page_index", 0}, {"has_next", 0}})}})
                          .JSONString());
        auto list = make<OrdersViewController_iPhone>();
        list->setState(1);
        push(list);
        const auto table = list->tableView();
        const NSIndexPath last(table->numberOfRowsInSection(0) - 1, 0);
        table->scrollToRowAtIndexPath(last, UITableViewScrollPosition::Middle, false);
        driver.runUntilIdle();
        const auto summary = std::dynamic_pointer_cast<OrderSummaryTableViewCell_iPhone>(table->cellForRowAtIndexPath(last));
        ASSERT_TRUE(summary);
        ASSERT_TRUE(driver.tap(summary->cancelButton()));
        driver.pump(0.5);
        ASSERT_TRUE(pressAlert(localized("Confirm")));
        settle();
    }
    std::string onlineCount(const std::shared_ptr<AccountViewController_iPhone>& tab) const {
        return tab->couponButtons().at(2)->titleForState(UIControlStateNormal).value_or("");
    }

    std::atomic<int> onlineCoupons{0};
    std::atomic<bool> cancelGivesCouponBack{false};
    int couponNotices = 0;
    uint64_t couponChanges = 0;
};

// An unpaid order that used an online coupon is cancelled from its detail or from the list: the
// service gives the coupon back, and the account tab's count of online coupons follows when the tab
// is next shown. An order whose record shows no discount used none, tells nothing, and the count is
// not asked again.
TEST_F(CancelledOrderCouponTest, TheAccountTabCountsTheCouponAnUnpaidCancelGivesBack) {
    struct Case {
        const char* what;
        bool fromDetail;
        std::optional<Value> discount;   // the record's "coupon_amount"
        bool usedCoupon;
        int notices;
        const char* online;              // the tab's count at the end
    };
    const Case cases[] = {
        {"from its detail, with a discount", true, Value("10"), true, 1, "1"},
        {"from the list, with a discount", false, Value("10"), true, 1, "1"},
        {"from the list, its record naming no discount", false, std::nullopt, true, 1, "1"},
        {"from its detail, without a discount", true, Value(0), false, 0, "0"},
        {"from the list, without a discount", false, Value("0"), false, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        onlineCoupons = 0;
        cancelGivesCouponBack = c.usedCoupon;
        couponNotices = 0;
        const auto tab = make<AccountViewController_iPhone>();
        push(tab);
        ASSERT_EQ(onlineCount(tab), "0") << "the coupon is the unpaid order's";
        const size_t counted = requestsTo("coupon/my_coupon_count").size();

        if (c.fromDetail) {
            cancelFromDetail(unpaidOrder(c.discount));
        } else {
            cancelFromList(unpaidOrder(c.discount));
        }
        ASSERT_EQ(requestsTo(kCancel).size(), 1u);
        EXPECT_EQ(couponNotices, c.notices);
        ASSERT_EQ(posted.size(), 1u) << "the orders changed, whatever the coupon";

        navigation->popToViewController(tab, false);
        settle();
        EXPECT_EQ(onlineCount(tab), c.online);
        EXPECT_EQ(requestsTo("coupon/my_coupon_count").size(), counted + static_cast<size_t>(c.notices));
        navigation->popToRootViewControllerAnimated(false);
        standIn.clearRequests();
        posted.clear();
        driver.runUntilIdle();
    }
}

}  // namespace
