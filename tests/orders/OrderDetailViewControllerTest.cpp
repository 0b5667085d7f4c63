#include "orders/OrderDetailViewController_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "common/ScreenMaker.h"
#include "common/AlertView_iPhone.h"
#include "home/CountdownView_iPhone.h"
#include "orders/ClientPaidOrders.h"
#include "orders/OrderGoodsTableViewCell_iPhone.h"
#include "orders/OrderSubContentTableViewCell_iPhone.h"
#include "orders/PickerSheetView.h"
#include "orders/TextContentTableViewCell.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/OrderScreenFixture.h"

namespace {

// Where a view lies on the screen.
CGRect screenFrame(const std::shared_ptr<UIView>& view) { return view->convertRectToView(view->bounds(), nullptr); }

// A time of the device's day, seconds since 1970.
double detailAt(const std::string& text) { return KZLibraries::dateFromString(text, "yyyy-MM-dd HH:mm:ss")->timeIntervalSince1970; }

// The count starts at 1, so the nth goods has id 500 + n and stands in row n of the last section,
// below the shop row: row 2 shows id 502. The promotion key is set just when a promotion is given.
Value goodsList(int count, Value promotion = Value()) {
    Value goods = Value::mutableArray();
    for (int i = 1; i <= count; ++i) {
        Value record = Value::mutableDictionary({{"goods_id", 500 + i},
                                                 {"sku_code", "K" + std::to_string(i)},
                                                 {"quantity", 1},
                                                 {"product_name", "Teapot " + std::to_string(i)},
                                                 {"sale_price", "129"},
                                                 {"source", "platform"},
                                                 {"merchant_name", "Dorvinth Home"},
                                                 {"attribute", "Colour:Blue"}});
        if (promotion) record.setObject(promotion, "promotion");
        goods.addObject(record);
    }
    return goods;
}

// A mall order delivered to an address, in the state, with two goods.
Value mallOrder(NSInteger status) {
    // Status runs from 1 to 6: to pay, to ship, to receive, refunding, closed, completed. With its
    // two goods the last section has the shop in row 0, goods in 1 and 2, cost in 3, delivery in
    // 4, invoice in 5 and history in 6. Many tests address these rows by number, so another goods
    // count here shifts them.
    return Value::mutableDictionary({{"order_id", 7001},
                                     {"order_no", "NO7001"},
                                     {"sub_order_no", "SUB7001"},
                                     {"order_status", status},
                                     {"over_delivery_time", 1},
                                     {"source", "platform"},
                                     {"total_pay_amount", 1234},
                                     {"freight", 12.5},
                                     {"coupon_amount", 3},
                                     {"goods", goodsList(2)},
                                     {"delivery_way", 0},
                                     {"delivery_day", 2},
                                     {"consignee_name", "Li Lei"},
                                     {"mobile_phone_number", "13912345678"},
                                     {"delivery_address", "8 West Lake Road, Hangzhou"},
                                     {"is_need_invoice", false},
                                     {"logistics", Value::mutableDictionary({{"status_name", "Out for delivery"},
                                                                             {"created_at", "2016-12-26 09:12:00"}})},
                                     {"trade_no", "T-99"},
                                     {"created_at", "2016-12-25 10:00:00"},
                                     {"deal_date", ""},
                                     {"delivery_time", "2016-12-26 08:00:00"},
                                     {"receiving_date", "2016-12-27 18:00:00"}});
}

// A store order waiting for payment, its delivery time standing, with a telephone.
Value storeOrder(const std::string& telephone = "0571 8888 8888", NSInteger overDeliveryTime = 1) {
    // Starts from the mall order to pay, so ids, amounts and goods stay the same and the delivery
    // row is still row 4. A telephone adds one row after the invoice, at index 6; an empty string
    // leaves that row out.
    Value record = mallOrder(1);
    record.setObject(Value("STORE"), "source");
    record.setObject(Value(telephone), "telephone");
    record.setObject(Value("2016-12-27"), "arrival_time");
    record.setObject(Value(13), "min_hours");
    record.setObject(Value(15), "max_hours");
    record.setObject(Value(overDeliveryTime), "over_delivery_time");
    return record;
}

// Returns the changed record so that calls can be nested; the innermost change is applied first,
// and a later one for the same key would win.
Value with(Value record, const std::string& key, Value value) {
    record.setObject(std::move(value), key);
    return record;
}

// Code 200 in the body marks success. Refusals in these tests carry another code in the body, such
// as 500 or 40003, together with a message.
std::string reply(const Value& order) {
    return Value::mutableDictionary({{"code", 200}, {"order", order}}).JSONString();
}

// Adds to the order fixture the ways these tests open the detail and read it back: one cell by its
// place, the bar's buttons as strings, and a cell's visible texts.
class OrderDetailViewControllerTest : public OrderScreenFixture {
protected:
    // The reply and the order id are both in place before the push, because the load that follows
    // needs them. The id given here goes into requests and links and may differ from the record's
    // own order_id; one test uses that to tell the two apart.
    std::shared_ptr<OrderDetailViewController_iPhone> showDetail(const Value& order, const std::string& orderId = "7001") {
        answer(kDetail, reply(order));
        auto detail = make<OrderDetailViewController_iPhone>();
        detail->setOrderId(orderId);
        push(detail);
        return detail;
    }
    std::shared_ptr<UITableViewCell> cellAt(const std::shared_ptr<OrderDetailViewController_iPhone>& detail,
                                            NSInteger section, NSInteger row) {
        const auto table = detail->tableView();
        // A table view holds cells just for the rows in view and gives null for the others, so the
        // row is scrolled in and laid out first. The index path takes the row before the section,
        // the reverse of this helper's parameters.
        table->scrollToRowAtIndexPath(NSIndexPath(row, section), UITableViewScrollPosition::Middle, false);
        driver.runUntilIdle();
        return table->cellForRowAtIndexPath(NSIndexPath(row, section));
    }
    // The bar's buttons: title, enabled, and the distance of the left edge as shown from the bar's right.
    static std::vector<std::string> barButtons(const OrderDetailViewController_iPhone& detail) {
        std::vector<std::string> shown;
        const auto bar = detail.operationContainer();
        for (const auto& view : bar->subviews()) {
            const auto button = std::dynamic_pointer_cast<UIButton>(view);
            if (!button) continue;
            // The frame is converted to the bar's coordinates and measured from its right edge, as
            // the buttons line up from there. In a bar 320 wide, a button starting at x 235 reads
            // \"@85\" and one at x 155 reads \"@165\". The strings come in subview order, which
            // need not be the order from left to right.
            const CGRect frame = button->convertRectToView(button->bounds(), bar);
            shown.push_back(button->titleForState(UIControlStateNormal).value_or("") + (button->isEnabled() ? "" : " off") +
                            "@" + std::to_string(static_cast<int>(bar->bounds().size.width - frame.origin.x)));
        }
        return shown;
    }
    std::shared_ptr<UIButton> barButton(const OrderDetailViewController_iPhone& detail, const std::string& key) {
        for (const auto& view : detail.operationContainer()->subviews()) {
            const auto button = std::dynamic_pointer_cast<UIButton>(view);
            // Buttons are matched by their localized title, so a lookup finds nothing once the bar
            // has been rebuilt without that button.
            if (button && button->titleForState(UIControlStateNormal) == localized(key)) return button;
        }
        return nullptr;
    }
    std::vector<std::string> texts(const std::shared_ptr<UITableViewCell>& cell) {
        std::vector<std::string> found;
        for (const auto& label : driver.findAll<UILabel>(cell)) {
            // Hidden and empty labels are skipped, so positions in the result count visible texts
            // and not labels. A label holding a single blank is not empty and does appear.
            if (!label->isHidden() && !label->text().empty()) found.push_back(label->text());
        }
        return found;
    }
};

// Loading and the sections

TEST_F(OrderDetailViewControllerTest, RequestsTheOrderAndLaysOutItsFourSections) {
    const auto detail = showDetail(mallOrder(2));
    const auto requests = requestsTo(kDetail);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameters["user_id"], "42");
    EXPECT_EQ(requests[0].parameters["access_token"], "t0k3n");
    EXPECT_EQ(requests[0].parameters["order_id"], "7001");
    EXPECT_EQ(detail->title(), localized("OrderDetail"));
    EXPECT_FALSE(detail->operationContainer()->isHidden());

