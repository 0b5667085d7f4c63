/*
 * Runs the order list screen the way a user would, against canned server replies, and checks the
 * requests it sends, the rows it draws and the screens it opens. Free functions build orders and
 * reply pages, and the fixture puts a reply in place before it pushes a list, so that the first
 * request already finds it. The row helpers scroll before they look a cell up, since a table holds
 * cells just for rows on show. Replies stay in place until replaced and recorded requests until
 * cleared, so the order of answer, clearRequests and tap decides what a count means.
 */
#include "orders/OrdersViewController_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZButton.h"
#include "common/AlertView_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "orders/ClientPaidOrders.h"
#include "orders/MoneyText.h"
#include "orders/OrderGoodsCollectionTableViewCell_iPhone.h"
#include "orders/OrderGoodsTableViewCell_iPhone.h"
#include "orders/OrderSummaryTableViewCell_iPhone.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/OrderScreenFixture.h"

namespace {

// Goods i gets the id 100 + i, the code S followed by i and the quantity i, so a test can tell
// goods apart by number: a count of 2 gives 101, S1, 1 and 102, S2, 2, which the repurchase test
// expects in its request. A count of 0 gives an empty array, not a missing key.
Value listedGoods(int count, const std::string& source = "platform") {
    Value goods = Value::mutableArray();
    for (int i = 1; i <= count; ++i) {
        goods.addObject(Value::mutableDictionary({{"goods_id", 100 + i},
                                                  {"sku_code", "S" + std::to_string(i)},
                                                  {"quantity", i},
                                                  {"product_name", "Goods " + std::to_string(i)},
                                                  {"sale_price", "19.9"},
                                                  {"source", source},
                                                  {"merchant_name", "Dorvinth Store"},
                                                  {"attribute", "Colour:Red;Size:M"}}));
    }
    return goods;
}

// The order numbers are made from the status, not the id, so two orders of status 1 share NO-1 and
// SUB-1 and differ by order_id alone. The source given here marks the order; its goods keep the
// default of listedGoods. With over_delivery_time at 1 an order of status 1 can be ticked in the
// list of state 1.
Value order(Value id, NSInteger status, int goodsCount, Value amount = Value("88.5"), const std::string& source = "mall") {
    return Value::mutableDictionary({{"order_id", std::move(id)},
                                     {"order_no", "NO-" + std::to_string(status)},
                                     {"sub_order_no", "SUB-" + std::to_string(status)},
                                     {"order_status", status},
                                     {"over_delivery_time", 1},
                                     {"delivery_way", 0},
                                     {"total_pay_amount", std::move(amount)},
                                     {"source", source},
                                     {"goods", listedGoods(goodsCount)}});
}

// With the defaults this is page 0 with nothing after it, so a test that passes just orders gets a
// list that asks for no second page.
std::string page(std::vector<Value> orders, NSInteger index = 0, NSInteger hasNext = 0) {
    return Value::mutableDictionary({{"code", 200},
                                     {"order", Value::mutableArray(std::move(orders))},
                                     {"pagination", Value::mutableDictionary({{"page_index", index}, {"has_next", hasNext}})}})
        .JSONString();
}

// Where a view lies on the screen.
CGRect ordersScreenFrame(const std::shared_ptr<UIView>& view) { return view->convertRectToView(view->bounds(), nullptr); }

// Shared steps for opening a list, reaching the controls inside its rows and answering the payment
// check. The row helpers can return null, and they move the table as a side effect.
class OrdersViewControllerTest : public OrderScreenFixture {
protected:
    void SetUp() override {
        OrderScreenFixture::SetUp();
        // The recording target registered under this name takes the place of the detail screen and
        // keeps what its setters were given, which is how tests read the id from
        // received["setOrderId"].
        registerLinkTarget<"OrderDetailViewController_iPhone">();
    }

