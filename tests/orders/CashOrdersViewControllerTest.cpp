/*
 * Drives the split cashier, which lists the parts of one split order and has each paid on its own,
 * through a real screen, a scripted service and local payment clients. A test scripts the replies
 * with answer(), shows the cashier and taps an order's pay button; the cashier then asks
 * order/pay, hands the result to the chosen client and asks order/detail whether the service reads
 * the order as paid. What follows is an alert while orders remain, or the success page or the
 * order's detail on the stack below. The replies have to be scripted before the tap that needs
 * them.
 */
#include "orders/CashOrdersViewController_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSDictionary+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "common/AlertView_iPhone.h"
#include "orders/CashOrderTableViewCell_iPhone.h"
#include "orders/PaymentSucceedViewController_iPhone.h"
#include "platform/clients/LocalAlipay.h"
#include "platform/clients/LocalUnionPay.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/LinkTargets.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/PaymentFixture.h"

namespace {

// The extra entries are merged last, so a key they share with the three set here replaces it. Both
// orders of twoOrders() carry the same "order_no"; only "sub_order_no" and "order_id" tell them
// apart.
Value order(const std::string& subOrderNo, const std::string& orderId, const Value& extra) {
    Value record = Value::mutableDictionary();
    record.setObject(Value("N-100"), "order_no");
    record.setObject(Value(subOrderNo), "sub_order_no");
    record.setObject(Value(orderId), "order_id");
    record.addEntriesFromDictionary(extra);
    return record;
}

// S-1 counts as overseas through its merchant type and has its quantity only in its goods; S-2 is
// not overseas and states its quantity outright. One amount is text and the other a number, so
// both forms reach the cells. Each call builds a new list, which a test may change freely.
Value twoOrders() {
    return Value::mutableArray(
        {order("S-1", "9001",
               Value::dictionary({{"merchant_type", Value("HWHT")},
                                  {"total_pay_amount", Value("50.5")},
                                  {"goods", Value::array({Value::dictionary({{"quantity", Value(2)}}),
                                                          Value::dictionary({{"quantity", Value(3)}}),
                                                          Value::dictionary({{"quantity", Value(-1)}})})}})),
         order("S-2", "9002", Value::dictionary({{"source", Value("mall")}, {"total_pay_amount", Value(12)},
                                                 {"goods_quantity", Value(1)}}))});
}

// The amount is 50.5 whichever order is paid, so a payment for S-2 also carries it, although that
// order's row shows 12.
std::string payBody(bool withTips) {
    Value result = Value::mutableDictionary({{"partner", Value("2088101122136241")}, {"subject", Value("Parcel")},
                                             {"amount", Value("50.5")}});
    if (withTips) result.setObject(Value("Your parcels ship from two warehouses."), "tips");
    return KZLibraries::jsonString(Value::dictionary({{"code", Value(200)}, {"result", result}})).value_or("");
}

// One cashier over the two orders, with the service's replies chosen by each test. The helpers
// look things up anew on each call, so a test sees the state after its last step.
class SplitCashierTest : public PaymentFixture {
protected:
    // The list is set before the cashier is presented. The second on the clock lets the
    // presentation finish, so frames and taps afterwards meet a screen at rest.
    std::shared_ptr<CashOrdersViewController_iPhone> present(const std::shared_ptr<UIViewController>& over) {
        auto cashier = make<CashOrdersViewController_iPhone>();
        cashier->setOrderList(twoOrders());
        over->presentViewController(cashier, true);
        driver.pump(1.0);
        return cashier;
    }
    // Each order has a table section of its own and its cell is the second row there. A row of
    // another kind gives null, and the tests use the result unchecked, so the section must be one
    // that is showing.
    std::shared_ptr<CashOrderTableViewCell_iPhone> orderCell(const std::shared_ptr<CashOrdersViewController_iPhone>& cashier,
                                                             NSInteger section) {
        return std::dynamic_pointer_cast<CashOrderTableViewCell_iPhone>(
            cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, section)));
    }
    // Status 2 is what the cashier takes as paid; 1 leaves the order unconfirmed. The same two
    // replies serve whichever order is paid.
    void answer(bool withTips, NSInteger status = 2) {
        const std::string body = payBody(withTips);
        // The handlers run after this method has returned, so they hold copies of the texts and
        // not references to its locals.
        standIn.on("order/pay", [body](const StandInRequest&) { return Reply::json(body); });
        const std::string detail = R"({"code":200,"order":{"order_status":)" + std::to_string(status) + "}}";
        standIn.on("order/detail", [detail](const StandInRequest&) { return Reply::json(detail); });
    }
    // Null when no alert is up, which the tests use to check that one has closed or never came.
    std::shared_ptr<AlertView_iPhone> shownAlert() const { return driver.find<AlertView_iPhone>(); }
};