    const auto table = detail->tableView();
    ASSERT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    EXPECT_EQ(table->numberOfRowsInSection(2), 1);
    // Two goods plus five fixed rows give 7. The row numbers used below follow from this: 3 is
    // cost, 4 delivery, 5 invoice and 6 history.
    EXPECT_EQ(table->numberOfRowsInSection(3), 2 + 5) << "shop, goods, cost, delivery, invoice, history";
    EXPECT_EQ(table->rectForHeaderInSection(0).size.height, 8);

    EXPECT_EQ(cellAt(detail, 0, 0)->detailTextLabel()->text(), localized("WaitingForDelivery"));
    EXPECT_EQ(texts(cellAt(detail, 1, 0)),
              (std::vector<std::string>{"Out for delivery", "2016-12-26 09:12:00"}));
    EXPECT_EQ(texts(cellAt(detail, 3, 0)), (std::vector<std::string>{"Dorvinth Home"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<OrderGoodsTableViewCell_iPhone>(cellAt(detail, 3, 1)));
    // Captions and amounts alternate. Amounts drop trailing zeros (12.5), group thousands (1,234),
    // and the coupon carries its minus sign before the currency sign.
    EXPECT_EQ(texts(cellAt(detail, 3, 3)),
              (std::vector<std::string>{localized("TransportationCost"), "￥12.5", localized("GoodsPreferential"), "-￥3",
                                        localized("RealPayAmount"), "￥1,234"}));
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(3, 3)).size.height, 80);
    const auto delivery = cellAt(detail, 3, 4);
    EXPECT_EQ(delivery->textLabel()->text(), localized("DeliveryWay"));
    // A delivery_day of 2 reads as the weekend text. The blank behind it separates day and time
    // slot, and it stays although a mall order shows no slot.
    EXPECT_EQ(texts(delivery), (std::vector<std::string>{localized("DeliveryWay"), localized("HomeDelivery"),
                                                         localized("Weekend") + " "}));
    const auto invoice = std::dynamic_pointer_cast<OrderSubContentTableViewCell_iPhone>(cellAt(detail, 3, 5));
    ASSERT_TRUE(invoice);
    EXPECT_EQ(invoice->contentLabel()->text(), localized("InvoiceNotNeed"));
    EXPECT_TRUE(std::dynamic_pointer_cast<TextContentTableViewCell>(cellAt(detail, 3, 6)));
}