    // The reply and the state have to be in place before the push: the first request carries the
    // state as order_status and takes whatever reply is there. The reply also serves later
    // requests until a test puts in another.
    std::shared_ptr<OrdersViewController_iPhone> showList(NSInteger state, const std::string& firstPage) {
        answer(kList, firstPage);
        auto list = make<OrdersViewController_iPhone>();
        list->setState(state);
        push(list);
        return list;
    }
    // A table returns a cell just for a visible row, so the row is first scrolled to the middle
    // and pending work is run. The content offset changes with it, so a test that depends on the
    // position must set it again afterwards.
    std::shared_ptr<UITableViewCell> cellAt(const std::shared_ptr<OrdersViewController_iPhone>& list, NSInteger section,
                                            NSInteger row) {
        const auto table = list->tableView();
        table->scrollToRowAtIndexPath(NSIndexPath(row, section), UITableViewScrollPosition::Middle, false);
        driver.runUntilIdle();
        return table->cellForRowAtIndexPath(NSIndexPath(row, section));
    }
    // The box lies in row 0, the header, and is found by its tag. A hidden box is still returned,
    // which lets tests check isHidden(); null means that there is no cell or that the tagged view
    // is no button.
    std::shared_ptr<UIButton> tickOf(const std::shared_ptr<OrdersViewController_iPhone>& list, NSInteger section) {
        const auto cell = cellAt(list, section, 0);
        return cell ? std::dynamic_pointer_cast<UIButton>(cell->contentView()->viewWithTag(OrdersViewController_iPhone::kTickTag))
                    : nullptr;
    }
    // The summary is the last row whatever lies above it: with 4 goods there are 6 rows, so it is
    // row 5. The section must have at least one row, or the index becomes -1.
    std::shared_ptr<OrderSummaryTableViewCell_iPhone> summaryOf(const std::shared_ptr<OrdersViewController_iPhone>& list,
                                                                NSInteger section) {
        const NSInteger rows = list->tableView()->numberOfRowsInSection(section);
        return std::dynamic_pointer_cast<OrderSummaryTableViewCell_iPhone>(cellAt(list, section, rows - 1));
    }
    // The ids are the end of the path, so this answers one exact joined text, such as "a_b"; the
    // same ids in another order would not meet it. A code other than 200 brings the text "Not
    // payable", which the refusal test looks for as a tip.
    void answerVerification(const std::string& ids, int code = 200) {
        answer(std::string(kVerification) + ids,
               "{\"code\":" + std::to_string(code) + ",\"message\":\"" + (code == 200 ? "ok" : "Not payable") + "\"}");
    }
    // The bar is put away by moving it below the view, not by hiding it, so its top edge tells: at
    // or past the view's height it is out of sight. The tests let 0.3 s pass after a tap before
    // they ask, to give the move time to finish.
    bool barShows(const std::shared_ptr<OrdersViewController_iPhone>& list) {
        return list->operationContainer()->frame().origin.y < list->view()->bounds().size.height;
    }
};

// Loading and rows

TEST_F(OrdersViewControllerTest, FirstPageRequestAndTheRowsOfEachOrder) {
    // The counts lie around the point where rows start to be shared: 4 goods still get a row each,
    // 5 and 9 put everything from the fourth on into one row, and 0 leaves no goods row. Three
    // orders therefore have 6 rows: header, three single goods, the fourth goods row and the
    // summary.
    const auto list = showList(1, page({order(1, 1, 4), order(2, 1, 5), order(3, 1, 9), order(4, 1, 0)}));
    EXPECT_EQ(list->title(), localized("WaitingForPayment"));
    const auto requests = requestsTo(kList);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameters["user_id"], "42");
    EXPECT_EQ(requests[0].parameters["access_token"], "t0k3n");
    EXPECT_EQ(requests[0].parameters["order_status"], "1");
    EXPECT_EQ(requests[0].parameters["page_index"], "0");
    EXPECT_EQ(requests[0].parameters["page_size"], "10");

    const auto table = list->tableView();
    EXPECT_FALSE(table->isHidden());
    ASSERT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(0), 6) << "4 goods: one row each";
    EXPECT_EQ(table->numberOfRowsInSection(1), 6) << "5 goods: the fourth row holds goods 4 and 5";
    EXPECT_EQ(table->numberOfRowsInSection(2), 6) << "9 goods: the fourth row holds goods 4 to 6";
    EXPECT_EQ(table->numberOfRowsInSection(3), 2) << "no goods: header and summary";
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(1, 0)).size.height, 80);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(0, 0)).size.height, 44);

    // Row 0 is the header, so row 4 is the fourth goods row. It is a plain goods cell as long as
    // it holds one goods entry and a collection cell once it holds more.
    EXPECT_TRUE(std::dynamic_pointer_cast<OrderGoodsTableViewCell_iPhone>(cellAt(list, 0, 4)));
    const auto five = std::dynamic_pointer_cast<OrderGoodsCollectionTableViewCell_iPhone>(cellAt(list, 1, 4));
    ASSERT_TRUE(five);
    // Goods 4 and 5 take two of the three places, so the third is hidden, and with nothing left
    // over the omit mark is hidden too.
    EXPECT_TRUE(five->thirdItemsImageButton()->isHidden());
    EXPECT_TRUE(five->omitContainer()->isHidden());
    const auto nine = std::dynamic_pointer_cast<OrderGoodsCollectionTableViewCell_iPhone>(cellAt(list, 2, 4));
    ASSERT_TRUE(nine);
    // The total counts the whole order, not the three goods drawn in this cell. Goods 4, 5 and 6
    // fill the places, and goods 7 to 9 have no room, which brings out the omit mark.
    EXPECT_EQ(nine->totalGoodsCount(), 9);
    EXPECT_EQ(nine->thirdItemsInfo()["product_name"].stringValue(), "Goods 6");
    EXPECT_FALSE(nine->omitContainer()->isHidden());

    const auto header = cellAt(list, 0, 0);
    ASSERT_TRUE(header);
    const auto shop = std::dynamic_pointer_cast<UILabel>(header->contentView()->viewWithTag(OrdersViewController_iPhone::kShopNameTag));
    const auto state = std::dynamic_pointer_cast<UILabel>(header->contentView()->viewWithTag(OrdersViewController_iPhone::kStateTag));
    EXPECT_EQ(shop->text(), "Dorvinth Store");
    EXPECT_EQ(state->text(), localized("WaitingForPayment"));
    // The shop name and icon come from the goods, so an order without goods has neither. The label
    // must be set to empty and the image cleared, or a reused header cell could go on showing
    // another order's shop.
    const auto empty = cellAt(list, 3, 0);
    const auto emptyIcon = std::dynamic_pointer_cast<UIImageView>(empty->contentView()->viewWithTag(OrdersViewController_iPhone::kShopIconTag));
    EXPECT_FALSE(emptyIcon->image());
    EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(empty->contentView()->viewWithTag(OrdersViewController_iPhone::kShopNameTag))->text(), "");
}