// The cell is filled directly, without a cashier. The first case adds 2 and 3 and takes -1 as 0,
// giving 5; two quantities of NSIntegerMax stay at NSIntegerMax instead of wrapping round to a
// negative sum.
TEST_F(SplitCashierTest, AnOrderRowShowsItsQuantityAndAmount) {
    struct Case {
        const char* name;
        Value order;
        std::string quantity;
        std::string amount;
    };
    const Case cases[] = {
        {"goods summed, a negative counting as none", twoOrders()[0], "5", "￥50.5"},
        {"the given quantity wins", twoOrders()[1], "1", "￥12"},
        {"neither", Value::dictionary({{"sub_order_no", Value("S")}}), "0", "￥0.0"},
        {"goods not a list", Value::dictionary({{"goods", Value("3")}, {"total_pay_amount", Value(0.1)}}), "0", "￥0.1"},
        {"huge quantities stop at the largest number",
         Value::dictionary({{"goods", Value::array({Value::dictionary({{"quantity", Value(NSIntegerMax)}}),
                                                     Value::dictionary({{"quantity", Value(NSIntegerMax)}})})}}),
         std::to_string(NSIntegerMax), "￥0.0"},
    };
    // One cell takes the cases in turn, as a reused table cell would, so a record without quantity
    // or amount must also clear what the one before it left: "1" has to become "0".
    auto cell = make<CashOrderTableViewCell_iPhone>(&CashOrderTableViewCell_iPhone::initWithStyle,
                                                    UITableViewCellStyle::Default, std::string("cell"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cell->setOrderInfo(c.order);
        EXPECT_EQ(cell->quantityLabel()->text(), c.quantity);
        EXPECT_EQ(cell->totalAmountLabel()->text(), c.amount);
    }
    // An equal record changes nothing, not even labels set by hand.
    cell->quantityLabel()->setText("kept");
    // The copy is another object with the same content as the last record shown, so "kept"
    // survives only if records are compared by content and not by identity.
    cell->setOrderInfo(cases[std::size(cases) - 1].order.mutableCopy());
    EXPECT_EQ(cell->quantityLabel()->text(), "kept");
}

// A merchant type, when there is one, decides alone: "mall" with the source "hwht" is not
// overseas. The source counts only without it. Letter case does not matter, and "ht" by itself is
// not a match.
TEST_F(SplitCashierTest, AnOrderIsOverseasByItsMerchantTypeElseItsSource) {
    const std::pair<Value, bool> cases[] = {
        {Value::dictionary({{"merchant_type", Value("HWHT")}}), true},
        {Value::dictionary({{"merchant_type", Value("ht_hw")}, {"source", Value("mall")}}), true},
        {Value::dictionary({{"merchant_type", Value("mall")}, {"source", Value("hwht")}}), false},
        {Value::dictionary({{"source", Value("Ht_Hw")}}), true},
        {Value::dictionary({{"source", Value("ht")}}), false},
        {Value::dictionary({}), false},
    };
    for (const auto& [record, overseas] : cases) {
        EXPECT_EQ(CashOrdersViewController_iPhone::isOverSeasOrder(record), overseas) << record.description();
    }
}

// With three ways the left edges are 97 apart, with two 130, so a hidden WeChat button must leave
// no gap in the row.
TEST_F(SplitCashierTest, TheWayButtonsSpreadEvenlyAndOneIsChosen) {
    struct Case {
        bool weChat;
        std::vector<double> lefts;   // Alipay, WeChat Pay when shown, UnionPay
    };
    for (const auto& c : {Case{true, {27, 124, 221}}, Case{false, {60, 190}}}) {
        SCOPED_TRACE(c.weChat ? "with WeChat" : "without WeChat");
        // Set before the cashier is made, so that its buttons are laid out with the client already
        // present or absent.
        LocalWeChat::setInstalled(c.weChat);
        const auto cashier = present(navigation);
        std::vector<double> lefts;
        // Only buttons on screen are collected, so comparing the whole list checks how many there
        // are as well as where they stand.
        for (const auto& button : {cashier->alipayButton(), cashier->wechatButton(), cashier->unionPayButton()}) {
            if (driver.isOnScreen(button)) lefts.push_back(SavedScreen::frameOf(button).origin.x);
        }
        EXPECT_EQ(lefts, c.lefts);
        // The header is 140 high and the buttons start 35 below it.
        EXPECT_NEAR(SavedScreen::frameOf(cashier->alipayButton()).origin.y, 140 + 35, 0.5);
        // The way numbers are those sent as "pay_way": 1 is WeChat Pay, 2 Alipay and 3 UnionPay.
        // Alipay is chosen at first, whether or not WeChat is there.
        EXPECT_EQ(cashier->currentPayWay(), 2);
        EXPECT_TRUE(cashier->alipayButton()->isSelected());
        EXPECT_EQ(cashier->selectTagView()->superview(), cashier->alipayButton());

        ASSERT_TRUE(driver.tap(cashier->unionPayButton()));
        EXPECT_EQ(cashier->currentPayWay(), 3);
        EXPECT_TRUE(cashier->unionPayButton()->isSelected());
        EXPECT_FALSE(cashier->alipayButton()->isSelected());
        EXPECT_EQ(cashier->selectTagView()->superview(), cashier->unionPayButton());
        // Measured inside the button, since the mark is moved into the chosen button as its
        // subview.
        EXPECT_EQ(cashier->selectTagView()->frame().origin.x, 40);
        // Another layout pass must not put the mark back on the way chosen at first.
        cashier->view()->setNeedsLayout();
        cashier->view()->layoutIfNeeded();
        EXPECT_EQ(cashier->selectTagView()->superview(), cashier->unionPayButton());

        // The cashier is closed within the round, because the next one presents a new cashier from
        // the same navigation controller.
        ASSERT_TRUE(driver.tap(cashier->closeButton()));
        driver.pump(1.0);
        EXPECT_FALSE(navigation->presentedViewController());
    }
}

// Follows both orders to the end: the first payment leaves an order open and brings the alert, the
// second leaves none and brings the success page.
TEST_F(SplitCashierTest, EachOrderIsPaidInTurnUntilTheSuccessPage) {
    answer(true);
    const auto cashier = present(navigation);
    EXPECT_EQ(orderCell(cashier, 0)->quantityLabel()->text(), "5");

    ASSERT_TRUE(driver.tap(orderCell(cashier, 0)->purchaseButton()));
    settle();
    // The whole parameter text is compared, so the order of the parameters counts too. "is_hwht"
    // is 1 because S-1 has the merchant type "HWHT".
    const auto sent = standIn.requestsTo("order/pay");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].parameterText,
              "user_id=42&access_token=token-42&pay_way=2&order_type=0&is_batch=0&order_no=N-100&sub_order_no=S-1&is_hwht=1");
    ASSERT_EQ(LocalAlipay::payments().size(), 1u);
    // The reply's "50.5" reaches Alipay written with two decimals, as "50.50".
    EXPECT_NE(LocalAlipay::payments()[0].orderString.find("&rmb_fee=\"50.50\""), std::string::npos);
    // The client's success is followed by one question to the service, by "order_id" and not by
    // the sub-order number that order/pay was given.
    ASSERT_EQ(standIn.requestsTo("order/detail").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("order/detail")[0].parameters["order_id"], "9001");

    // The alert names the paid order under the payment's tips, and its button is disabled.
    const auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), localized("WarmPrompt"));
    EXPECT_EQ(alert->alertViewType(), 3);
    EXPECT_EQ(alert->buttonTitleList(), std::vector<std::string>{localized("ContinuePay")});
    const auto content = alert->contentView();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->frame().size.width, 290);
    const auto tips = driver.find<KZLabel>(content);
    const auto paidLine = driver.find<UILabel>(content);
    ASSERT_TRUE(tips && paidLine);
    EXPECT_EQ(tips->text(), "Your parcels ship from two warehouses.");
    EXPECT_EQ(paidLine->text(), NSString::stringWithFormat(localized("TheOrderHasPaidSucceed"), std::string("S-1")));
    // The paid line starts 25 below the tips, and the content ends exactly at its lower edge.
    EXPECT_NEAR(paidLine->frame().origin.y, CGRectGetMaxY(tips->frame()) + 25, 0.01);
    EXPECT_EQ(content->frame().size.height, CGRectGetMaxY(paidLine->frame()));
    // Paid orders are remembered by their sub-order number; the order number would not do, as both
    // orders share it.
    EXPECT_EQ(cashier->completedOrderIdList(), std::vector<std::string>{"S-1"});
    EXPECT_FALSE(orderCell(cashier, 0)->purchaseButton()->isEnabled());
    EXPECT_TRUE(orderCell(cashier, 1)->purchaseButton()->isEnabled());
    EXPECT_EQ(orderNotifications, 1);
    SavedScreen drawn(driver.savePNG("split-cashier-alert"));
    ASSERT_TRUE(drawn.loaded());
    // The paid line in red and the tips in dark letters, on the alert's white box.
    EXPECT_GT(drawn.count(SavedScreen::frameOf(paidLine), [](const Pixel& p) { return p.red > 200 && p.green < 90; }), 50);
    EXPECT_GT(drawn.count(SavedScreen::frameOf(tips), isDarkTextPixel), 50);
    // A point just above the tips, near their right end, where no letters are drawn and the box
    // itself shows.
    EXPECT_TRUE(isWhitePixel(drawn.at(CGRectGetMaxX(SavedScreen::frameOf(tips)) - 2, SavedScreen::frameOf(tips).origin.y - 4)));
    ASSERT_TRUE(driver.tapText(localized("ContinuePay")));
    driver.pump(1.0);
    EXPECT_FALSE(shownAlert());
    driver.pump(1.0);

    // The paid order is not paid again.
    cashier->purchaseButtonAction(*orderCell(cashier, 0)->purchaseButton());
    // The action was called directly because the disabled button would not take a tap. The refusal
    // shows as a tip, and the count after settling proves that no second request went out.
    EXPECT_EQ(tipText(), localized("OrderRepeatOperationTip"));
    settle();
    EXPECT_EQ(standIn.requestsTo("order/pay").size(), 1u);

    // The last one leads to the success page on the stack that presented the cashier.
    ASSERT_TRUE(driver.tap(orderCell(cashier, 1)->purchaseButton()));
    settle(1.0);
    EXPECT_EQ(standIn.requestsTo("order/pay").size(), 2u);
    // S-2 has no merchant type and its source is "mall", so it goes out as not overseas.
    EXPECT_EQ(standIn.requestsTo("order/pay")[1].parameters["is_hwht"], "0");
    EXPECT_FALSE(navigation->presentedViewController());
    ASSERT_TRUE(std::dynamic_pointer_cast<PaymentSucceedViewController_iPhone>(navigation->topViewController()));
    EXPECT_TRUE(navigation->topViewController()->hidesBottomBarWhenPushed());
    // One event and one order notification for each order paid, none added by the refused repeat.
    EXPECT_EQ(events(), (std::vector<std::string>{"EVENT_PAYMENT_SUCCEED", "EVENT_PAYMENT_SUCCEED"}));
    EXPECT_EQ(orderNotifications, 2);
    EXPECT_FALSE(ignoring());
}