TEST_F(OrderDetailViewControllerTest, StatesWithoutLogisticsAndOddStatesShowTheirSkeleton) {
    struct Case {
        NSInteger status;
        NSInteger logisticsRows;
        CGFloat logisticsHeader;
        const char* stateKey;
    };
    // A closed order and the states 0 and 7, which lie outside 1 to 6, have no logistics row, and
    // the section's header shrinks to 0.01. State 4 keeps both the row and the usual height of 8.
    // An empty key stands for an empty state text.
    const Case cases[] = {{5, 0, 0.01, "HasClosed"}, {0, 0, 0.01, ""}, {7, 0, 0.01, ""}, {4, 1, 8, "InRefunding"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const auto detail = showDetail(mallOrder(c.status));
        EXPECT_EQ(detail->tableView()->numberOfRowsInSection(1), c.logisticsRows);
        // 0.01 has no exact binary form, so the height is compared with a tolerance.
        EXPECT_NEAR(detail->tableView()->rectForHeaderInSection(1).size.height, c.logisticsHeader, 1e-9);
        const std::string key = c.stateKey;
        EXPECT_EQ(cellAt(detail, 0, 0)->detailTextLabel()->text(), key.empty() ? "" : localized(key));
        if (c.status == 0 || c.status == 7) {
            EXPECT_TRUE(barButtons(*detail).empty());
        }
        // Takes the screen off the stack so that the next case starts from the same place.
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderDetailViewControllerTest, CostLinesAndTheirRowHeight) {
    struct Case {
        Value freight, coupon, total;
        std::vector<std::string> values;
        CGFloat height;
    };
    // A coupon of zero or less drops its line, and the row shrinks by that line's 20 points, from
    // 80 to 60. Freight that is no number and a missing total both read as zero. \"99.90\" loses
    // its last zero, 0.005 rounds up to 0.01, and 12345678.91 keeps its cents.
    const Case cases[] = {
        {Value(12.5), Value(3), Value(1234), {"￥12.5", "-￥3", "￥1,234"}, 80},
        {Value(0), Value(0), Value("99.90"), {"￥0", "￥99.9"}, 60},
        {Value("abc"), Value(-2), Value(), {"￥0", "￥0"}, 60},
        {Value(0.005), Value("0.01"), Value(12345678.91), {"￥0.01", "-￥0.01", "￥12,345,678.91"}, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.back());
        Value record = with(with(with(mallOrder(2), "freight", c.freight), "coupon_amount", c.coupon), "total_pay_amount", c.total);
        const auto detail = showDetail(record);
        std::vector<std::string> values;
        const auto shown = texts(cellAt(detail, 3, 3));
        // Captions stand at even places and values at odd ones, so a step of two from index 1
        // collects the values. With the coupon line gone there are four texts, and indexes 1 and 3
        // are taken.
        for (size_t i = 1; i < shown.size(); i += 2) values.push_back(shown[i]);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(detail->tableView()->rectForRowAtIndexPath(NSIndexPath(3, 3)).size.height, c.height);
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderDetailViewControllerTest, AddressAndHistoryTexts) {
    const auto detail = showDetail(mallOrder(6));
    EXPECT_EQ(detail->addressStrings(), "Li Lei\t\t13912345678\n8 West Lake Road, Hangzhou");
    // The history shows the sub-order number SUB7001, not NO7001. The record's deal_date is empty
    // and no line appears for it. A blank line parts the entries, which is where the row's height
    // further down comes from.
    EXPECT_EQ(detail->orderHistoryState(),
              localized("OrderNumber") + ": SUB7001\n\n" + localized("OrderTradeNumber") + ": T-99\n\n" +
                  localized("CreateDate") + ": 2016-12-25 10:00:00\n\n" + localized("DeliveryDate") +
                  ": 2016-12-26 08:00:00\n\n" + localized("ReceivingDate") + ": 2016-12-27 18:00:00");
    navigation->popViewControllerAnimated(false);

    // With delivery_way 1 the second address line holds the pickup point's name, a tab and its
    // address. The history then labels delivery_time as the pickup date and leaves out the
    // receiving date, although the record still has one.
    Value pickup = with(with(with(mallOrder(6), "delivery_way", Value(1)), "take_delivery_point_name", Value("Gate 3")),
                        "take_delivery_address", Value("Mall Road 1"));
    const auto picked = showDetail(pickup);
    EXPECT_EQ(picked->addressStrings(), "Li Lei\t\t13912345678\nGate 3\tMall Road 1") << "no telephone, no parenthesis";
    EXPECT_EQ(picked->orderHistoryState(), localized("OrderNumber") + ": SUB7001\n\n" + localized("OrderTradeNumber") +
                                               ": T-99\n\n" + localized("CreateDate") + ": 2016-12-25 10:00:00\n\n" +
                                               localized("SelfDeliveryDate") + ": 2016-12-26 08:00:00");
    navigation->popViewControllerAnimated(false);

    // The telephone goes in parentheses after the address, with a blank before them. Without one,
    // as in the case above, neither the blank nor the parentheses may be left over.
    const auto withTelephone = showDetail(with(pickup, "take_delivery_tel", Value("0571-1234")));
    EXPECT_EQ(withTelephone->addressStrings(), "Li Lei\t\t13912345678\nGate 3\tMall Road 1 (0571-1234)");
    EXPECT_GE(withTelephone->tableView()->rectForRowAtIndexPath(NSIndexPath(0, 2)).size.height, 70);
    const CGFloat history = withTelephone->tableView()->rectForRowAtIndexPath(NSIndexPath(6, 3)).size.height;
    EXPECT_GT(history, 80) << "four lines with blank lines between them";
}

TEST_F(OrderDetailViewControllerTest, OddRepliesShowAnEmptySkeletonAndNeverCrash) {
    // Each reply breaks another expectation: no order, an array for the order, strings or numbers
    // where lists and dictionaries belong, null among the goods, a deadline that is no date or is
    // the start of 1970, an unknown invoice type, and a body that is not JSON.
    const std::string replies[] = {
        R"({"code":200})",
        R"({"code":200,"order":[]})",
        R"({"code":200,"order":{"order_status":"1","goods":"x","logistics":"y","telephone":[1],"source":"store","arrival_time":7}})",
        R"({"code":200,"order":{"order_status":6,"goods":[1,null,{"promotion":"x"}],"freight":{"a":1},"end_payment_time":"soon"}})",
        R"({"code":200,"order":{"order_status":1,"end_payment_time":"1970-01-01 00:00:00","invoice_content_type":99,"is_need_invoice":"1"}})",
        R"(not json)",
    };
    for (const std::string& text : replies) {
        SCOPED_TRACE(text);
        answer(kDetail, text);
        auto detail = make<OrderDetailViewController_iPhone>();
        detail->setOrderId("7001");
        push(detail);
        const auto table = detail->tableView();
        // Walks through the rows of every section because a cell is built just when its row is
        // shown. The loop has no expectations of its own: getting through it is the test.
        for (NSInteger section = 0; section < table->numberOfSections(); ++section) {
            for (NSInteger row = 0; row < table->numberOfRowsInSection(section); ++row) cellAt(detail, section, row);
        }
        driver.savePNG("order-detail-odd");
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
    // Code 200 without an order: the skeleton, and no buttons.
    const auto empty = showDetail(Value());
    EXPECT_EQ(empty->tableView()->numberOfSections(), 4);
    // Without an order there are no goods, so just the five fixed rows remain: 0 + 5.
    EXPECT_EQ(empty->tableView()->numberOfRowsInSection(3), 5);
    EXPECT_TRUE(barButtons(*empty).empty());
}

TEST_F(OrderDetailViewControllerTest, ARefusalKeepsTheLastRecordAndAFailureWithoutOneOffersReloading) {
    const auto detail = showDetail(mallOrder(2));
    // The refusal comes as a code in a well-formed reply, not as a failed connection. The screen
    // shows the message as a tip and keeps the record it already has, so its four sections stay.
    answer(kDetail, R"({"code":500,"message":"Try later"})");
    detail->refreshData();
    settle();
    EXPECT_EQ(tipText(), "Try later");
    EXPECT_EQ(detail->orderInfo()["order_no"].stringValue(), "NO7001");
    EXPECT_EQ(detail->tableView()->numberOfSections(), 4);
    navigation->popViewControllerAnimated(false);

    delegate->setNetworkStatus(0);
    // The connection is closed without a reply, so this screen has no record to fall back on. It
    // shows a single section with the no-network text and a reload button, and keeps the bar
    // hidden until a first reply arrives.
    standIn.on(kDetail, [](const StandInRequest&) { return Reply::closeConnection(); });
    auto offline = make<OrderDetailViewController_iPhone>();
    offline->setOrderId("7001");
    push(offline);
    EXPECT_EQ(offline->tableView()->numberOfSections(), 1);
    EXPECT_TRUE(offline->operationContainer()->isHidden()) << "no reply yet";
    EXPECT_TRUE(driver.findText(localized("NoNetworkTip")));
    // The working reply is registered before the tap, and the requests are cleared so that the
    // count of 1 is the reload alone. The network status is still 0, so Reload has to send its
    // request regardless of it.
    answer(kDetail, reply(mallOrder(2)));
    standIn.clearRequests();
    ASSERT_TRUE(driver.tapText(localized("Reload")));
    settle();
    EXPECT_EQ(requestsTo(kDetail).size(), 1u);
    EXPECT_EQ(offline->tableView()->numberOfSections(), 4);
    EXPECT_FALSE(driver.findText(localized("NoNetworkTip"))) << "nothing of it over the order's rows";
}

TEST_F(OrderDetailViewControllerTest, OnlyAChangeOfThisOrderReloadsIt) {
    const auto detail = showDetail(mallOrder(2));
    // The object is matched as a number: 7001 and 7001.0 reload the screen, while the string
    // \"7001\" does not, although the screen was given its id as a string. A change without an
    // object does not reload it either, and that is what the cancel, delete and receipt actions
    // post.
    const std::pair<Value, bool> cases[] = {
        {Value(7001), true}, {Value(7001.0), true}, {Value(), false}, {Value(7002), false}, {Value("7001"), false},
    };
    for (const auto& [object, reloads] : cases) {
        SCOPED_TRACE(object.description());
        standIn.clearRequests();
        NSNotificationCenter::defaultCenter().postNotificationName("userOrdersDidChangeNotificationName", nullptr, object);
        settle();
        EXPECT_EQ(requestsTo(kDetail).size(), reloads ? 1u : 0u);
    }
}

TEST_F(OrderDetailViewControllerTest, LinksFindTheScreenByItsNameAndHandItTheOrder) {
    Class::resetForTesting();
    // The screen is found by the class name in this string and handed over as the
    // OrderDetailScreen interface. Links depend on that name, so renaming the class has to keep it
    // findable. The cast below proves that the concrete controller came back.
    const auto screen = makeScreenNamedAs<OrderDetailScreen>("OrderDetailViewController_iPhone");
    ASSERT_TRUE(screen) << "the link router opens it by name and hands it the order id";
    screen->setOrderId("7001");
    const auto detail = std::dynamic_pointer_cast<OrderDetailViewController_iPhone>(screen);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->orderId(), "7001");
}

// The bar and its actions

TEST_F(OrderDetailViewControllerTest, BarHoldsTheButtonsOfEachState) {
    const std::string cancel = localized("Cancel"), pay = localized("Payment"), track = localized("ViewLogistics"),
                      received = localized("ConfirmReceiving"), pickedUp = localized("ConfirmSelfDelivery"),
                      remove = localized("DeleteOrder");
    struct Case {
        const char* name;
        Value record;
        std::vector<std::string> buttons;
    };
    // The first place begins 85 from the right edge and the second 80 further, at 165. A button
    // left alone takes the first place. Payment is enabled just for an over_delivery_time of 1;
    // with 2 or no value it is shown but off. A pickup order in state 3 gets its own wording for
    // the receipt.
    const Case cases[] = {
        {"to pay", mallOrder(1), {cancel + "@165", pay + "@85"}},
        {"to pay, the time no longer stands", with(mallOrder(1), "over_delivery_time", Value(2)), {cancel + "@165", pay + " off@85"}},
        {"to pay, no verdict", with(mallOrder(1), "over_delivery_time", Value()), {cancel + "@165", pay + " off@85"}},
        {"to ship", mallOrder(2), {track + "@85"}},
        {"to receive", mallOrder(3), {received + "@85", track + "@165"}},
        {"to pick up", with(mallOrder(3), "delivery_way", Value(1)), {pickedUp + "@85", track + "@165"}},
        {"refunding", mallOrder(4), {track + "@85"}},
        {"closed", mallOrder(5), {remove + "@85"}},
        {"completed", mallOrder(6), {remove + "@85", track + "@165"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto detail = showDetail(c.record);
        EXPECT_EQ(barButtons(*detail), c.buttons);
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderDetailViewControllerTest, ConfirmedChangesTellEveryoneAndFollowUpTwoSecondsLater) {
    struct Case {
        NSInteger status;
        const char* button;
        const char* message;
        const char* path;
        bool pops;
    };
    // Cancelling and deleting leave the screen afterwards, because the order is gone from its list
    // or changed for good, while a confirmed receipt keeps the screen and loads the order anew.
    const Case cases[] = {
        {1, "Cancel", "ConfirmToCancelOrder", kCancel, true},
        {5, "DeleteOrder", "ConfirmToDeleteThisOrder", kDelete, true},
        {3, "ConfirmReceiving", "ConfirmToReceiveOrder", kConfirm, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto detail = showDetail(mallOrder(c.status));
        // Cancelled in the alert: nothing.
        ASSERT_TRUE(driver.tap(barButton(*detail, c.button)));
        EXPECT_EQ(driver.find<AlertView_iPhone>()->message(), localized(c.message));
        // Cleared after the alert is up, so that any request found below would come from pressing
        // its Cancel button, which must send nothing.
        standIn.clearRequests();
        ASSERT_TRUE(pressAlert(localized("Cancel")));
        settle();
        EXPECT_TRUE(standIn.requests().empty());

        // Held while the alert goes, so that the two seconds count from the answer.
        standIn.on(c.path, [](const StandInRequest&) { return Reply::json(R"({"code":200,"message":"Done"})").delayedOnClock(1); });
        posted.clear();
        ASSERT_TRUE(driver.tap(barButton(*detail, c.button)));
        ASSERT_TRUE(pressAlert(localized("Confirm")));
        // Waits until the server holds the reply, which proves that the request went out. Nothing
        // may be posted before the answer is in; pumping one second then releases it.
        EXPECT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
        EXPECT_TRUE(posted.empty());
        driver.pump(1);
        EXPECT_TRUE(waitUntil([&] { return requestsTo(c.path).size() == 1; }));
        EXPECT_TRUE(waitUntil([&] { return !posted.empty(); }));
        EXPECT_EQ(requestsTo(c.path)[0].parameters["order_id"], "7001");
        EXPECT_EQ(tipText(), "Done");
        ASSERT_EQ(posted.size(), 1u);
        // The change is posted without an order id, so lists can reload, but the detail does not
        // react to it. That is why the detail needs its own follow-up.
        EXPECT_FALSE(posted[0]);
        standIn.clearRequests();
        // The two steps bracket the delay: after 1.9 seconds the screen is still there, and after
        // 2.1 the follow-up has happened. The requests were cleared just before, so the single
        // detail request below is the follow-up's.
        driver.pump(1.9);
        EXPECT_EQ(navigation->topViewController(), detail) << "not yet";
        driver.pump(0.2);
        settle();
        if (c.pops) {
            EXPECT_NE(navigation->topViewController(), detail);
        } else {
            EXPECT_EQ(navigation->topViewController(), detail);
            EXPECT_EQ(requestsTo(kDetail).size(), 1u) << "loaded again";
        }
        // Going to the root suits both outcomes, whether the screen has already been popped or
        // still stands.
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderDetailViewControllerTest, ARefusedReceiptKeepsTheScreenAndItsButtons) {
    const auto detail = showDetail(mallOrder(3));
    answer(kConfirm, R"({"code":40003,"message":"Not delivered yet"})");
    ASSERT_TRUE(driver.tap(barButton(*detail, "ConfirmReceiving")));
    ASSERT_TRUE(pressAlert(localized("Confirm")));
    settle();
    EXPECT_EQ(tipText(), "Not delivered yet");
    // Waits past the two seconds after which a success would follow up, to show that a refusal
    // starts no such timer. Both buttons stay, so the user can try again.
    driver.pump(2.5);
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(barButtons(*detail).size(), 2u);
    EXPECT_TRUE(posted.empty());
}

TEST_F(OrderDetailViewControllerTest, PayingChecksTheOrderThenHandsTheCashierTheOrder) {
    // The source counts as overseas with HW in upper or lower case, and at its end or its start;
    // \"ht\" alone does not.
    const std::pair<const char*, bool> sources[] = {{"HT_HW", true}, {"hwht", true}, {"ht", false}};
    for (const auto& [source, overseas] : sources) {
        SCOPED_TRACE(source);
        // 16777217 is 2 to the power of 24 plus 1, the first whole number a 32-bit float cannot
        // hold; it would turn into 16777216. The amount must therefore reach the cashier without
        // passing through a float: 16777217 times 100 is 1677721700 cents.
        const auto detail = showDetail(with(with(mallOrder(1), "source", Value(source)), "total_pay_amount", Value(16777217)));
        // The order id is part of the verification path. The cashier opens after this check
        // succeeds, so without the reply the test would stay on the detail.
        answer(std::string(kVerification) + "7001", R"({"code":200})");
        ASSERT_TRUE(driver.tap(barButton(*detail, "Payment")));
        settle();
        const auto cashier = top<RecordingCashier>();
        ASSERT_TRUE(cashier);
        EXPECT_EQ(cashier->isBatch, 0);
        EXPECT_EQ(cashier->isOverSeasOrder, overseas);
        // The cashier gets the readable order and sub-order numbers here, while the list below
        // carries the order id itself.
        EXPECT_EQ(cashier->orderId, "NO7001");
        EXPECT_EQ(cashier->subOrderId, "SUB7001");
        EXPECT_EQ(cashier->totalAmount, MoneyAmount::fromCents(1677721700));
        EXPECT_EQ(cashier->orderIds, (std::vector<std::string>{"7001"}));
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderDetailViewControllerTest, AnOrderAClientPaidSinceTheDetailWasDrawnIsNotPaidFromIt) {
    const auto detail = showDetail(mallOrder(1));
    // The payment is recorded after the detail was drawn, so the Payment button is still on the
    // bar. The tap itself has to consult the shared record, and it must do so before the
    // verification request goes out.
    ClientPaidOrders::shared().orderWasPaid("7001");
    standIn.clearRequests();
    ASSERT_TRUE(driver.tap(barButton(*detail, "Payment")));
    settle();
    EXPECT_EQ(tipText(), localized("OrderRepeatOperationTip"));
    EXPECT_TRUE(standIn.requests().empty()) << "nothing was checked for payment";
    EXPECT_EQ(navigation->topViewController(), detail);
    // The bar is rebuilt without Payment, and Cancel moves from 165 to the first place at 85. The
    // order's state is still 1, since the server has not reported the payment.
    EXPECT_EQ(barButtons(*detail), std::vector<std::string>{localized("Cancel") + "@85"});
    EXPECT_TRUE(driver.find(ViewQuery::text(localized("PaymentBeingConfirmed")).within(detail->tableView())));
}

TEST_F(OrderDetailViewControllerTest, ADisabledPayButtonTakesNoTap) {
    const auto detail = showDetail(with(mallOrder(1), "over_delivery_time", Value(0)));
    standIn.clearRequests();
    // The result of the tap is not checked; what counts is that no verification request follows.
    driver.tap(barButton(*detail, "Payment"));
    settle();
    EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(OrderDetailViewControllerTest, TrackingAndGoodsRowsOpenTheirScreens) {
    // The id \"a&b\" differs from the record's 7001 and needs escaping. The link below must hold
    // a%26b, as a bare ampersand would end the order_id parameter after the \"a\".
    const auto detail = showDetail(mallOrder(2), "a&b");
    ASSERT_TRUE(driver.tap(cellAt(detail, 1, 0)));
    driver.pump(0.5);
    const auto page = top<RecordingWebPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->linkUrl(), standIn.baseURL() + "/v2.1/plumora/order/view_logistics?order_id=a%26b");
    EXPECT_EQ(page->titleString(), localized("ViewLogistics"));
    navigation->popViewControllerAnimated(false);
    driver.runUntilIdle();

    ASSERT_TRUE(driver.tap(barButton(*detail, "ViewLogistics")));
    driver.pump(0.5);
    EXPECT_TRUE(top<RecordingWebPage>());
    navigation->popViewControllerAnimated(false);
    driver.runUntilIdle();

    // Row 0 is the shop, so row 2 is the second goods, with id 502. The target records what it is
    // handed under the name of the setter.
    ASSERT_TRUE(driver.tap(cellAt(detail, 3, 2)));
    driver.pump(0.5);
    const auto goods = top<RecordingLinkTarget>();
    ASSERT_TRUE(goods);
    EXPECT_EQ(goods->received["setGoodsId"].integerValue(), 502);
}

TEST_F(OrderDetailViewControllerTest, ACompletedMallOrderOffersARefundOnItsLastGoodsRow) {
    const auto detail = showDetail(mallOrder(6));
    const auto table = detail->tableView();
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(1, 3)).size.height, 80);
    // The last goods row grows by 40, from 80 to 120, to make room for the refund button. The
    // other goods row keeps its height.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(2, 3)).size.height, 120) << "room for the button";
    const auto last = cellAt(detail, 3, 2);
    ASSERT_EQ(detail->refundButton()->superview(), last->contentView());
    const CGRect button = detail->refundButton()->frame();
    // The button ends 10 above the bottom of the cell and begins 85 from its right edge, the same
    // distance as the first button of the bar.
    EXPECT_EQ(CGRectGetMaxY(button), last->contentView()->bounds().size.height - 10);
    EXPECT_EQ(button.origin.x, last->contentView()->bounds().size.width - 85);
    ASSERT_TRUE(driver.tap(detail->refundButton()));
    driver.pump(0.5);
    const auto refund = top<RecordingRefund>();
    ASSERT_TRUE(refund);
    EXPECT_EQ(refund->orderId, "7001");
    EXPECT_FALSE(refund->isCouponOrder);
    navigation->popViewControllerAnimated(false);
    driver.runUntilIdle();

    // A new state takes it away.
    answer(kDetail, reply(mallOrder(5)));
    detail->refreshData();
    settle();
    // Shows the last goods row again, so that its cell is set up for the new state. Cells are
    // reused, so the button must be taken off explicitly or it would stay on the old cell.
    cellAt(detail, 3, 2);
    EXPECT_FALSE(detail->refundButton()->superview());
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(2, 3)).size.height, 80);
    navigation->popViewControllerAnimated(false);

    // A store order has none.
    const auto store = showDetail(with(storeOrder(), "order_status", Value(6)));
    cellAt(store, 3, 2);
    EXPECT_FALSE(store->refundButton()->superview());
    EXPECT_EQ(store->tableView()->rectForRowAtIndexPath(NSIndexPath(2, 3)).size.height, 80);
}

// The store's telephone

TEST_F(OrderDetailViewControllerTest, TheStoreTelephoneIsShownAndDialledWithItsFirstBlankAsAHyphen) {
    // The blanks and the line break around the number are trimmed first; otherwise the hyphen
    // would replace a leading blank. Of the blanks inside, just the first becomes a hyphen, which
    // gives \"0571-8888 8888\".
    const auto detail = showDetail(storeOrder("  0571 8888 8888\n"));
    EXPECT_EQ(detail->serviceTelephone(), "0571-8888 8888");
    // The call row comes on top of the usual five, so the section has 2 + 6 rows.
    EXPECT_EQ(detail->tableView()->numberOfRowsInSection(3), 2 + 6);
    const auto call = cellAt(detail, 3, 6);
    EXPECT_EQ(texts(call), (std::vector<std::string>{localized("ContactService"), "0571-8888 8888"}));

    std::shared_ptr<UIButton> dial;
    for (const auto& button : driver.findAll<UIButton>(call)) dial = button;
    ASSERT_TRUE(dial);
    ASSERT_TRUE(driver.tap(dial));
    EXPECT_EQ(driver.find<AlertView_iPhone>()->message(), NSString::stringWithFormat(localized("Call"), "0571-8888 8888"));
    // The number of opened links is noted first, so that the checks depend on the change alone.
    // The remaining blank of the number is escaped as %20 in the link.
    const size_t opened = app.openedURLs().size();
    ASSERT_TRUE(pressAlert(localized("Confirm")));
    ASSERT_EQ(app.openedURLs().size(), opened + 1);
    EXPECT_EQ(app.openedURLs().back().absoluteString(), "tel:0571-8888%208888");

    // A device that cannot call says so, and its one button dials nothing.
    app.setOpenableSchemes({"http", "https"});
    ASSERT_TRUE(driver.tap(dial));
    const auto alert = driver.find<AlertView_iPhone>();
    EXPECT_EQ(alert->message(), localized("CanNotCallDirect"));
    EXPECT_EQ(alert->numberOfButtons(), 1);
    ASSERT_TRUE(pressAlert(localized("Confirm")));
    EXPECT_EQ(app.openedURLs().size(), opened + 1);
    navigation->popViewControllerAnimated(false);

    const auto without = showDetail(storeOrder(""));
    EXPECT_EQ(without->tableView()->numberOfRowsInSection(3), 2 + 5);
}

// The payment countdown

TEST_F(OrderDetailViewControllerTest, TheCountdownPostsOnceAfterItsEndAndALoadStopsIt) {
    const double now = detailAt("2016-12-25 10:00:00");
    // Sets the server's clock, against which the deadline is measured: 10:01:30 less 10:00:00
    // gives the 90 seconds expected below. The header grows from 8 to 36 to hold the countdown.
    delegate->setTimeInterval(now);
    Value record = with(mallOrder(1), "end_payment_time", Value("2016-12-25 10:01:30"));
    const auto detail = showDetail(record);
    EXPECT_EQ(detail->tableView()->rectForHeaderInSection(0).size.height, 36);
    const auto countdown = detail->countdownView();
    ASSERT_TRUE(countdown);
    EXPECT_EQ(countdown->countdownSeconds(), 90u);
    EXPECT_TRUE(driver.isOnScreen(countdown));
    EXPECT_TRUE(driver.isOnScreen(detail->tipButton()));

    // The reload that the end brings finds the order paid: no countdown after it.
    answer(kDetail, reply(mallOrder(2)));
    posted.clear();
    standIn.clearRequests();
    // The count began when the header was first shown, the settling of the first load ago.
    driver.pump(90 - 1.6 + 0.3);
    EXPECT_TRUE(posted.empty()) << "the 90th tick is not yet the end";
    driver.pump(1);
    ASSERT_EQ(posted.size(), 1u);
    // The end is posted with the order's numeric id, the form the detail listens for, so it loads
    // itself again.
    EXPECT_EQ(posted[0].longLongValue(), 7001);
    settle();
    EXPECT_EQ(requestsTo(kDetail).size(), 1u) << "the detail hears its own order";
    EXPECT_FALSE(detail->countdownView());
    // Runs well past another 90 seconds to show that the ended countdown does not post a second
    // time.
    driver.pump(120);
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(OrderDetailViewControllerTest, AReloadDuringACountdownLeavesOnlyTheNewOneRunning) {
    const double now = detailAt("2016-12-25 10:00:00");
    delegate->setTimeInterval(now);
    const auto detail = showDetail(with(mallOrder(1), "end_payment_time", Value("2016-12-25 10:01:30")));
    // Held weakly, so that the test itself does not keep the first countdown alive and can see it
    // released at the end.
    const std::weak_ptr<CountdownView_iPhone> first = detail->countdownView();
    driver.pump(30);
    answer(kDetail, reply(with(mallOrder(1), "end_payment_time", Value("2016-12-25 10:03:00"))));
    detail->refreshData();
    settle();
    const auto second = detail->countdownView();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first.lock());
    // The delegate's clock was set once and does not move with the pumped 30 seconds, so 10:03:00
    // less 10:00:00 gives the full 180.
    EXPECT_EQ(second->countdownSeconds(), 180u) << "from the same server clock";
    posted.clear();
    // The first countdown would have ended by now, with 30 + 100 seconds against its 90, while the
    // new one still has time left of its 180. A post here could come just from the old one.
    driver.pump(100);
    EXPECT_TRUE(posted.empty()) << "the first countdown was stopped";
    EXPECT_FALSE(first.lock()) << "and let go";
}

TEST_F(OrderDetailViewControllerTest, NoDeadlineOrAPastOneCountsNothing) {
    delegate->setTimeInterval(detailAt("2016-12-25 10:00:00"));
    // No deadline, one an hour past and one that is no date all give a count of 0. The past one
    // must not go negative, and none of them may post an end, since each end would load the order
    // again.
    for (const Value& deadline : {Value(), Value("2016-12-25 09:00:00"), Value("tomorrow")}) {
        SCOPED_TRACE(deadline.description());
        const auto detail = showDetail(with(mallOrder(1), "end_payment_time", deadline));
        ASSERT_TRUE(detail->countdownView());
        EXPECT_EQ(detail->countdownView()->countdownSeconds(), 0u);
        posted.clear();
        driver.pump(5);
        EXPECT_TRUE(posted.empty());
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// The delivery time of a store order

TEST_F(OrderDetailViewControllerTest, TheOfferFollowsTheClock) {
    const auto detail = showDetail(mallOrder(2));
    const auto day = [](const std::string& date) {
        // The labels are built with the same localized format as the screen's, so the test does
        // not depend on the language.
        return KZLibraries::dateStringWithFormat(*KZLibraries::dateFromString(date, "yyyy-MM-dd"), localized("MMddFormat")).value();
    };
    struct Case {
        const char* time;
        std::vector<std::string> days;
        size_t slots;
        const char* firstSlot;
    };
    // Six slots of two hours begin at 9, 11, 13, 15, 17 and 19. A slot is still offered at its
    // exact start: at 9:00 there are six, at 9:01 five, from 11:00 on. At 19:01 today has none
    // left, so the three days begin tomorrow with all six slots. The last case does this across
    // the end of the year.
    const Case cases[] = {
        {"2016-12-25 08:30:00", {day("2016-12-25"), day("2016-12-26"), day("2016-12-27")}, 6, "9:00 - 11:00"},
        {"2016-12-25 09:00:00", {day("2016-12-25"), day("2016-12-26"), day("2016-12-27")}, 6, "9:00 - 11:00"},
        {"2016-12-25 09:01:00", {day("2016-12-25"), day("2016-12-26"), day("2016-12-27")}, 5, "11:00 - 13:00"},
        {"2016-12-25 19:00:00", {day("2016-12-25"), day("2016-12-26"), day("2016-12-27")}, 1, "19:00 - 21:00"},
        {"2016-12-25 19:01:00", {day("2016-12-26"), day("2016-12-27"), day("2016-12-28")}, 6, "9:00 - 11:00"},
        {"2016-12-31 23:59:00", {day("2017-01-01"), day("2017-01-02"), day("2017-01-03")}, 6, "9:00 - 11:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // The time is passed in, so one screen serves for all cases. The first list of the offer
        // holds the days, the second the slots open on the first of these days.
        const Value offer = detail->tavioSelectDaysAndTimes(detailAt(c.time));
        ASSERT_EQ(offer.count(), 2u);
        std::vector<std::string> days;
        for (const Value& label : offer[0].allValues()) days.push_back(label.stringValue());
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(offer[1].count(), c.slots);
        EXPECT_EQ(offer[1][0].stringValue(), c.firstSlot);
    }
}

TEST_F(OrderDetailViewControllerTest, AChosenDayAndSlotAreSentAsTheirDateAndHours) {
    struct Case {
        const char* clock;
        int64_t day;
        int64_t slot;
        const char* arrival;
        const char* hours;
    };
    // At 10:00 today offers five slots from 11:00 on, so slot 0 means 11-13 today but 9-11
    // tomorrow, where all six are open. Slot 5 lies past today's five and falls back to the first.
    // At 20:00 today has no slot left, so day 0 is already the next day, here in the next year.
    const Case cases[] = {
        {"2016-12-25 10:00:00", 0, 0, "2016-12-25", "11-13"},
        {"2016-12-25 10:00:00", 1, 0, "2016-12-26", "9-11"},
        {"2016-12-25 10:00:00", 0, 5, "2016-12-25", "11-13"},   // past today's open slots: the first
        {"2016-12-25 10:00:00", 2, 5, "2016-12-27", "19-21"},
        {"2016-12-31 18:00:00", 1, 2, "2017-01-01", "13-15"},
        {"2016-12-31 20:00:00", 0, 0, "2017-01-01", "9-11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clock) + " day " + std::to_string(c.day) + " slot " + std::to_string(c.slot));
        delegate->setTimeInterval(detailAt(c.clock));
        const auto detail = showDetail(storeOrder());
        ASSERT_TRUE(driver.tap(cellAt(detail, 3, 4)));
        // Gives the picker time to slide in before it is looked up.
        driver.pump(0.6);
        const auto sheet = driver.find<PickerSheetView>();
        ASSERT_TRUE(sheet) << "the delivery row of a store order to pay opens the picker";
        EXPECT_EQ(sheet->firstDataSource().count(), 3u);
        answer(kDeliveryTime, R"({"code":200})");
        standIn.clearRequests();
        posted.clear();
        // Calls the picker's callback directly, with the day and slot indexes as strings. The
        // reply was registered and the records cleared just before, so the counts below belong to
        // this choice.
        detail->didSelectRowAtPickerView(*sheet, {std::to_string(c.day), std::to_string(c.slot)});
        sheet->dismiss();
        settle();
        const auto requests = requestsTo(kDeliveryTime);
        ASSERT_EQ(requests.size(), 1u);
        const StandInParameters& sent = requests[0].parameters;
        // The parameters are nested under the order id, so the day and both hours belong to order
        // 7001.
        EXPECT_EQ(sent["delivery_times[7001][arrival_time]"], c.arrival);
        EXPECT_EQ(sent["delivery_times[7001][min_hours]"] + "-" + sent["delivery_times[7001][max_hours]"], c.hours);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].longLongValue(), 7001);
        EXPECT_EQ(requestsTo(kDetail).size(), 1u) << "the change loads the order again";
        // The indexes are kept as chosen, even a slot past the open ones: the case with slot 5
        // today sends 11-13 but still keeps 5.
        EXPECT_EQ(detail->tavioDayIndex(), c.day);
        EXPECT_EQ(detail->tavioTimeIndex(), c.slot);
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderDetailViewControllerTest, ATimeThatNoLongerStandsAsksForANewOneByItself) {
    delegate->setTimeInterval(detailAt("2016-12-25 10:00:00"));
    // An over_delivery_time of 0 makes the load open the picker without a tap. It also replaces
    // the day and slot in the delivery row with a request to choose again, and it turns Payment
    // off.
    const auto detail = showDetail(storeOrder("0571 8888 8888", 0));
    driver.pump(0.6);
    const auto sheet = driver.find<PickerSheetView>();
    ASSERT_TRUE(sheet) << "opened by the load";
    EXPECT_EQ(detail->orderDeliveryStatus(), 0);
    const auto delivery = cellAt(detail, 3, 4);
    EXPECT_EQ(texts(delivery).back(), localized("PleaseRechooseDeliveryTime"));
    EXPECT_EQ(barButtons(*detail).back(), localized("Payment") + " off@85");

    // A refusal keeps the button off; a selection of another length is ignored.
    answer(kDeliveryTime, R"({"code":40010,"message":"Slot full"})");
    standIn.clearRequests();
    // A selection needs two indexes, one for the day and one for the slot. With just one there is
    // nothing to send, so no request may go out.
    detail->didSelectRowAtPickerView(*sheet, {"1"});
    settle();
    EXPECT_TRUE(requestsTo(kDeliveryTime).empty());
    detail->didSelectRowAtPickerView(*sheet, {"1", "2"});
    settle();
    EXPECT_EQ(requestsTo(kDeliveryTime).size(), 1u);
    EXPECT_EQ(tipText(), "Slot full");
    EXPECT_EQ(barButtons(*detail).back(), localized("Payment") + " off@85");
    sheet->dismiss();
    driver.pump(0.6);

    // A reply after the screen was left opens nothing.
    const auto held = make<OrderDetailViewController_iPhone>();
    held->setOrderId("7001");
    standIn.on(kDetail, [](const StandInRequest&) { return Reply::json(reply(storeOrder("", 0))).delayedOnClock(3); });
    navigation->pushViewController(held, false);
    // The request has to be out before the screen is popped; otherwise no reply would come to a
    // screen that was left. The sheets are counted before and after the reply, so one that is
    // still around does not disturb the result.
    ASSERT_TRUE(waitUntil([this] { return standIn.heldReplies() == 1; })) << "the request is in, its reply held";
    navigation->popViewControllerAnimated(false);
    driver.runUntilIdle();
    const size_t sheets = driver.findAll<PickerSheetView>().size();
    driver.pump(3.5);
    settle();
    EXPECT_EQ(held->orderInfo()["over_delivery_time"].integerValue(), 0) << "the reply still arrived";
    EXPECT_EQ(driver.findAll<PickerSheetView>().size(), sheets);
}

TEST_F(OrderDetailViewControllerTest, AStoreOrderShowsItsDayAndSlot) {
    const auto detail = showDetail(storeOrder());
    const auto delivery = cellAt(detail, 3, 4);
    const std::string day = KZLibraries::dateStringWithFormat(*KZLibraries::dateFromString("2016-12-27", "yyyy-MM-dd"),
                                                              localized("MMddFormat")).value();
    // The text joins the day from arrival_time with the hours 13 and 15 from the record, each
    // written with \":00\".
    EXPECT_EQ(texts(delivery).back(), day + " 13:00 - 15:00");
    EXPECT_TRUE(delivery->accessoryView()) << "a tap changes it";
    navigation->popViewControllerAnimated(false);

    // An arrival time that is no date drops the hours as well, although 13 and 15 are still in the
    // record. Just the separating blank remains.
    const auto undated = showDetail(with(storeOrder(), "arrival_time", Value("soon")));
    EXPECT_EQ(texts(cellAt(undated, 3, 4)), (std::vector<std::string>{localized("DeliveryWay"), localized("HomeDelivery"), " "}));
}

// The look

TEST_F(OrderDetailViewControllerTest, DetailToPayWithItsCountdownHeaderLooksRight) {
    delegate->setTimeInterval(detailAt("2016-12-25 10:00:00"));
    const auto detail = showDetail(with(storeOrder(), "end_payment_time", Value("2016-12-25 10:29:59")));
    driver.pump(1.2);
    // Scrolls to the very top, above the content by the inset, so that the header is in the
    // picture in full.
    detail->tableView()->setContentOffset(CGPointMake(0, -detail->tableView()->contentInset().top));
    driver.runUntilIdle();
    const SavedScreen screen(driver.savePNG("order-detail-to-pay"));
    ASSERT_TRUE(screen.loaded());
    const CGRect header = screenFrame(detail->countdownView()->superview());
    // The saved picture has 4 pixels to a square point, and 60 percent of them must be red, which
    // leaves room for the white text. A header of 320 by 36 points has 46080 pixels, of which more
    // than 27648 must be red.
    EXPECT_GT(screen.count(header, [](const Pixel& p) { return p.red > 200 && p.green < 100 && p.blue < 100; }),
              static_cast<int>(header.size.width * header.size.height * 4 * 0.6))
        << "the header is red";
    const CGRect caption = screenFrame(detail->tipButton());
    const CGRect countdown = screenFrame(detail->countdownView());
    EXPECT_NEAR(CGRectGetMaxX(caption), 160, 1) << "caption and countdown meet in the middle";
    EXPECT_NEAR(countdown.origin.x, 160, 1);
    EXPECT_GT(screen.count(countdown, [](const Pixel& p) { return p.red > 240 && p.green > 240 && p.blue > 240; }), 20)
        << "the time is written in white";
    const CGRect bar = screenFrame(detail->operationContainer());
    EXPECT_EQ(CGRectGetMaxY(bar), 568);
}

TEST_F(OrderDetailViewControllerTest, DetailOfAPaymentBeingConfirmedLooksRight) {
    delegate->setTimeInterval(detailAt("2016-12-25 10:00:00"));
    // Recorded before the load this time, so the first drawing already has to show the note. The
    // deadline still lies ahead, yet the note takes the place of the countdown.
    ClientPaidOrders::shared().orderWasPaid("7001");
    const auto detail = showDetail(with(storeOrder(), "end_payment_time", Value("2016-12-25 10:29:59")));
    detail->tableView()->setContentOffset(CGPointMake(0, -detail->tableView()->contentInset().top));
    driver.runUntilIdle();
    const SavedScreen screen(driver.savePNG("order-detail-payment-being-confirmed"));
    ASSERT_TRUE(screen.loaded());
    const auto note =
        driver.find<UILabel>(ViewQuery::text(localized("PaymentBeingConfirmed")).within(detail->tableView()));
    ASSERT_TRUE(note);
    const CGRect header = screenFrame(note->superview());
    EXPECT_EQ(header.size.height, 36);
    EXPECT_TRUE(CGRectContainsRect(header, screenFrame(note)));
    // Asks the label how tall its text would be when wrapped at its present width, with 1000 as
    // ample room. A greater height than the label has would mean that the text is cut off.
    EXPECT_LE(note->sizeThatFits(CGSizeMake(note->bounds().size.width, 1000)).height, note->bounds().size.height)
        << "the whole text fits the header";
    const auto white = [](const Pixel& p) { return p.red > 240 && p.green > 240 && p.blue > 240; };
    EXPECT_GT(screen.count(screenFrame(note), white), 100) << "written in white on the red header";
    EXPECT_FALSE(driver.isOnScreen(detail->tipButton()));
    EXPECT_FALSE(driver.isOnScreen(detail->countdownView()));
    EXPECT_EQ(barButtons(*detail), std::vector<std::string>{localized("Cancel") + "@85"});
}

TEST_F(OrderDetailViewControllerTest, CompletedDetailWithItsRefundButtonLooksRight) {
    Value record = mallOrder(6);
    // One goods instead of two moves the rows below it up by one: the goods row is 1, which is
    // also the last one, and the invoice is row 4.
    record.setObject(goodsList(1, Value::mutableArray({Value::mutableDictionary({{"name", "Christmas"}, {"promotionAmount", 20}})})),
                     "goods");
    record.setObject(Value(true), "is_need_invoice");
    record.setObject(Value("Dorvinth Ltd."), "invoice_title");
    record.setObject(Value(3), "invoice_content_type");
    const auto detail = showDetail(record);
    const auto invoice = std::dynamic_pointer_cast<OrderSubContentTableViewCell_iPhone>(cellAt(detail, 3, 4));
    EXPECT_EQ(invoice->contentLabel()->text(), "Dorvinth Ltd.");
    // With an invoice wanted, the title goes into the content label, and type 3 is written out
    // below it.
    EXPECT_EQ(invoice->subContentLabel()->text(), localized("Commodity"));
    // Reading the invoice row may have scrolled the goods row away, so it is brought back into
    // view before the picture is taken.
    cellAt(detail, 3, 1);
    driver.runUntilIdle();
    const SavedScreen screen(driver.savePNG("order-detail-completed"));
    ASSERT_TRUE(screen.loaded());
    const CGRect refund = screenFrame(detail->refundButton());
    ASSERT_TRUE(driver.isOnScreen(detail->refundButton()));
    // Just the thin strokes of the title are red, so a few pixels are enough, unlike the filled
    // header of the countdown.
    EXPECT_GT(screen.count(refund, [](const Pixel& p) { return p.red > 200 && p.green < 120; }), 10)
        << "the refund title is red";
    const CGRect row = screenFrame(cellAt(detail, 3, 1));
    EXPECT_NEAR(CGRectGetMaxY(refund), CGRectGetMaxY(row) - 10, 1) << "at the bottom of the last goods row";
}

}  // namespace