TEST_F(OrdersViewControllerTest, TitleAndFilterOfEveryState) {
    // State 7 has no title of its own and falls back to the one for all orders, but the request
    // still sends 7 as the filter. State 1 is covered by the test above.
    const std::pair<NSInteger, const char*> cases[] = {{0, "AllOrders"}, {2, "WaitingForDelivery"}, {3, "WaitingForReceiving"},
                                                       {4, "RefundingAndAfterSalesService"}, {7, "AllOrders"}};
    for (const auto& [state, title] : cases) {
        SCOPED_TRACE(state);
        standIn.clearRequests();
        const auto list = showList(state, page({}));
        EXPECT_EQ(list->title(), localized(title));
        ASSERT_EQ(requestsTo(kList).size(), 1u);
        EXPECT_EQ(requestsTo(kList)[0].parameters["order_status"], std::to_string(state));
        navigation->popViewControllerAnimated(false);
    }
}

TEST_F(OrdersViewControllerTest, OddRepliesShowWhatMakesSenseAndNeverCrash) {
    // These go from missing keys over wrong types to no JSON at all. Among them are orders that
    // are numbers, text or null, a status sent as text, goods with a numeric merchant name or a
    // null source, and page indexes that are negative or far too large for an integer.
    const std::string replies[] = {
        R"({"code":200})",
        R"({"code":200,"order":"none","pagination":[]})",
        R"({"code":200,"order":[1,"x",null,{"order_status":"2","goods":"none"}],"pagination":{"page_index":-3,"has_next":"1"}})",
        R"({"code":200,"order":[{"goods":[{"merchant_name":7},{"source":null}]}],"pagination":{"page_index":1e300}})",
        R"({"code":"200"})",
        R"([1,2])",
        R"(not json)",
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        const auto list = showList(1, reply);
        const auto table = list->tableView();
        // Asking for the cell of every row the table reports forces each one to be built, which is
        // where a value of the wrong type would do harm. The counts are read again on each pass,
        // because scrolling may change the table meanwhile.
        for (NSInteger section = 0; section < table->numberOfSections(); ++section) {
            for (NSInteger row = 0; row < table->numberOfRowsInSection(section); ++row) cellAt(list, section, row);
        }
        driver.savePNG("order-list-odd");
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// Pages

TEST_F(OrdersViewControllerTest, NextPageIsAskedEarlyAndAFailedPageIsAskedAgain) {
    std::vector<Value> first;
    // Ten orders match the page_size the list asks for and make the table tall enough to have a
    // stretch at the top where no further page is wanted yet.
    for (int i = 0; i < 10; ++i) first.push_back(order(1000 + i, 2, 1));
    const auto list = showList(2, page(first, 0, 1));
    EXPECT_TRUE(KZLibraries::pullUpShowMoreEnabled(*list->tableView()));
    EXPECT_EQ(list->dataSource().count(), 10u);

    // The second page fails: the next scroll asks for the same page again.
    answer(kList, R"({"code":500,"message":"Busy"})");
    standIn.clearRequests();
    // The drags add up: the first 40 points leave the list short of the place where it asks for
    // the next page, and the 200 after them carry it past. Each is followed by settle(), so a
    // request set off by the drag has been recorded before the check.
    driver.drag(list->tableView(), CGPointMake(0, -40));
    settle();
    EXPECT_TRUE(requestsTo(kList).empty()) << "more than two and a half heights from the end";
    driver.drag(list->tableView(), CGPointMake(0, -200));
    settle();
    ASSERT_EQ(requestsTo(kList).size(), 1u);
    EXPECT_EQ(requestsTo(kList)[0].parameters["page_index"], "1");
    EXPECT_EQ(tipText(), "Busy");
    // The index moves on when a page has arrived, not when it is asked for. Had the failure raised
    // it to 1, the next request would ask for page 2 and the orders of page 1 would be lost.
    EXPECT_EQ(list->pageIndex(), 0u);
    EXPECT_EQ(list->dataSource().count(), 10u) << "the orders shown stay";

    answer(kList, page({order(2000, 2, 1)}, 1, 0));
    standIn.clearRequests();
    // The list already stands past the asking point, so a short drag is enough to try again. This
    // reply has has_next at 0, which turns the pull-up off and puts the footer in place.
    driver.drag(list->tableView(), CGPointMake(0, -20));
    settle();
    ASSERT_EQ(requestsTo(kList).size(), 1u);
    EXPECT_EQ(requestsTo(kList)[0].parameters["page_index"], "1");
    EXPECT_EQ(list->dataSource().count(), 11u);
    EXPECT_EQ(list->pageIndex(), 1u);
    EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*list->tableView()));
    const auto footer = list->tableView()->tableFooterView();
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->frame().size.height, BaseViewController_iPhone::kNoMoreViewHeight) << "nothing more below";

    // No more pages: scrolling asks for nothing.
    standIn.clearRequests();
    driver.drag(list->tableView(), CGPointMake(0, -300));
    settle();
    EXPECT_TRUE(requestsTo(kList).empty());
}