// The second order is paid first here: the orders can be paid in any sequence, and the alert comes
// as long as another is still open.
TEST_F(SplitCashierTest, WithoutTipsTheAlertHoldsTheRedLineAlone) {
    answer(false);
    const auto cashier = present(navigation);
    ASSERT_TRUE(driver.tap(orderCell(cashier, 1)->purchaseButton()));
    settle();
    const auto alert = shownAlert();
    ASSERT_TRUE(alert && alert->contentView());
    EXPECT_FALSE(driver.find<KZLabel>(alert->contentView()));
    const auto paidLine = driver.find<UILabel>(alert->contentView());
    ASSERT_TRUE(paidLine);
    // Without tips above it the line starts at the top, with no 25 points kept for a gap.
    EXPECT_EQ(paidLine->frame().origin.y, 0);
    EXPECT_EQ(paidLine->frame().origin.x, 25);
    EXPECT_EQ(alert->contentView()->frame().size.height, paidLine->frame().size.height);
    EXPECT_GT(paidLine->frame().size.height, 0);
}

// An overseas order takes Alipay only. The check comes before order/pay is asked, so the service
// hears nothing at all.
TEST_F(SplitCashierTest, AnOverseasOrderIsNotSentWithAnotherWay) {
    answer(true);
    const auto cashier = present(navigation);
    ASSERT_TRUE(driver.tap(cashier->wechatButton()));
    ASSERT_TRUE(driver.tap(orderCell(cashier, 0)->purchaseButton()));
    settle();
    EXPECT_EQ(tipText(), localized("OrderMustPayWithAlipay"));
    // Counted after settling, so a request sent late would show here as well.
    EXPECT_EQ(standIn.requestCount(), 0u);
    // The other order goes with WeChat Pay.
    ASSERT_TRUE(driver.tap(orderCell(cashier, 1)->purchaseButton()));
    settle();
    EXPECT_EQ(standIn.requestsTo("order/pay").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("order/pay")[0].parameters["pay_way"], "1");
    EXPECT_EQ(LocalWeChat::sentRequests().size(), 1u);
}