TEST_F(OrdersViewControllerTest, ARefreshWhileAPageIsOnItsWayStartsNothing) {
    const auto list = showList(2, page({order(1, 2, 1)}, 0, 1));
    // The reply is held back for 5 s on the driver's clock, so the request is still open when
    // refreshData is called. The pump of 6 s further down lets it arrive.
    standIn.on(kList, [](const StandInRequest&) { return Reply::json(page({}, 1, 0)).delayedOnClock(5); });
    standIn.clearRequests();
    // Called directly in place of a drag to the end. It has to come after clearRequests, so that
    // the one request waited for is the next page and not the first load.
    list->scrollViewDidShowMore(*list->tableView());
    ASSERT_TRUE(waitUntil([this] { return standIn.requestCount() == 1; }));
    EXPECT_TRUE(list->isLoading());
    list->refreshData();
    EXPECT_EQ(list->scrollViewIsLoading(*list->tableView()), std::optional<bool>(true));
    driver.pump(6);
    settle();
    // Still one request after the reply has come: the refresh was dropped, not kept for later.
    EXPECT_EQ(requestsTo(kList).size(), 1u);
    EXPECT_FALSE(list->isLoading());
}

// Ticking and paying together

TEST_F(OrdersViewControllerTest, TickBoxesOnlyWherePaymentStandsAndTheBarFollowsTheSelection) {
    // Status 1 alone does not give a tick box: this order differs from the other two in
    // over_delivery_time, set to 0 below, and that is enough to hide the box.
    Value late = order(3, 1, 2);
    late.setObject(Value(0), "over_delivery_time");
    const auto list = showList(1, page({order(1, 1, 1), order(2, 1, 1), late}));
    EXPECT_FALSE(tickOf(list, 0)->isHidden());
    EXPECT_TRUE(tickOf(list, 2)->isHidden()) << "an order whose delivery time ran out is not ticked";
    EXPECT_FALSE(barShows(list));

    ASSERT_TRUE(driver.tap(tickOf(list, 0)));
    driver.pump(0.3);
    EXPECT_EQ(list->selectedOrdersList().count(), 1u);
    EXPECT_TRUE(barShows(list));
    // While the bar shows, the table is 44 points shorter than the view, so the bar does not lie
    // over the last rows.
    EXPECT_EQ(list->tableView()->frame().size.height, list->view()->bounds().size.height - 44);
    ASSERT_TRUE(driver.tap(tickOf(list, 0)));
    driver.pump(0.3);
    EXPECT_EQ(list->selectedOrdersList().count(), 0u);
    EXPECT_FALSE(barShows(list));

    // A ticked order, then the first page again: the selection goes and the bar with it.
    ASSERT_TRUE(driver.tap(tickOf(list, 1)));
    driver.pump(0.3);
    list->refreshData();
    settle();
    EXPECT_EQ(list->selectedOrdersList().count(), 0u);
    EXPECT_FALSE(barShows(list));

    // The late order's goods carry the band and its pay button changes the order in its detail.
    const auto goods = std::dynamic_pointer_cast<OrderGoodsTableViewCell_iPhone>(cellAt(list, 2, 1));
    EXPECT_FALSE(goods->deliveryStatusLabel()->isHidden());
    const auto summary = summaryOf(list, 2);
    EXPECT_EQ(summary->payButton()->titleForState(UIControlStateNormal), localized("ModifyOrder"));
    standIn.clearRequests();
    ASSERT_TRUE(driver.tap(summary->payButton()));
    driver.pump(0.5);
    const auto detail = top<RecordingLinkTarget>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->received["setOrderId"].stringValue(), "3");
    EXPECT_TRUE(standIn.requests().empty()) << "no payment check";
}