// The client reports success while the service keeps answering status 1. The cashier asks three
// times in all, then closes and leaves the member on the order's detail.
TEST_F(SplitCashierTest, AnOrderTheServerDoesNotYetReadAsPaidIsNeverOfferedAgainAndOpensItsDetail) {
    answer(true, 1);
    const auto cashier = present(navigation);
    ASSERT_TRUE(driver.tap(orderCell(cashier, 0)->purchaseButton()));
    settle();
    // The client took the money: recorded, and the order cannot be paid again while the server is asked.
    ASSERT_TRUE(cashier->isConfirmingPayment());
    // The event is sent on the client's word, before the service confirms, and the later check
    // finds it still sent just once.
    EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_SUCCEED"});
    EXPECT_FALSE(orderCell(cashier, 0)->purchaseButton()->isEnabled());
    cashier->purchaseButtonAction(*orderCell(cashier, 0)->purchaseButton());
    EXPECT_EQ(tipText(), localized("OrderRepeatOperationTip"));
    // Counting starts at 2 because the first question was asked while settling after the tap. Each
    // round moves the clock two seconds on, which brings the next one.
    for (int round = 2; round <= 3; ++round) {
        driver.pump(2.0);
        settle();
    }
    EXPECT_EQ(tipText(), localized("PaymentBeingConfirmed"));
    EXPECT_EQ(standIn.requestsTo("order/detail").size(), 3u);
    EXPECT_EQ(standIn.requestsTo("order/pay").size(), 1u);
    // An unconfirmed order is not listed as completed, though its button is disabled: the two
    // states are kept apart.
    EXPECT_TRUE(cashier->completedOrderIdList().empty());
    EXPECT_FALSE(shownAlert());
    // The cashier gives way to the order's detail on the stack that presented it.
    EXPECT_FALSE(navigation->presentedViewController());
    const auto detail = std::dynamic_pointer_cast<RecordingLinkTarget>(navigation->topViewController());
    ASSERT_TRUE(detail);
    // A recording screen takes the detail's place and keeps what its setters were given, here the
    // "order_id" and not the sub-order number.
    EXPECT_EQ(detail->received["setOrderId"].stringValue(), "9001");
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_SUCCEED"});
    EXPECT_EQ(orderNotifications, 1);
    EXPECT_FALSE(ignoring());
}