TEST_F(OrdersViewControllerTest, NoTickBoxesOutsideTheToPayList) {
    // The state of the list counts as well as that of the order: order 1 has status 1 and would
    // have a visible box in the list of state 1, but here the state is 2.
    const auto list = showList(2, page({order(1, 1, 1), order(2, 2, 1)}));
    EXPECT_TRUE(tickOf(list, 0)->isHidden());
    EXPECT_TRUE(tickOf(list, 1)->isHidden());
}

TEST_F(OrdersViewControllerTest, PayingTogetherHandsTheCashierExactSumsOrTheSplitCashierACopy) {
    // One set of ticked orders and what the cashier should be given for it. The ids form the end
    // of the payment check's path. When split is true, the fields after it are not read, because
    // the split cashier is checked by its order list instead.
    struct Case {
        const char* name;
        std::vector<Value> orders;
        std::string ids;
        bool split;
        NSInteger isBatch;
        std::string orderId;
        std::string subOrderId;
        std::string total;
        bool overseas;
    };
    // 16777217 is one more than 2 to the power of 24 and the first whole number that a 32-bit
    // float cannot hold. Added exactly, two of them make 33,554,434; as floats each would become
    // 16777216 and the sum would end in 432. A batch passes its joined ids and no sub order, while
    // a single order passes its order and sub order numbers. Both "HWHT" and "ht_hw" count as
    // overseas, so neither the case nor the order of the two parts matters.
    const Case cases[] = {
        {"two domestic orders: one batch, the ids joined, the exact sum",
         {order("a", 1, 1, Value(16777217)), order("b", 1, 1, Value(16777217))}, "a_b", false, 1, "a_b", "",
         "￥33,554,434", false},
        {"one overseas order alone: the ordinary cashier",
         {order("h", 1, 1, Value("0.1"), "HWHT")}, "h", false, 0, "NO-1", "SUB-1", "￥0.1", true},
        {"one overseas of two: the split cashier", {order("a", 1, 1), order("h", 1, 1, Value(5), "ht_hw")}, "a_h", true,
         0, "", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = showList(1, page(c.orders));
        // Ticked from the top down, the orders give their ids in the same order as c.ids, which
        // the path of the check depends on.
        for (NSInteger section = 0; section < static_cast<NSInteger>(c.orders.size()); ++section) {
            ASSERT_TRUE(driver.tap(tickOf(list, section)));
        }
        driver.pump(0.3);
        answerVerification(c.ids);
        standIn.clearRequests();
        ASSERT_TRUE(driver.tap(list->batchedPayButton()));
        settle();
        ASSERT_EQ(requestsTo(std::string(kVerification) + c.ids).size(), 1u);
        if (c.split) {
            // The split cashier is presented over the list, while the ordinary one is pushed onto
            // the stack, so each is looked up in its own way.
            const auto split = std::dynamic_pointer_cast<RecordingSplitCashier>(navigation->presentedViewController());
            ASSERT_TRUE(split);
            ASSERT_EQ(split->orderList.count(), 2u);
            EXPECT_EQ(split->orderList[1]["order_id"].stringValue(), "h");
            // The list's next first page does not empty what the split cashier holds.
            list->refreshData();
            settle();
            EXPECT_EQ(split->orderList.count(), 2u);
            navigation->dismissViewControllerAnimated(false);
        } else {
            const auto cashier = top<RecordingCashier>();
            ASSERT_TRUE(cashier);
            EXPECT_EQ(cashier->isBatch, c.isBatch);
            EXPECT_EQ(cashier->orderId, c.orderId);
            EXPECT_EQ(cashier->subOrderId, c.subOrderId);
            EXPECT_EQ(MoneyText::yenText(cashier->totalAmount), c.total);
            EXPECT_EQ(cashier->isOverSeasOrder, c.overseas);
            EXPECT_EQ(cashier->orderType, 0);
            // Beside the joined text in orderId, the cashier gets the ids one by one: "a_b" goes
            // with two entries.
            EXPECT_EQ(cashier->orderIds.size(), c.orders.size()) << "every order paid is confirmed by the cashier";
            EXPECT_TRUE(cashier->hidesBottomBarWhenPushed());
        }
        // Takes the list and a pushed cashier off together, so the next case starts from the root
        // again.
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrdersViewControllerTest, PayingOneOrderChecksItFirstAndARefusalStaysHere) {
    const auto list = showList(1, page({order(7001, 1, 1, Value("1234.5"))}));
    // The refusal comes first and the same button is used again after it: the second tap sends a
    // new check and meets the new answer, so a refusal does not block the order for good.
    answerVerification("7001", 500);
    ASSERT_TRUE(driver.tap(summaryOf(list, 0)->payButton()));
    settle();
    EXPECT_EQ(tipText(), "Not payable");
    EXPECT_EQ(navigation->topViewController(), list);

    answerVerification("7001");
    ASSERT_TRUE(driver.tap(summaryOf(list, 0)->payButton()));
    settle();
    const auto cashier = top<RecordingCashier>();
    ASSERT_TRUE(cashier);
    EXPECT_EQ(cashier->isBatch, 0);
    // The cashier's order number is NO-1, made from status 1, whereas the check and orderIds go by
    // the id 7001. Mixing the two up would fail here.
    EXPECT_EQ(cashier->orderId, "NO-1");
    EXPECT_EQ(cashier->subOrderId, "SUB-1");
    EXPECT_EQ(MoneyText::yenText(cashier->totalAmount), "￥1,234.5");
    EXPECT_EQ(cashier->orderIds, (std::vector<std::string>{"7001"}));
}

TEST_F(OrdersViewControllerTest, AnOrderAClientPaidSinceTheListWasDrawnIsNotPaidFromIt) {
    const auto list = showList(1, page({order(1, 1, 1), order(2, 1, 1)}));
    ASSERT_TRUE(driver.tap(tickOf(list, 0)));
    ASSERT_TRUE(driver.tap(tickOf(list, 1)));
    driver.pump(0.3);
    // A cashier opened meanwhile over the list heard a client report order 1 paid.
    ClientPaidOrders::shared().orderWasPaid("1");
    standIn.clearRequests();
    // The row still offers payment at this point, although order 1 is already noted as paid. It is
    // the tap that finds this out, before any check is sent.
    const auto summary = summaryOf(list, 0);
    ASSERT_TRUE(driver.tap(summary->payButton()));
    settle();
    EXPECT_EQ(tipText(), localized("OrderRepeatOperationTip"));
    // The cell is looked up again, because the redraw may have replaced the one held in summary.
    EXPECT_FALSE(driver.isOnScreen(summaryOf(list, 0)->payButton())) << "the row is drawn afresh";
    // Order 1 is still selected here. This tap takes it out, shows the tip and stops; it does not
    // go on to pay order 2 unasked, so the user first sees that the selection has changed.
    ASSERT_TRUE(driver.tap(list->batchedPayButton()));
    settle();
    EXPECT_EQ(tipText(), localized("OrderRepeatOperationTip"));
    EXPECT_TRUE(standIn.requests().empty()) << "nothing was checked for payment";
    EXPECT_EQ(list->selectedOrdersList().count(), 1u) << "the paid order left the selection";
    EXPECT_TRUE(tickOf(list, 0)->isHidden());
    // The rest is paid on the next tap.
    answerVerification("2");
    ASSERT_TRUE(driver.tap(list->batchedPayButton()));
    settle();
    EXPECT_EQ(requestsTo(std::string(kVerification) + "2").size(), 1u);
    ASSERT_TRUE(top<RecordingCashier>());
    // With order 1 gone, the single id 2 is both the whole end of the check's path and the whole
    // list given to the cashier.
    EXPECT_EQ(top<RecordingCashier>()->orderIds, std::vector<std::string>{"2"});
}

// Changes of orders

TEST_F(OrdersViewControllerTest, ConfirmedActionsSendTheirRequestAndReloadCancelledOnesSendNothing) {
    // One row button, the question its alert asks and the path that a confirmation calls. For
    // status 3 the delivery way changes the question but not the path.
    struct Case {
        NSInteger status;
        NSInteger deliveryWay;
        const char* button;
        const char* message;
        const char* path;
    };
    const Case cases[] = {
        {1, 0, "cancel", "ConfirmToCancelOrder", kCancel},
        {3, 0, "confirm", "ConfirmToReceiveOrder", kConfirm},
        {3, 1, "confirm", "ConfirmToSelfDeliveryOrder", kConfirm},
        {5, 0, "delete", "ConfirmToDeleteThisOrder", kDelete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Value record = order(7001, c.status, 1);
        record.setObject(Value(c.deliveryWay), "delivery_way");
        const auto list = showList(0, page({record}));
        const auto summary = summaryOf(list, 0);
        const std::string which = c.button;
        // The button is kept for both rounds, since cancelling the alert leaves the row as it was
        // and the same button can be tapped again.
        const auto button = which == "cancel" ? summary->cancelButton()
                            : which == "confirm" ? summary->confirmButton() : summary->deleteButton();

        // Cancelled in the alert: nothing goes out.
        ASSERT_TRUE(driver.tap(button));
        driver.pump(0.5);
        const auto alert = driver.find<AlertView_iPhone>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), localized(c.message));
        // Cleared once the alert is up, so the first load of the list no longer counts. The same
        // clearing serves the confirmed round below, where the one list request found is therefore
        // the reload.
        standIn.clearRequests();
        ASSERT_TRUE(pressAlert(localized("Cancel")));
        settle();
        EXPECT_TRUE(standIn.requests().empty());

        // Confirmed: the request, the success tip, the change told, the list at once loaded again.
        answer(c.path, R"({"code":200,"message":"Done"})");
        // Emptied before the confirmed round, so that the single entry expected below belongs to
        // this action and not to an earlier case.
        posted.clear();
        ASSERT_TRUE(driver.tap(button));
        driver.pump(0.5);
        ASSERT_TRUE(pressAlert(localized("Confirm")));
        settle();
        ASSERT_EQ(requestsTo(c.path).size(), 1u);
        EXPECT_EQ(requestsTo(c.path)[0].parameters["order_id"], "7001");
        EXPECT_EQ(tipText(), "Done");
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_FALSE(posted[0]) << "no order named";
        EXPECT_EQ(requestsTo(kList).size(), 1u);
        // The reload just made does not take the mark away, so the list is loaded another time
        // when it comes back into view.
        EXPECT_TRUE(list->isNeedRefresh()) << "and once more when it is next shown";
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrdersViewControllerTest, ARefusedActionShowsTheMessageAndKeepsTheList) {
    const auto list = showList(5, page({order(7001, 5, 1)}));
    answer(kDelete, R"({"code":40001,"message":"Cannot delete"})");
    ASSERT_TRUE(driver.tap(summaryOf(list, 0)->deleteButton()));
    driver.pump(0.5);
    // Comes after the list has loaded and before the confirmation, so a list request found below
    // could only be a reload that the refusal must not cause.
    standIn.clearRequests();
    ASSERT_TRUE(pressAlert(localized("Confirm")));
    settle();
    EXPECT_EQ(tipText(), "Cannot delete");
    EXPECT_TRUE(requestsTo(kList).empty());
    EXPECT_TRUE(posted.empty());
}

TEST_F(OrdersViewControllerTest, AChangeElsewhereReloadsTheListWhenItIsNextShown) {
    const auto list = showList(2, page({order(1, 2, 1)}));
    // The notification sets the mark at once. The list request checked for here goes out when the
    // list appears again after the pop, and that also clears the mark.
    NSNotificationCenter::defaultCenter().postNotificationName("userOrdersDidChangeNotificationName");
    EXPECT_TRUE(list->isNeedRefresh());
    standIn.clearRequests();
    // Row 1 is the goods row of the only order. Tapping it opens another screen on top, which is
    // needed before the list can be shown again.
    ASSERT_TRUE(driver.tap(cellAt(list, 0, 1)));
    driver.pump(0.5);
    ASSERT_NE(navigation->topViewController(), list);
    EXPECT_TRUE(requestsTo(kList).empty()) << "nothing while another screen shows";
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(requestsTo(kList).size(), 1u);
    EXPECT_FALSE(list->isNeedRefresh());
}

// Tracking and opening

TEST_F(OrdersViewControllerTest, TrackingOpensTheLogisticsPageWithTheIdAsOneQueryValue) {
    // Left as it is, the ampersand in "a&b" would end the value after "a" and begin a new
    // parameter. Written as %26 it stays part of one order_id.
    const auto list = showList(2, page({order("a&b", 2, 1)}));
    ASSERT_TRUE(driver.tap(summaryOf(list, 0)->logisticsButton()));
    driver.pump(0.5);
    const auto page = top<RecordingWebPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->linkUrl(), standIn.baseURL() + "/v2.1/plumora/order/view_logistics?order_id=a%26b");
    EXPECT_EQ(page->titleString(), localized("ViewLogistics"));
}

TEST_F(OrdersViewControllerTest, ARowOpensItsOrderAndTheSummaryRowNothing) {
    // Two goods make four rows: the header at 0, goods at 1 and 2 and the summary at 3. The tap on
    // row 2 shows that a goods row other than the first opens the order too.
    const auto list = showList(2, page({order(7001, 2, 2)}));
    ASSERT_TRUE(driver.tap(summaryOf(list, 0)));
    driver.pump(0.5);
    EXPECT_EQ(navigation->topViewController(), list);
    ASSERT_TRUE(driver.tap(cellAt(list, 0, 2)));
    driver.pump(0.5);
    const auto detail = top<RecordingLinkTarget>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->received["setOrderId"].stringValue(), "7001");
}