// With no "order_id" there is nothing to ask order/detail about, so the client's success alone
// completes the order and the alert follows as usual.
TEST_F(SplitCashierTest, AnOrderWithoutAnIdIsPaidOnTheClientsWord) {
    answer(false);
    Value orders = twoOrders();
    // Removed before the list is handed over, since the cashier keeps a list of its own and would
    // not see a later change.
    orders[0].removeObjectForKey("order_id");
    auto cashier = make<CashOrdersViewController_iPhone>();
    cashier->setOrderList(orders);
    navigation->presentViewController(cashier, true);
    driver.pump(1.0);
    ASSERT_TRUE(driver.tap(orderCell(cashier, 0)->purchaseButton()));
    settle();
    EXPECT_TRUE(standIn.requestsTo("order/detail").empty());
    EXPECT_EQ(cashier->completedOrderIdList(), std::vector<std::string>{"S-1"});
    EXPECT_TRUE(shownAlert());
}

// The cashier is presented by the tab bar controller, which has no stack itself, so the page must
// go to the navigation controller of the selected tab. With a single order its payment is also the
// last, and no alert comes between.
TEST_F(SplitCashierTest, UnderATabBarControllerTheSelectedStackGetsTheSuccessPage) {
    answer(false);
    Value single = Value::mutableArray({twoOrders()[1]});
    auto cashier = make<CashOrdersViewController_iPhone>();
    cashier->setOrderList(single);
    // The opener's list may change afterwards; the cashier keeps its own.
    single.removeAllObjects();
    shell->presentViewController(cashier, true);
    driver.pump(1.0);
    ASSERT_TRUE(driver.tap(orderCell(cashier, 0)->purchaseButton()));
    settle(1.0);
    EXPECT_FALSE(shell->presentedViewController());
    EXPECT_TRUE(std::dynamic_pointer_cast<PaymentSucceedViewController_iPhone>(navigation->topViewController()));
}