TEST_F(OrdersViewControllerTest, BuyingAgainCountsOnlyASuccessAndGoesToTheCartOnTheStack) {
    Value record = order(7001, 6, 2);
    // The cart is pushed first and so lies under the list. Finding this very object on top at the
    // end shows that the list went back to it instead of opening a second cart.
    const auto cart = make<RecordingShoppingCart>();
    navigation->pushViewController(cart, false);
    const auto list = showList(6, page({record}));
    // A code of 0 counts as a failure here: the message becomes a tip and the list stays. The
    // second reply, with 200, is the one that leads to the cart.
    answer(kBatchAdd, R"({"code":0,"message":"Sold out"})");
    list->orderSummaryTableViewCellDidRepurchase(*summaryOf(list, 0));
    settle();
    EXPECT_EQ(tipText(), "Sold out");
    ASSERT_EQ(requestsTo(kBatchAdd).size(), 1u);
    // Each goods entry is written as id, code and quantity joined by underscores, with commas
    // between entries: 102, S2 and 2 give "102_S2_2".
    EXPECT_EQ(requestsTo(kBatchAdd)[0].parameters["ids"], "101_S1_1,102_S2_2");
    EXPECT_EQ(navigation->topViewController(), list);

    answer(kBatchAdd, R"({"code":200})");
    list->orderSummaryTableViewCellDidRepurchase(*summaryOf(list, 0));
    settle();
    EXPECT_EQ(navigation->topViewController(), cart);
}

// The empty list

TEST_F(OrdersViewControllerTest, AnEmptyListOffersLookingAroundOrReloadingWithoutANetwork) {
    const auto list = showList(1, page({}));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(driver.findText(localized("NoOrders")));
    EXPECT_TRUE(driver.findText(localized("LookAround")));
    driver.savePNG("order-list-empty");
    navigation->popViewControllerAnimated(false);
    driver.runUntilIdle();

    // With the network status at 0 the failed load shows the network tip and a Reload button. It
    // has to be set before the list is opened, as the load is made with it.
    delegate->setNetworkStatus(0);
    answer(kList, R"({"code":500})");
    const auto offline = showList(1, R"({"code":500})");
    EXPECT_TRUE(driver.findText(localized("NoNetworkTip")));
    standIn.clearRequests();
    ASSERT_TRUE(driver.tapText(localized("Reload")));
    settle();
    EXPECT_EQ(requestsTo(kList).size(), 1u);
}

// The look

TEST_F(OrdersViewControllerTest, ListWithTickedOrdersAndTheBarLooksRight) {
    const auto list = showList(1, page({order(1, 1, 2), order(2, 1, 5, Value("1299")), order(3, 1, 1)}));
    ASSERT_TRUE(driver.tap(tickOf(list, 0)));
    // Looking up and tapping the box scrolls the table, so it is put back to the top before the
    // picture is taken.
    list->tableView()->setContentOffset(CGPointMake(0, 0));
    driver.pump(0.5);
    const std::string path = driver.savePNG("order-list-ticked");
    const SavedScreen screen(path);
    ASSERT_TRUE(screen.loaded());
    const CGRect bar = ordersScreenFrame(list->operationContainer());
    EXPECT_EQ(CGRectGetMaxY(bar), 568) << "the bar sits on the bottom of the screen";
    const CGRect pay = ordersScreenFrame(list->batchedPayButton());
    // One spot 30 points left of the button's centre is enough. The limits ask for strong red and
    // little green and leave room for a slightly different shade.
    const Pixel button = screen.at(CGRectGetMidX(pay) - 30, CGRectGetMidY(pay));
    EXPECT_GT(button.red, 200);
    EXPECT_LT(button.green, 120) << "the red pay-together button";
    // This lookup scrolls again after the picture was saved. The first header cannot go lower than
    // the top of the list, so its frame still fits the picture; for an order further down it might
    // not.
    const CGRect tick = ordersScreenFrame(tickOf(list, 0));
    EXPECT_GT(screen.count(tick, [](const Pixel& p) { return p.red > 200 && p.green < 120; }), 10)
        << "the ticked box is red";
}

}  // namespace