TEST_F(SplitCashierTest, TheSplitCashierIsDrawnUnderItsRedHeader) {
    // Leaves two ways in the row, the chosen Alipay and UnionPay, for the comparison of corner
    // marks below.
    LocalWeChat::setInstalled(false);
    const auto cashier = present(navigation);
    const std::string path = driver.savePNG("split-cashier");
    SavedScreen screen(path);
    ASSERT_TRUE(screen.loaded());
    const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 90 && p.blue < 90; };
    // The red header over the full width, 140 high, then the white panel.
    EXPECT_TRUE(isRed(screen.at(300, 5)));
    // Rows 138 and 142 lie on either side of the header's lower edge at 140, so a shift of a few
    // points either way fails.
    EXPECT_TRUE(isRed(screen.at(300, 138)));
    EXPECT_TRUE(isWhitePixel(screen.at(300, 142)));
    EXPECT_TRUE(isWhitePixel(screen.at(5, 255)));
    // The close cross and the success mark are white on red.
    const CGRect close = SavedScreen::frameOf(cashier->closeButton());
    // The inset leaves out the button's rim, so the white pixels counted are those of the cross in
    // its middle.
    EXPECT_GT(screen.count(CGRectInset(close, 15, 15), isWhitePixel), 20);
    // The chosen way carries its red corner mark; the other does not.
    const CGRect alipay = SavedScreen::frameOf(cashier->alipayButton());
    const CGRect unionPay = SavedScreen::frameOf(cashier->unionPayButton());
    // Both checks look at the same 20 by 10 patch in the button's upper right corner, red on the
    // chosen way and without a red pixel on the other.
    EXPECT_GT(screen.count(CGRectMake(CGRectGetMaxX(alipay) - 20, alipay.origin.y, 20, 10), isRed), 50);
    EXPECT_EQ(screen.count(CGRectMake(CGRectGetMaxX(unionPay) - 20, unionPay.origin.y, 20, 10), isRed), 0);
    // Two orders below the panel, each with its red pay button.
    const CGRect pay = SavedScreen::frameOf(orderCell(cashier, 0)->purchaseButton());
    EXPECT_GT(pay.origin.y, 260);
    EXPECT_GT(screen.count(pay, isRed), 1000);
}

}  // namespace
