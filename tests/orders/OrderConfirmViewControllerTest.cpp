/*
 * Tests the order confirmation screen from the records handed to it up to the cashier it opens.
 * Most tests set server replies, show the screen with merchant groups, let the address and the
 * freight that follows it load, and then check labels, request parameters or the next screen. The
 * sections run delivery way, address, one per group and a closing one, so the group at index n
 * sits in section n + 2. Some later tests cover the screen's second use, buying a coupon, where a
 * quantity stepper and a purchase request take the place of the groups.
 */
#include "orders/OrderConfirmViewController_iPhone.h"

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "common/AlertView_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/ScreenMaker.h"
#include "orders/OrderGoodsTableViewCell_iPhone.h"
#include "orders/DeliveryWayViewController_iPhone.h"
#include "orders/InvoiceViewController_iPhone.h"
#include "orders/OrderSubContentTableViewCell_iPhone.h"
#include "orders/PickerSheetView.h"
#include "orders/PickingInfoViewController_iPhone.h"
#include "orders/UsedCouponListView_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/OrderConfirmFixture.h"

namespace {

// The prefix the total label puts before an amount. It is written as byte escapes, so the
// comparison does not hang on the encoding of the source.
const std::string kYen = "\xEF\xBF\xA5";

// The bounds leave room for blended edges, so counting over an area finds thin red text as well as
// solid fills. A pale pink such as 255, 200, 200 does not pass.
bool isRed(const Pixel& p) { return p.red > 180 && p.green < 120 && p.blue < 120; }

class OrderConfirmTest : public OrderConfirmFixture {};

// The records handed over

TEST_F(OrderConfirmTest, SettlementsAndCouponScreensReachItByName) {
    // The fixture puts a recorder in its place for the cart's own tests; the program's class is this one.
    Class::registerClass<OrderConfirmViewController_iPhone>("OrderConfirmViewController_iPhone");
    // The name and an interface are all a caller needs. The same name has to answer to both
    // OrderConfirmScreen and CouponPurchaseScreen, because settling goods and buying a coupon open
    // one class.
    const auto goodsOrder = makeScreenNamedAs<OrderConfirmScreen>("OrderConfirmViewController_iPhone");
    ASSERT_TRUE(goodsOrder);
    goodsOrder->setDataSource(list({group(3, {goods(1, "A", 1, Value(10))})}));
    goodsOrder->setTipsContent("Ships today");
    const auto screen = std::dynamic_pointer_cast<OrderConfirmViewController_iPhone>(goodsOrder);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->dataSource().count(), 1u);
    EXPECT_EQ(screen->tipsContent(), "Ships today");
    EXPECT_TRUE(makeScreenNamedAs<CouponPurchaseScreen>("OrderConfirmViewController_iPhone"));
}

TEST_F(OrderConfirmTest, GroupsDecideTheKindOfOrderTheStoreAndTheProposedCoupons) {
    // The second group holds no goods: the last group with goods names the store.
    Value coupons = list({coupon("cash", Value(5), "A"), coupon("cash", Value(6), "B"),
                          coupon("cash", Value(7), "C", 1), coupon("cash", Value(8), "D", 1)});
    // The source in capitals counts as store goods just as the lower-case one further down does.
    Value store = group(9001, {goods(1, "S1", 1, Value(10), "STORE")}, coupons);
    store.setObject(Value("  400 123 4567 \n"), "telephone");
    Value empty = group(9002, {});
    // The helper writes an empty goods array, so the key is taken out to cover a record with no
    // goods list at all. Such a group neither spoils an all-store order nor names the store.
    empty.removeObjectForKey("goods");
    auto confirm = make<OrderConfirmViewController_iPhone>();
    confirm->setDataSource(list({store, empty}));
    EXPECT_TRUE(confirm->hasStoreGoods());
    EXPECT_TRUE(confirm->isAllStoreGoods());
    EXPECT_FALSE(confirm->hasHaiTaoGoods());
    EXPECT_EQ(confirm->storeId(), 9001);
    EXPECT_EQ(confirm->storeCode(), "M9001");
    // The text is trimmed before the blank is replaced; otherwise one of the two leading blanks
    // would become the hyphen.
    EXPECT_EQ(confirm->serviceTelephone(), "400-123 4567") << "only the first blank becomes a hyphen";
    // C at index 2 and D at index 3 are both marked, and the lower index wins. The group without
    // coupons still gets an index, 0.
    EXPECT_EQ(confirm->dataSource()[0]["selectedCouponIndex"].integerValue(), 2) << "the first isCheck";
    EXPECT_EQ(confirm->dataSource()[1]["selectedCouponIndex"].integerValue(), 0);

    // One mall goods makes it a mixed order; an overseas goods (any case) asks for the ID card.
    auto mixed = make<OrderConfirmViewController_iPhone>();
    mixed->setDataSource(list({group(1, {goods(1, "S1", 1, Value(10), "store")}),
                               group(2, {goods(2, "S2", 1, Value(10), "Ht_Hw")})}));
    EXPECT_TRUE(mixed->hasStoreGoods());
    EXPECT_FALSE(mixed->isAllStoreGoods());
    EXPECT_TRUE(mixed->hasHaiTaoGoods());
    // Both groups hold goods here, so the last one names the store although its goods are not
    // store goods.
    EXPECT_EQ(mixed->storeId(), 2);
    EXPECT_FALSE(mixed->enableToSelfDelivery()) << "store goods are never picked up";
}

TEST_F(OrderConfirmTest, NoGroupsShowOneEmptySectionAndAZeroTotal) {
    answerAddresses({});
    auto confirm = make<OrderConfirmViewController_iPhone>();
    confirm->setDataSource(Value::mutableArray());
    (void)confirm->view();
    // Loading the view alone shows a starting text with two decimals. After the push the total is
    // worked out and written without needless decimals, which is why the text further down is 0.
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "0.00");
    push(confirm);
    EXPECT_EQ(confirm->tableView()->numberOfSections(), 1);
    EXPECT_EQ(confirm->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "0");
    confirm->paymentButtonAction(*confirm->paymentButton());
    EXPECT_EQ(tipText(), localized("PleaseFirstlySelectGoods"));
    EXPECT_EQ(requestsTo(kSubmit).size(), 0u);
}

TEST_F(OrderConfirmTest, AGroupOfNothingButItsMerchantIsShownAndTappedSafely) {
    answerAddresses({address(11, 100)});
    answerFreight(Value::mutableDictionary({{"5", "2"}}), Value(2));
    // The record has no goods, shipping kinds or name, and its coupons are a text where a list is
    // expected. All of this has to read as nothing there, so the total is the freight of 2 alone.
    const auto confirm = showConfirm({Value::mutableDictionary({{"merchant_id", 5}, {"onlineCoupons", "none"}})});
    EXPECT_FALSE(confirm->enableToSelfDelivery()) << "no shipping kinds, no pickup";
    const auto table = confirm->tableView();
    ASSERT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(2), 6) << "header, tip, pickup note, coupon, freight, total";
    for (NSInteger row = 0; row < 6; ++row) {
        ASSERT_TRUE(cellAt(confirm, 2, row));
        // The selection method is called directly, so each of the six rows is tried whether or not
        // it has a height to tap.
        confirm->didSelectRowAtIndexPath(*table, NSIndexPath(row, 2));
    }
    EXPECT_FALSE(confirm->usedCouponListView()) << "no coupons to pick";
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "2");
}

TEST_F(OrderConfirmTest, AGroupHeaderCountsItsGoodsUpToTheLargestCount) {
    answerAddresses({address(11, 100)});
    answerFreight(Value::mutableDictionary({{"5", "2"}}), Value(2));
    // Parsing JSON text brings in the largest 64-bit integer as the first quantity. Adding the
    // second goods' 1 would overflow, so the header has to stop at NSIntegerMax.
    const Value reply = Value::JSONObjectWithData(
        R"({"code":200,"result":[{"merchant_id":5,"goods":[{"quantity":9223372036854775807},{"quantity":1}]}]})");
    const auto confirm = showConfirm({reply["result"][0]});
    EXPECT_EQ(cellAt(confirm, 2, 0)->detailTextLabel()->text(),
              NSString::stringWithFormat(localized("GoodsAmount"), NSIntegerMax));
}

// Loading the address and the freight

TEST_F(OrderConfirmTest, LoadsTheDefaultAddressThenAsksForTheFreightOfItsArea) {
    // Just the second address carries the default mark, so choosing by position would give id 11
    // and area 330101 instead.
    answerAddresses({address(11, 330101), address(12, 330106, 2)});
    answerFreight(Value::mutableDictionary({{"77", "8"}}), Value("8"));
    const auto confirm = showConfirm({group(77, {goods(1024, "A01", 2, Value("10.5")), goods(2048, "B7", 1, Value(3))})});

    const auto loads = requestsTo(kAddresses);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].parameters["member_id"], "42");
    EXPECT_EQ(loads[0].parameters["address_type"], "0");
    EXPECT_FALSE(loads[0].parameters.contains("store_code"));
    EXPECT_EQ(confirm->addressInfo()["member_address_id"].integerValue(), 12) << "the default address";

    const auto freight = requestsTo(kFreight);
    ASSERT_EQ(freight.size(), 1u);
    // Each goods is written as id, sku and quantity, and the comma between them is encoded as %2C.
    // Comparing the raw text also fixes the order of the parameters.
    EXPECT_EQ(freight[0].parameterText, "area_id=330106&goods_code=1024_A01_2%2C2048_B7_1&delivery_way=0");
    // The goods come to 10.5 times 2 plus 3, which is 24, and the freight of 8 makes 32.
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "32");
    EXPECT_TRUE(confirm->paymentButton()->isEnabled());
    // With two goods the group's rows are header 0, goods 1 and 2, tip 3, pickup note 4, coupon 5,
    // freight 6 and total 7. Each further goods moves the rows after it down by one, so row
    // numbers in these tests depend on the goods count.
    EXPECT_EQ(accessoryText(cellAt(confirm, 2, 7)), kYen + "32");
    EXPECT_EQ(cellAt(confirm, 2, 6)->detailTextLabel()->text(), kYen + "8");

    // An address text of the default: the province left out when it is the city.
    Value shanghai = address(13, 310115);
    shanghai.setObject(Value("Shanghai"), "province");
    shanghai.setObject(Value("Shanghai"), "city");
    shanghai.setObject(Value("Pudong"), "area");
    // The choice is reported by calling the delegate method with a throwaway list; what matters
    // here is the record passed with it.
    confirm->didSelectAddressInfo(*std::make_shared<RecordingAddressList>(), shanghai);
    EXPECT_EQ(confirm->addressStrings(), "Li Lei\t\t13912345678\nShanghaiPudongWensan Road 8");
}

TEST_F(OrderConfirmTest, StoreGoodsAskForTheStoreAddressesAndTheStreetFreight) {
    // The clock is set before the screen is shown, because the automatic day and slot are already
    // chosen when showConfirm returns.
    delegate->setTimeInterval(at("2016-05-10 14:30:00"));
    answerAddresses({address(21, 330106, 2, "330106001")});
    answerFreight(Value::mutableDictionary({{"5", 6}}), Value(6));
    const auto confirm = showConfirm({group(5, {goods(7, "K", 1, Value(20), "store")})});
    const auto load = requestsTo(kAddresses).at(0);
    EXPECT_EQ(load.parameters["address_type"], "2");
    // The store code is the merchant code of the group with the goods, M and the id 5.
    EXPECT_EQ(load.parameters["store_code"], "M5");
    // For store goods the request carries the street_code of the address, not just its area.
    EXPECT_EQ(requestsTo(kFreight).at(0).parameters["street_id"], "330106001");
    // The first automatic choice at 14:30 is today's 15:00 slot.
    EXPECT_EQ(confirm->storeGoodsStartHour(), 15);
    EXPECT_EQ(confirm->storeGoodsEndHour(), 17);
    ASSERT_TRUE(confirm->storeGoodsDeliveryDate());
    // The date holds the day alone, at midnight; the hours are kept apart as 15 and 17.
    EXPECT_EQ(KZLibraries::dateStringWithFormat(*confirm->storeGoodsDeliveryDate(), "yyyy-MM-dd HH:mm"), "2016-05-10 00:00");

    // An address without a street asks for no freight, and submitting is refused for it.
    confirm->didSelectAddressInfo(*std::make_shared<RecordingAddressList>(), address(22, 330106, 2));
    settle();
    // The one request is that of the first showing. Its freight of 6 belonged to the former
    // address and must not be kept, or the submission that follows would go through with it.
    EXPECT_EQ(requestsTo(kFreight).size(), 1u);
    confirm->paymentButtonAction(*confirm->paymentButton());
    EXPECT_EQ(tipText(), localized("FoundErrorOnCalculatingFreightInfo"));
}

TEST_F(OrderConfirmTest, OnlyTheNewestFreightRequestIsHeard) {
    answerAddresses({address(11, 100)});
    // The fee depends on the area, so the total tells which request was heard: 99 for area 100 and
    // 4 for any other. The merchant's fee goes as text and the total as a number, and both forms
    // have to be read.
    standIn.on(kFreight, [](const StandInRequest& r) {
        const std::string fee = r.parameters["area_id"] == "100" ? "99" : "4";
        return Reply::json(R"({"code":200,"merchant_freight":{"3":")" + fee + R"("},"total_freight":)" + fee + "}");
    });
    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(10))})});
    // Goods of 10 and the fee of 99 for area 100.
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "109");
    // Two choices in a row: the first request is cancelled and its answer never lands.
    confirm->didSelectAddressInfo(*std::make_shared<RecordingAddressList>(), address(11, 100));
    confirm->didSelectAddressInfo(*std::make_shared<RecordingAddressList>(), address(12, 200));
    settle();
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "14");
    EXPECT_EQ(confirm->totalFreight(), MoneyAmount::fromText("4"));

    // The older request still waiting in the queue (the one request slot busy): it is cancelled
    // too and never goes out, so its answer cannot land after the newer one.
    auto& queue = KZRequestEngine::sharedRequestQueue();
    // The request queue is shared, so its number of slots is remembered here and put back after
    // the requests have settled; later tests would otherwise run with a single slot.
    const NSInteger slots = queue.maxConcurrentOperationCount();
    queue.setMaxConcurrentOperationCount(1);
    std::promise<void> gate;
    // This block takes the only slot and holds it until the gate opens, so the two freight
    // requests after it stay queued. A shared_future can be copied along with the block, which a
    // plain future cannot.
    queue.addOperationWithBlock([opened = gate.get_future().share()] { opened.wait(); });
    const auto askedBefore = requestsTo(kFreight).size();
    confirm->didSelectAddressInfo(*std::make_shared<RecordingAddressList>(), address(14, 100));
    confirm->didSelectAddressInfo(*std::make_shared<RecordingAddressList>(), address(15, 200));
    // The gate has to open before settle is called, since nothing behind the blocking operation
    // can run until then.
    gate.set_value();
    settle();
    queue.setMaxConcurrentOperationCount(slots);
    const auto asked = requestsTo(kFreight);
    // Two addresses were chosen, but just one more request reaches the server.
    ASSERT_EQ(asked.size(), askedBefore + 1);
    EXPECT_EQ(asked.back().parameters["area_id"], "200");
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "14");

    // A refused freight leaves the freight dropped: no freight text, totals without it, no submission.
    answer(kFreight, R"({"code":500,"message":"No delivery there"})");
    confirm->didSelectAddressInfo(*std::make_shared<RecordingAddressList>(), address(13, 300));
    settle();
    EXPECT_EQ(tipText(), "No delivery there");
    // The goods alone; the earlier freight of 4 is not carried over to the refused address.
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "10");
    EXPECT_EQ(cellAt(confirm, 2, 5)->detailTextLabel()->text(), "");
    confirm->paymentButtonAction(*confirm->paymentButton());
    EXPECT_EQ(tipText(), localized("FoundErrorOnCalculatingFreightInfo"));
}

// Amounts

struct AmountCase {
    const char* name;
    std::vector<Value> goods;
    Value coupons;
    // An index of 0 keeps what setDataSource proposed; another number is written over it before
    // the screen is shown.
    NSInteger chosen;
    // Used both as the merchant's own freight and as the total, since these cases have one group.
    const char* freight;
    const char* total;
};

// Discount: 100 + 50 less the promotion of 10 is 140, times 0.8 is 112, plus freight 8 is 120;
// taking the promotion off after the discount would give 118. Change divides, 100 by 4 being 25,
// and a 0 leaves the amount as it is. Fullred 200 against 100 stops at 0 even with the freight of
// 8 added, so the floor applies to the sum. Cash takes 0.05 from 0.3.
TEST_F(OrderConfirmTest, GroupTotalsFollowTheCouponKindExactly) {
    const Value promotion = list({Value::mutableDictionary({{"promotionAmount", 10}})});
    // 99.999 is rounded to cents and gives 100. Index 5 in a list of one coupon takes nothing off.
    // 16777217 is 2 to the 24th plus 1, the first whole number a 32-bit float cannot hold, so an
    // amount kept in a float would show 16,777,216.
    const std::vector<AmountCase> cases = {
        {"discount", {goods(1, "A", 1, Value("100.00"), "platform", promotion), goods(2, "B", 1, Value(50))},
         list({coupon("discount", Value(0.8))}), 0, "8", "120"},
        {"change", {goods(1, "A", 1, Value(100))}, list({coupon("change", Value(4))}), 0, "0", "25"},
        {"change of 0", {goods(1, "A", 1, Value(100))}, list({coupon("change", Value(0))}), 0, "0", "100"},
        {"fullred above the goods", {goods(1, "A", 1, Value(100))}, list({coupon("fullred", Value(200))}), 0, "8", "0"},
        {"cash", {goods(1, "A", 3, Value("0.1"))}, list({coupon("cash", Value("0.05"))}), 0, "0", "0.25"},
        {"rounded", {goods(1, "A", 1, Value("99.999"))}, Value(), 0, "0", "100"},
        {"coupon index outside the list", {goods(1, "A", 1, Value(100))}, list({coupon("cash", Value(30))}), 5, "0", "100"},
        {"large", {goods(1, "A", 1, Value(16777217))}, Value(), 0, "0", "16,777,217"},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.name);
        answerAddresses({address(11, 100)});
        answerFreight(Value::mutableDictionary({{"3", c.freight}}), Value(c.freight));
        Value g = group(3, c.goods, c.coupons);
        auto confirm = make<OrderConfirmViewController_iPhone>();
        confirm->setDataSource(list({g}));
        // The data source call puts a proposed index into the group, so the override comes after
        // it, and before the push that works out the total.
        if (c.chosen) confirm->dataSource()[0].setObject(Value(c.chosen), "selectedCouponIndex");
        push(confirm);
        EXPECT_EQ(confirm->totalLabel()->text(), kYen + c.total);
        // Takes this case's screen off the stack, so the next one is again pushed on the root.
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// Choosing a coupon

TEST_F(OrderConfirmTest, TheCouponPickerReportsTheChoiceIntoItsGroup) {
    answerAddresses({address(11, 100)});
    answerFreight(Value::mutableDictionary(), Value(0));
    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(100))}),
                                      group(4, {goods(2, "B", 1, Value(50))},
                                            list({coupon("cash", Value(5), "X"), coupon("cash", Value(20), "Y", 1)}))});
    // The first group gives 100. The second has its second coupon marked, so it gives 50 less 20,
    // and with no freight the order comes to 130.
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "130");
    // Section 3 is the second group: one goods, so its coupon row is row 4.
    EXPECT_EQ(texts(cellAt(confirm, 3, 4)), (std::vector<std::string>{localized("Coupon"), "cash 20"}));
    tapRow(confirm, 3, 4);
    const auto panel = confirm->usedCouponListView();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->selectedIndex(), 1);
    // The tag carries the index of the group the panel was opened for, which is how the reported
    // choice finds its group again.
    EXPECT_EQ(panel->tag(), 1);
    const SavedScreen shot(driver.savePNG("order-confirm-coupons"));
    ASSERT_TRUE(shot.loaded());
    EXPECT_FALSE(isNearWhitePixel(shot.at(160, 100))) << "the backdrop dims the screen";

    confirm->didSelectedCouponAtIndex(*panel, 0);
    EXPECT_EQ(confirm->dataSource()[1]["selectedCouponIndex"].integerValue(), 0);
    // The coupon of 5 has replaced that of 20 in the second group: 100 plus 45.
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "145");
    // A panel that no longer names a group changes nothing.
    panel->setTag(7);
    confirm->didSelectedCouponAtIndex(*panel, 1);
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "145");
    panel->dismiss();
    driver.pump(0.6);

    // A group without coupons has an empty coupon row that opens nothing.
    EXPECT_TRUE(texts(cellAt(confirm, 2, 4)).empty());
    // The coupon row is kept in the count and given no height to speak of, so the freight and
    // total rows have the same numbers with and without coupons.
    EXPECT_EQ(*confirm->tableView()->delegate()->heightForRowAtIndexPath(*confirm->tableView(), NSIndexPath(4, 2)),
              OrderConfirmViewController_iPhone::kNothing);
}

TEST_F(OrderConfirmTest, LeavingTheScreenClosesTheCouponPickerWithItsWorkingChoice) {
    answerAddresses({address(11, 100)});
    answerFreight(Value::mutableDictionary(), Value(0));
    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(100))},
                                            list({coupon("cash", Value(5), "X", 1), coupon("cash", Value(20), "Y")}))});
    // X is the marked coupon, so the total is 100 less 5. Once Y is reported at the end, it is 100
    // less 20.
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "95");
    tapRow(confirm, 2, 4);
    const auto panel = confirm->usedCouponListView();
    ASSERT_TRUE(panel);
    ASSERT_FALSE(panel->isHidden());
    // A tap in the panel only moves the mark; the screen going away is what reports it.
    panel->didSelectRowAtIndexPath(*panel->tableView(), NSIndexPath(1, 0));
    EXPECT_EQ(confirm->dataSource()[0]["selectedCouponIndex"].integerValue(), 0);
    // A push is enough to make the confirmation disappear, whatever screen comes on top; the pump
    // then gives the panel time to close.
    navigation->pushViewController(make<BaseViewController_iPhone>(), false);
    driver.pump(0.6);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(confirm->dataSource()[0]["selectedCouponIndex"].integerValue(), 1);
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "80");
}

TEST_F(OrderConfirmTest, TheTableEndsAboveTheKeyboardAndGrowsBackToTheBar) {
    answerAddresses({address(11, 100)});
    answerFreight(Value::mutableDictionary(), Value(0));
    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(100))})});
    const auto table = confirm->tableView();
    // The bar with the total and the submit button takes the lowest 49 points, and the table ends
    // where it begins.
    const CGFloat resting = confirm->view()->bounds().size.height - 49;
    EXPECT_EQ(table->frame().size.height, resting);
    // The remark row of the closing section builds the remark field.
    ASSERT_TRUE(cellAt(confirm, 3, 2));
    ASSERT_TRUE(confirm->remarkTextField());
    ASSERT_TRUE(driver.tap(confirm->remarkTextField()));
    driver.pump(0.5);
    // The keyboard reports its frame in window coordinates, so its origin is converted into the
    // view before it is compared with the table's frame.
    const CGFloat keyboardTop =
        confirm->view()->convertPointFromView(UIKeyboard::sharedKeyboard()->shownFrame().origin, nullptr).y;
    EXPECT_LT(keyboardTop, resting);
    EXPECT_DOUBLE_EQ(table->frame().size.height, keyboardTop - table->frame().origin.y);
    // The remark keeps its keyboard and is brought up above it.
    const auto field = confirm->remarkTextField();
    EXPECT_TRUE(field->isFirstResponder());
    // The field is converted into the table's own coordinates, where the bounds move with
    // scrolling, so the two checks below mean that the field lies in the visible part.
    const CGRect shown = table->convertRectFromView(field->bounds(), field);
    EXPECT_LE(CGRectGetMaxY(shown), CGRectGetMaxY(table->bounds()));
    EXPECT_GE(shown.origin.y, table->bounds().origin.y);
    // Return ends the editing, the keyboard leaves, and the table has to get its full height back.
    ASSERT_TRUE(driver.pressReturn());
    driver.pump(0.5);
    EXPECT_EQ(table->frame().size.height, resting);
}

// Delivery way

TEST_F(OrderConfirmTest, SelfPickupIsOfferedOnlyWhenEveryGroupShipsToPoints) {
    answerAddresses({address(11, 100)});
    answerFreight(Value::mutableDictionary({{"3", 5}}), Value(5));
    // Group 3 has the default kinds 51 and 53 while group 4 has 51 alone. One group without 53
    // takes pickup away from the whole order.
    const auto without = showConfirm({group(3, {goods(1, "A", 1, Value(10))}),
                                      group(4, {goods(2, "B", 1, Value(10))}, Value(), list({Value("51")}))});
    EXPECT_FALSE(without->enableToSelfDelivery());
    EXPECT_FALSE(cellAt(without, 0, 0)->accessoryView());
    tapRow(without, 0, 0);
    EXPECT_FALSE(driver.find<UIActionSheet>());
    navigation->popToRootViewControllerAnimated(false);
    driver.runUntilIdle();

    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(10))})});
    EXPECT_TRUE(cellAt(confirm, 0, 0)->accessoryView());
    // Counted before the sheet is used, to show that choosing the way already in force asks for no
    // new freight.
    const size_t asked = requestsTo(kFreight).size();
    tapRow(confirm, 0, 0);
    auto sheet = driver.find<UIActionSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), OrderConfirmViewController_iPhone::kDeliveryWaySheetTag);
    ASSERT_TRUE(driver.tap(sheet->buttonAtIndex(0)));   // home delivery, already chosen
    driver.pump(0.5);
    settle();
    EXPECT_EQ(requestsTo(kFreight).size(), asked);
    EXPECT_EQ(confirm->deliveryWay(), 0);

    tapRow(confirm, 0, 0);
    sheet = driver.find<UIActionSheet>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(driver.tap(sheet->buttonAtIndex(1)));
    driver.pump(0.5);
    settle();
    EXPECT_EQ(confirm->deliveryWay(), 1);
    EXPECT_FALSE(confirm->paymentButton()->isEnabled()) << "no pickup point yet";
    EXPECT_EQ(addressRowText(confirm), localized("PleaseInputPickingInformation"));
    // With one goods the pickup note is row 3 of the group; here it is checked while pickup is the
    // chosen way.
    EXPECT_EQ(*confirm->tableView()->delegate()->heightForRowAtIndexPath(*confirm->tableView(), NSIndexPath(3, 2)), 50);

    // The address row opens the pickup form, whose report becomes the place of the order.
    tapRow(confirm, 1, 0);
    const auto form = std::dynamic_pointer_cast<PickingInfoViewController_iPhone>(navigation->topViewController());
    ASSERT_TRUE(form);
    // The form gets the merchant code of the group, so it can offer points of that merchant.
    EXPECT_EQ(form->storeCode(), "M3");
    form->setPickingInfo(Value::mutableDictionary({{"name", "Han Meimei"}, {"mobile", "13800000000"}, {"address", "P-9"},
                                                   {"store_name", "West Lake"}, {"store_address", "1 Lake Rd"},
                                                   {"store_phone", "0571-1"}, {"area_code", 330106}}));
    navigation->popViewControllerAnimated(false);
    confirm->pickingInfoViewControllerDidConfirm(*form);
    settle();
    // The person is written on the first line and the point on the second, with the point's phone
    // in brackets.
    EXPECT_EQ(confirm->addressStrings(), "Han Meimei\t13800000000\nWest Lake\t1 Lake Rd (0571-1)");
    // The freight is asked again with the way set to pickup and with the area of the point, no
    // longer with area 100 of the home address.
    EXPECT_EQ(requestsTo(kFreight).back().parameters["delivery_way"], "1");
    EXPECT_EQ(requestsTo(kFreight).back().parameters["area_id"], "330106");
    EXPECT_TRUE(confirm->paymentButton()->isEnabled());
}

// The days and slots of store goods

TEST_F(OrderConfirmTest, StoreGoodsSlotsFollowTheServerClock) {
    // The screen is neither shown nor given goods, because the offer is worked out from the time
    // passed in.
    auto confirm = make<OrderConfirmViewController_iPhone>();
    struct Case {
        const char* clock;
        const char* firstDay;
        size_t openSlots;
    };
    // The slots are two hours long and the first begins at 9. A slot can be chosen up to its
    // starting time: 9:00 still has all six, 9:01 has five, and 19:00 still has the last. At 19:01
    // none is left, so the offer begins on 05-11 with six again.
    for (const Case& c : {Case{"2016-05-10 08:59:00", "05-10", 6}, Case{"2016-05-10 09:00:00", "05-10", 6},
                          Case{"2016-05-10 09:01:00", "05-10", 5}, Case{"2016-05-10 18:59:00", "05-10", 1},
                          Case{"2016-05-10 19:00:00", "05-10", 1}, Case{"2016-05-10 19:01:00", "05-11", 6}}) {
        SCOPED_TRACE(c.clock);
        const Value offer = confirm->storeGoodsSelectDaysAndTimes(at(c.clock));
        ASSERT_EQ(offer[0].count(), 3u);
        EXPECT_EQ(offer[0][0].stringValue(), c.firstDay);
        EXPECT_EQ(offer[1].count(), c.openSlots);
        // Slots drop out from the front of the list as the day goes on, so the last one is there
        // for each of these clocks.
        EXPECT_EQ(offer[1].lastObject().stringValue(), "19:00 - 21:00");
    }
}

TEST_F(OrderConfirmTest, TheStoreGoodsPickerChoosesADayAndSlot) {
    // 19:30 is past the start of the last slot and the day is the last of the year, so moving to
    // the next day has to change month and year too.
    delegate->setTimeInterval(at("2016-12-31 19:30:00"));
    answerAddresses({address(21, 330106, 2, "S1")});
    answerFreight(Value::mutableDictionary({{"5", 6}}), Value(6));
    const auto confirm = showConfirm({group(5, {goods(7, "K", 1, Value(20), "store")})}, "Delivered from your store");
    ASSERT_TRUE(confirm->storeGoodsDeliveryDate());
    EXPECT_EQ(KZLibraries::dateStringWithFormat(*confirm->storeGoodsDeliveryDate(), "yyyy-MM-dd"), "2017-01-01")
        << "after 19:00 on the last day the next year's first day";
    EXPECT_EQ(confirm->storeGoodsStartHour(), 9);
    const auto way = std::dynamic_pointer_cast<OrderSubContentTableViewCell_iPhone>(cellAt(confirm, 0, 0));
    ASSERT_TRUE(way);
    // The first hour is written without a leading zero, and the year is left out even though it
    // has just changed.
    EXPECT_EQ(way->subContentLabel()->text(), "01-01 9:00 - 11:00");

    tapRow(confirm, 0, 0);
    const auto sheet = driver.find<PickerSheetView>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->firstDataSource().count(), 3u);
    const SavedScreen shot(driver.savePNG("order-confirm-store-picker"));
    ASSERT_TRUE(shot.loaded());
    EXPECT_FALSE(isNearWhitePixel(shot.at(160, 100))) << "the screen dims under the sheet";
    // The rectangle lies over the lower part of the screen, where the sheet shows its wheels. The
    // lettering is thin, so a few dozen red pixels are enough to prove it is there.
    EXPECT_GT(shot.count(CGRectMake(40, 440, 240, 30), isRed), 20) << "the days and slots in red";
    // The picker reports one row number per wheel, as text. The offer begins on 01-01, so day 1 is
    // 01-02, and slot 0 of a day that has not begun is 9 to 11.
    confirm->didSelectRowAtPickerView(*sheet, {"1", "0"});
    sheet->dismiss();
    driver.pump(0.6);
    EXPECT_EQ(KZLibraries::dateStringWithFormat(*confirm->storeGoodsDeliveryDate(), "yyyy-MM-dd"), "2017-01-02");
    EXPECT_EQ(confirm->storeGoodsStartHour(), 9);
    EXPECT_EQ(confirm->storeGoodsEndHour(), 11);

    // A slot held from a later day lies past today's open slots: today's first open one stands in.
    delegate->setTimeInterval(at("2017-01-01 18:30:00"));
    confirm->setAddressInfo(address(22, 330106, 2, "S1"));
    // Index 4 means 17:00 on a full day, but at 18:30 today's list holds a single slot, at index
    // 0.
    confirm->didSelectRowAtPickerView(*sheet, {"0", "4"});
    EXPECT_EQ(confirm->storeGoodsStartHour(), 19);
}

// The store's service telephone

TEST_F(OrderConfirmTest, StoreOnlyOrdersShowTheTipAndCallTheEscapedTelephone) {
    answerAddresses({address(21, 330106, 2, "S1")});
    answerFreight(Value::mutableDictionary({{"5", 0}}), Value(0));
    Value store = group(5, {goods(7, "K", 1, Value(20), "store")});
    store.setObject(Value("400 123 4567"), "telephone");
    const auto confirm = showConfirm({store}, "Delivered today");
    const auto table = confirm->tableView();
    // The header of the first section is 36 high with the tip in it; without a tip it is 8, as the
    // mixed order below shows.
    EXPECT_EQ(*table->delegate()->heightForHeaderInSection(*table, 0), 36);
    // One group puts the closing section at 3. Its fourth row is the contact row, which the mixed
    // order does not have.
    EXPECT_EQ(table->numberOfRowsInSection(3), 4);
    const auto call = cellAt(confirm, 3, 3);
    EXPECT_EQ(texts(call), (std::vector<std::string>{localized("ContactService"), "400-123 4567"}));
    std::shared_ptr<UIButton> dial;
    // Keeps the last button found in the row; the assertion after the loop catches a row without
    // one.
    for (const auto& button : driver.findAll<UIButton>(call)) dial = button;
    ASSERT_TRUE(dial);
    ASSERT_TRUE(driver.tap(dial));
    EXPECT_EQ(driver.find<AlertView_iPhone>()->message(), NSString::stringWithFormat(localized("Call"), "400-123 4567"));
    const size_t opened = app.openedURLs().size();
    ASSERT_TRUE(pressAlert(localized("Confirm")));
    ASSERT_EQ(app.openedURLs().size(), opened + 1);
    // The blank left in the displayed number cannot stand in a URL and is escaped as %20, while
    // the hyphen goes through as it is.
    EXPECT_EQ(app.openedURLs().back().absoluteString(), "tel:400-123%204567");
    navigation->popToRootViewControllerAnimated(false);
    driver.runUntilIdle();

    // A mall goods in the order removes the tip and the contact row.
    const auto mixed = showConfirm({store, group(6, {goods(8, "M", 1, Value(5))})}, "Delivered today");
    EXPECT_EQ(*mixed->tableView()->delegate()->heightForHeaderInSection(*mixed->tableView(), 0), 8);
    EXPECT_EQ(mixed->tableView()->numberOfRowsInSection(4), 3);
}

// The address sub-screens

TEST_F(OrderConfirmTest, TheAddressRowOpensTheListOrTheEditorByName) {
    // With no address on file the row leads to the editor; once an address is there, the same row
    // opens the list.
    answerAddresses({});
    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(10))})});
    EXPECT_FALSE(confirm->paymentButton()->isEnabled());
    EXPECT_EQ(addressRowText(confirm), localized("PleaseInputReceiveInformation"));
    tapRow(confirm, 1, 0);
    const auto editor = std::dynamic_pointer_cast<RecordingAddressEditor>(navigation->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->storeCode, "(unset)") << "mall goods name no store";
    // The screen makes itself the delegate, which is how a saved address is reported back to it.
    EXPECT_EQ(editor->delegate.lock(), confirm);

    // A saved address: the addresses load again, which makes the default the order's.
    answerAddresses({address(31, 100, 2)});
    answerFreight(Value::mutableDictionary({{"3", 1}}), Value(1));
    // The recorder saves nothing itself, so address 31 comes from the reply set just before this
    // call and reaches the screen through a second load.
    confirm->manageAddressViewControllerDidAddAddress(*editor);
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(confirm->addressInfo()["member_address_id"].integerValue(), 31);
    EXPECT_TRUE(confirm->paymentButton()->isEnabled());

    tapRow(confirm, 1, 0);
    const auto addresses = std::dynamic_pointer_cast<RecordingAddressList>(navigation->topViewController());
    ASSERT_TRUE(addresses);
    EXPECT_TRUE(addresses->selectionMode);
    EXPECT_EQ(addresses->delegate.lock(), confirm);

    // Leaving the list without a default: the next appearance loads the addresses again.
    const size_t loads = requestsTo(kAddresses).size();
    confirm->didSelectAddressInfo(*addresses, Value());
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(requestsTo(kAddresses).size(), loads + 1);
}

// The ID card of overseas goods

TEST_F(OrderConfirmTest, OverseasGoodsNeedAFullIdNumberAndRememberANewOne) {
    const auto defaults = NSUserDefaults::standardUserDefaults();
    // The name and number are taken over just as a valid pair. The number saved here is not valid,
    // so the name field starts empty as well, and the screen is set to save what is typed instead.
    defaults->setObject(Value("Li Lei"), "user_id_card_name_42");
    defaults->setObject(Value("110105194912310021"), "user_id_card_no_42");   // wrong check character
    answerAddresses({address(11, 100, 2)});
    answerFreight(Value::mutableDictionary({{"3", 0}}), Value(0));
    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(10), "hwht")})});
    EXPECT_TRUE(confirm->saveNameAndId());
    EXPECT_EQ(confirm->nameTextField()->text(), "");
    // Overseas goods add a second row under the address for the name and ID number.
    EXPECT_EQ(confirm->tableView()->numberOfRowsInSection(1), 2);

    confirm->nameTextField()->setText(" Han Meimei ");
    confirm->idNumberTextField()->setText("11010519491231002");
    // Setting a text from code sends no editing event, so the state of the button has to be
    // brought up to date by hand.
    confirm->changePaymentButtonStatus();
    EXPECT_FALSE(confirm->paymentButton()->isEnabled()) << "17 characters";
    // Eighteen characters are enough to enable the button; the check character is tested on
    // submission. The weighted sum of the first 17 digits is 167, which leaves 2 when divided by
    // 11 and so asks for X, not 1.
    confirm->idNumberTextField()->setText("110105194912310021");
    confirm->changePaymentButtonStatus();
    EXPECT_TRUE(confirm->paymentButton()->isEnabled());
    confirm->paymentButtonAction(*confirm->paymentButton());
    EXPECT_EQ(tipText(), localized("PleaseInputCorrectNameAndIdNumber"));
    EXPECT_EQ(requestsTo(kSubmit).size(), 0u);

    answer(kSubmit, R"({"code":500,"message":"Out of stock"})");
    confirm->idNumberTextField()->setText("11010519491231002X");
    confirm->paymentButtonAction(*confirm->paymentButton());
    settle();
    ASSERT_EQ(requestsTo(kSubmit).size(), 1u);
    EXPECT_EQ(requestsTo(kSubmit)[0].parameters["id_card"], "11010519491231002X");
    // The blanks typed around the name are trimmed before it is sent.
    EXPECT_EQ(requestsTo(kSubmit)[0].parameters["id_name"], "Han Meimei");
    // The number is kept although the server refused the order, so the next confirmation can show
    // it.
    EXPECT_EQ(defaults->stringForKey("user_id_card_no_42"), "11010519491231002X");
    EXPECT_EQ(tipText(), "Out of stock");
    EXPECT_EQ(navigation->topViewController(), confirm) << "a refused order keeps the screen";

    // A valid remembered pair is shown and left as it is.
    navigation->popToRootViewControllerAnimated(false);
    const auto again = showConfirm({group(3, {goods(1, "A", 1, Value(10), "hwht")})});
    EXPECT_FALSE(again->saveNameAndId());
    EXPECT_EQ(again->idNumberTextField()->text(), "11010519491231002X");
}

// Submitting

TEST_F(OrderConfirmTest, TheChecksRefuseInTheirOrder) {
    answerAddresses({address(11, 100, 2)});
    answerFreight(Value::mutableDictionary({{"3", 0}}), Value(0));
    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(10))})});
    const auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(""), "invoice_title");
    defaults->setObject(Value(2), "invoice_content");
    auto form = make<InvoiceViewController_iPhone>();
    // The form carries the wish for an invoice. Title and content lie in the defaults, and the
    // empty title is what makes the invoice incomplete.
    form->setIsNeedInvoice(true);
    confirm->invoiceViewControllerDidConfirm(*form);
    confirm->paymentButtonAction(*confirm->paymentButton());
    EXPECT_EQ(tipText(), localized("PleaseSelectCompletionInvoiceInfo"));

    // The invoice is still incomplete, yet the tip now names the address, which shows that the
    // address is checked first.
    confirm->didSelectAddressInfo(*std::make_shared<RecordingAddressList>(), Value());
    settle();
    confirm->paymentButtonAction(*confirm->paymentButton());
    EXPECT_EQ(tipText(), localized("PleaseSelectDeliveryAddress"));
    EXPECT_EQ(requestsTo(kSubmit).size(), 0u);
}

TEST_F(OrderConfirmTest, EachCheckSpeaksOnlyOnceTheOnesBeforeItPass) {
    // Store and overseas goods, no server clock, picked up by a chooser's report, an invoice without a
    // title: every check but the first fails, and mending one after the other shows the next.
    answerAddresses({});
    // A freight of 0 is still an answer: once an area can be asked for, the freight check passes
    // with it.
    answer(kFreight, R"({"code":200,"merchant_freight":{"3":"0"},"total_freight":"0"})");
    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(10), "store"), goods(2, "B", 1, Value(10), "ht")})});
    // Pickup is not offered for store goods, so it is set through the chooser's delegate call and
    // not through the action sheet.
    auto chooser = make<DeliveryWayViewController_iPhone>();
    chooser->setDeliveryWay(1);
    confirm->deliveryWayViewControllerDidConfirm(*chooser);
    auto form = make<InvoiceViewController_iPhone>();
    form->setIsNeedInvoice(true);
    confirm->invoiceViewControllerDidConfirm(*form);
    // Returns the tip that is up after the attempt. The expected texts all differ, so a tip left
    // from the step before cannot pass for the next one.
    const auto submit = [&] {
        confirm->paymentButtonAction(*confirm->paymentButton());
        return tipText();
    };
    EXPECT_EQ(submit(), localized("PleaseSelectPickingAddress"));

    auto picking = make<PickingInfoViewController_iPhone>();
    picking->setPickingInfo(Value::mutableDictionary({{"name", "Han"}, {"mobile", "13800000000"}, {"address", "P-9"}}));
    confirm->pickingInfoViewControllerDidConfirm(*picking);
    settle();
    EXPECT_EQ(submit(), localized("PleaseSelectRightTime"));

    delegate->setTimeInterval(at("2016-05-10 10:00:00"));
    // With the clock known, assigning an address gives the store goods a day and a slot, and the
    // time check passes. The order is still a pickup, so this address does not help the freight
    // check.
    confirm->setAddressInfo(address(11, 100, 2, "S1"));
    EXPECT_EQ(submit(), localized("FoundErrorOnCalculatingFreightInfo")) << "the pickup point names no area";

    // The record is the same as before but for area_code, which is all the freight request was
    // lacking.
    picking->setPickingInfo(Value::mutableDictionary({{"name", "Han"}, {"mobile", "13800000000"}, {"address", "P-9"}, {"area_code", 7}}));
    confirm->pickingInfoViewControllerDidConfirm(*picking);
    settle();
    EXPECT_EQ(submit(), localized("PleaseSelectCompletionInvoiceInfo"));

    form->setIsNeedInvoice(false);
    confirm->invoiceViewControllerDidConfirm(*form);
    // Turning the invoice off also leaves the order without a title, so the invoice check has
    // nothing to refuse.
    EXPECT_EQ(confirm->invoiceTitle(), "");
    EXPECT_EQ(submit(), localized("PleaseInputCorrectNameAndIdNumber"));
    EXPECT_EQ(requestsTo(kSubmit).size(), 0u);

    // The chooser's home delivery takes its day kinds along.
    chooser->setDeliveryWay(0);
    chooser->setDeliveryDay(2);
    chooser->setDeliveryDayOrNight(3);
    confirm->deliveryWayViewControllerDidConfirm(*chooser);
    EXPECT_EQ(confirm->deliveryWay(), 0);
    EXPECT_EQ(confirm->deliveryDay(), 2);
    EXPECT_EQ(confirm->deliveryDayOrNight(), 3);
    settle();
}

TEST_F(OrderConfirmTest, AHomeDeliveryOrderSendsItsChoicesAndOpensTheCashier) {
    answerAddresses({address(11, 100, 2)});
    // Three decimals tell two treatments apart: the total is sent rounded to cents as 12.35, while
    // the table of merchants goes back as it came, with 12.345.
    answerFreight(Value::mutableDictionary({{"3", "12.345"}}), Value("12.345"));
    // The first coupon has no code and the second is marked, so the CP5 expected below can come
    // just from the chosen index and not from the first entry.
    const auto confirm = showConfirm({group(3, {goods(1024, "A01", 2, Value(50))},
                                            list({coupon("cash", Value(0.8), ""), coupon("cash", Value(5), "CP5", 1)}))});
    const auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value("Dorvinth Ltd"), "invoice_title");
    defaults->setObject(Value(3), "invoice_content");
    auto form = make<InvoiceViewController_iPhone>();
    form->setIsNeedInvoice(true);
    confirm->invoiceViewControllerDidConfirm(*form);
    (void)cellAt(confirm, 3, 2);
    // The blanks and the line break around the remark have to be gone from the request, with those
    // between the words kept.
    confirm->remarkTextField()->setText("  leave at the door \n");
    answer(kSubmit, R"({"code":200,"order_no":"NO1","sub_order_no":"SUB1","total_pay_amount":"107.35",
                       "has_hwht_order":0,"order_items":[{"order_id":501}]})");
    int cartChanges = 0;
    // The block counts into a local variable by reference, so the observer has to be removed
    // before the test returns.
    const auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        "userShoppingCartDidChangeNotificationName", nullptr, [&](const NSNotification&) { ++cartChanges; });
    // Emptied right before the submission, so an event found afterwards was counted by this order.
    LocalAnalytics::reset();
    confirm->paymentButtonAction(*confirm->paymentButton());
    settle();
    NSNotificationCenter::defaultCenter().removeObserverToken(token);

    ASSERT_EQ(requestsTo(kSubmit).size(), 1u);
    const auto p = requestsTo(kSubmit)[0].parameters;
    EXPECT_EQ(p["id_card"], "");
    EXPECT_EQ(p["id_name"], "");
    EXPECT_EQ(p["delivery_way"], "0");
    EXPECT_EQ(p["delivery_address_id"], "11");
    // The 3 here and the 1 for day or night are what goes out when no chooser has reported other
    // values.
    EXPECT_EQ(p["delivery_day"], "3");
    EXPECT_EQ(p["delivery_day_or_night"], "1");
    EXPECT_FALSE(p.contains("self_fetch_username"));
    EXPECT_FALSE(p.contains("arrival_time"));
    EXPECT_EQ(p["total_freight"], "12.35");
    EXPECT_EQ(p["merchant_freight"], R"({"3":"12.345"})");
    // Coupon parameters are keyed by the merchant id, so each group of an order can send its own.
    EXPECT_EQ(p["online_coupons[3][promo_no]"], "CP5");
    EXPECT_EQ(p["online_coupons[3][par_value]"], "5");
    EXPECT_EQ(p["is_need_invoice"], "1");
    EXPECT_EQ(p["invoice_title"], "Dorvinth Ltd");
    EXPECT_EQ(p["invoice_content_type"], "3");
    EXPECT_EQ(p["remark"], "leave at the door");
    EXPECT_EQ(p["goods_code"], "1024_A01_2");

    const auto cashier = top<RecordingCashier>();
    ASSERT_TRUE(cashier);
    // The two are the root and the cashier, so going back from the cashier does not lead to an
    // order already placed.
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "confirmation left the stack";
    EXPECT_EQ(cashier->orderId, "NO1");
    // The sub-order number is handed on here because the reply lists a single order.
    EXPECT_EQ(cashier->subOrderId, "SUB1");
    EXPECT_FALSE(cashier->isOverSeasOrder);
    EXPECT_EQ(cashier->orderType, 0);
    EXPECT_EQ(cashier->isBatch, 0);
    EXPECT_EQ(cashier->totalAmount, MoneyAmount::fromText("107.35"));
    EXPECT_EQ(cashier->orderIds, std::vector<std::string>{"501"});
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(cartChanges, 1);
    EXPECT_TRUE(eventCounted("EVENT_SUBMIT_ORDERS"));
}

TEST_F(OrderConfirmTest, APickupOrderSendsThePointAndNoAddress) {
    answerAddresses({address(11, 100, 2)});
    answerFreight(Value::mutableDictionary({{"3", 0}}), Value(0));
    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(10))})});
    tapRow(confirm, 0, 0);
    ASSERT_TRUE(driver.tap(driver.find<UIActionSheet>()->buttonAtIndex(1)));
    driver.pump(0.5);
    auto form = make<PickingInfoViewController_iPhone>();
    form->setPickingInfo(Value::mutableDictionary({{"name", "Han"}, {"mobile", "13800000000"}, {"address", "P-9"}, {"area_code", 5}}));
    confirm->pickingInfoViewControllerDidConfirm(*form);
    settle();
    answer(kSubmit, R"({"code":200,"order_no":"NO2","has_hwht_order":0,"order_items":[{"order_id":1},{"order_id":2}]})");
    confirm->paymentButtonAction(*confirm->paymentButton());
    settle();
    const auto p = requestsTo(kSubmit).at(0).parameters;
    EXPECT_EQ(p["delivery_way"], "1");
    EXPECT_EQ(p["take_delivery_date"], "");
    EXPECT_EQ(p["self_fetch_username"], "Han");
    EXPECT_EQ(p["self_fetch_address_id"], "P-9");
    // Address 11 was loaded before pickup was chosen; its id has to stay out of the request, which
    // names the point P-9 instead.
    EXPECT_FALSE(p.contains("delivery_address_id"));
    const auto cashier = top<RecordingCashier>();
    ASSERT_TRUE(cashier);
    EXPECT_EQ(cashier->subOrderId, "(unset)") << "two orders have no one sub-order";
    EXPECT_EQ(cashier->orderIds, (std::vector<std::string>{"1", "2"}));
}

TEST_F(OrderConfirmTest, AnAddressRequestRefusedOrLostLeavesTheRowAskingAndMayBeAskedAgain) {
    struct Case {
        const char* name;
        // A function, so that each request builds a reply of its own, whether JSON or a bare
        // status.
        std::function<Reply()> reply;
        std::string tip;   // empty: none
    };
    // Put up as a tip at the start of each case. If it is still there afterwards, the failure
    // showed no tip of its own.
    const std::string none = "(no tip since)";
    const Case cases[] = {
        {"refused", [] { return Reply::json(R"({"code":500,"message":"Addresses are resting"})"); }, "Addresses are resting"},
        {"lost", [] { return Reply::status(503); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TipsHUD_iPhone::showWithTips(none, TipsHUD_iPhone::kTipsTypeNotice);
        // Cleared so that the request counts below belong to this case alone.
        standIn.clearRequests();
        standIn.on(kAddresses, [reply = c.reply](const StandInRequest&) { return reply(); });
        answerFreight(Value::mutableDictionary({{"3", "8"}}), Value("8"));
        const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(10))})});
        EXPECT_EQ(requestsTo(kAddresses).size(), 1u);
        EXPECT_EQ(tipText(), c.tip.empty() ? none : c.tip);
        EXPECT_FALSE(confirm->addressInfo());
        EXPECT_TRUE(requestsTo(kFreight).empty()) << "no freight without an address";
        EXPECT_FALSE(confirm->paymentButton()->isEnabled());
        // The goods are totalled even though no freight could be asked for.
        EXPECT_EQ(confirm->totalLabel()->text(), kYen + "10");
        // The request is over: coming back to the screen asks again, and an answer fills the row.
        answerAddresses({address(11, 100, 2)});
        confirm->viewWillAppear(false);
        settle();
        EXPECT_EQ(requestsTo(kAddresses).size(), 2u);
        EXPECT_EQ(confirm->addressInfo()["member_address_id"].integerValue(), 11);
        EXPECT_TRUE(confirm->paymentButton()->isEnabled());
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderConfirmTest, AnOrderLostOnTheWayLeavesTheScreenToSubmitAgain) {
    answerAddresses({address(11, 100, 2)});
    answerFreight(Value::mutableDictionary({{"3", "8"}}), Value("8"));
    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(10))}, list({coupon("cash", Value(5), "CP5", 1)}))});
    // The connection closes without a reply. Unlike a refusal with a message, this gives the
    // screen no text to show, so it must just let go and stay usable.
    standIn.on(kSubmit, [](const StandInRequest&) { return Reply::closeConnection(); });
    LocalAnalytics::reset();
    TipsHUD_iPhone::showWithTips("(no tip since)", TipsHUD_iPhone::kTipsTypeNotice);
    confirm->paymentButtonAction(*confirm->paymentButton());
    settle();
    ASSERT_EQ(requestsTo(kSubmit).size(), 1u);
    EXPECT_EQ(top<OrderConfirmViewController_iPhone>(), confirm);
    // The shared box exists all the time; having no window is what tells that it is off the
    // screen.
    EXPECT_FALSE(ProgressHUD_iPhone::sharedHUD()->window()) << "the wait box went";
    EXPECT_EQ(tipText(), "(no tip since)");
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(eventCounted("EVENT_SUBMIT_ORDERS"));
    // The same values go again.
    answer(kSubmit, R"({"code":200,"order_no":"NO1","has_hwht_order":0,"order_items":[{"order_id":1}]})");
    confirm->paymentButtonAction(*confirm->paymentButton());
    settle();
    ASSERT_EQ(requestsTo(kSubmit).size(), 2u);
    // Comparing the whole text shows that the lost attempt changed none of the values sent, the
    // coupon and the freight included.
    EXPECT_EQ(requestsTo(kSubmit)[1].parameterText, requestsTo(kSubmit)[0].parameterText);
    EXPECT_TRUE(top<RecordingCashier>());
}

TEST_F(OrderConfirmTest, OnlyASpentCouponIsSentAndToldToTheCouponLists) {
    struct Case {
        const char* name;
        Value coupon;
        bool sent;
    };
    // The code decides and not the amount. CP0 takes nothing off the price and is sent all the
    // same, while the discount of 0.8 lowers the price but has no code to send.
    const Case cases[] = {
        {"a cash coupon with its code", coupon("cash", Value(5), "CP5", 1), true},
        {"a discount of 0.8 without a code", coupon("discount", Value(0.8), "", 1), false},
        {"a code without a value", coupon("cash", Value(0), "CP0", 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.clearRequests();
        answerAddresses({address(11, 100, 2)});
        answerFreight(Value::mutableDictionary({{"3", "8"}}), Value("8"));
        const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(100))}, list({c.coupon}))});
        answer(kSubmit, R"({"code":200,"order_no":"NO1","has_hwht_order":0,"order_items":[{"order_id":1}]})");
        int couponChanges = 0;
        const auto token = NSNotificationCenter::defaultCenter().addObserverForName(
            "userCouponsDidChangeNotificationName", nullptr, [&](const NSNotification&) { ++couponChanges; });
        confirm->paymentButtonAction(*confirm->paymentButton());
        settle();
        NSNotificationCenter::defaultCenter().removeObserverToken(token);
        ASSERT_EQ(requestsTo(kSubmit).size(), 1u);
        EXPECT_EQ(requestsTo(kSubmit)[0].parameters.contains("online_coupons[3][promo_no]"), c.sent);
        // The notice goes together with the parameter: once when a code was sent, not at all
        // otherwise.
        EXPECT_EQ(couponChanges, c.sent ? 1 : 0);
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderConfirmTest, AStoreOrderSendsItsArrivalAndHours) {
    delegate->setTimeInterval(at("2016-05-10 14:30:00"));
    answerAddresses({address(21, 330106, 2, "S1")});
    answerFreight(Value::mutableDictionary({{"5", 6}}), Value(6));
    const auto confirm = showConfirm({group(5, {goods(7, "K", 1, Value(20), "store")})});
    answer(kSubmit, R"({"code":200,"order_no":"NO3","has_hwht_order":0,"order_items":[{"order_id":9}]})");
    confirm->paymentButtonAction(*confirm->paymentButton());
    settle();
    const auto p = requestsTo(kSubmit).at(0).parameters;
    // At 14:30 the first open slot is 15 to 17 of the same day, and it was chosen without the
    // picker. The store id is the merchant id of the group.
    EXPECT_EQ(p["arrival_time"], "2016-05-10");
    EXPECT_EQ(p["store_id"], "5");
    EXPECT_EQ(p["min_hours"], "15");
    EXPECT_EQ(p["max_hours"], "17");
}

TEST_F(OrderConfirmTest, OverseasOrdersOpenTheSplitOrTheOverseasCashier) {
    answerAddresses({address(11, 100, 2)});
    answerFreight(Value::mutableDictionary({{"3", 0}}), Value(0));
    auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(10))})});
    // The reply names the order number once, outside the items, while each item has its own
    // sub-order number. The screen has to write NO4 into each record it hands to the split
    // cashier.
    answer(kSubmit, R"({"code":200,"order_no":"NO4","has_hwht_order":1,
                       "order_items":[{"order_id":1,"sub_order_no":"S1"},{"order_id":2,"sub_order_no":"S2"}]})");
    confirm->paymentButtonAction(*confirm->paymentButton());
    settle();
    driver.pump(0.6);
    // The split cashier is presented over the navigation controller and not pushed, so it is
    // looked up there, while the confirmation has left the stack below it.
    const auto split = std::dynamic_pointer_cast<RecordingSplitCashier>(navigation->presentedViewController());
    ASSERT_TRUE(split);
    ASSERT_EQ(split->orderList.count(), 2u);
    EXPECT_EQ(split->orderList[0]["order_no"].stringValue(), "NO4");
    EXPECT_EQ(split->orderList[1]["sub_order_no"].stringValue(), "S2");
    EXPECT_NE(navigation->topViewController(), confirm);
    // The presented screen is closed first, since it would otherwise cover the confirmation that
    // comes next.
    navigation->dismissViewControllerAnimated(false);
    driver.runUntilIdle();

    confirm = showConfirm({group(3, {goods(1, "A", 1, Value(10))})});
    // A single item with the flag at 2 goes to the pushed cashier instead, which is told that the
    // order is an overseas one.
    answer(kSubmit, R"({"code":200,"order_no":"NO5","sub_order_no":"S5","has_hwht_order":2,"order_items":[{"order_id":5}]})");
    confirm->paymentButtonAction(*confirm->paymentButton());
    settle();
    const auto cashier = top<RecordingCashier>();
    ASSERT_TRUE(cashier);
    EXPECT_TRUE(cashier->isOverSeasOrder);
    EXPECT_EQ(cashier->subOrderId, "S5");
}

// Buying a coupon

Value purchase(Value price) {
    // The id is above 4294967295, the most that 32 unsigned bits hold, so it has to stay 64 bits
    // wide on its way into the purchase request.
    return Value::mutableDictionary(
        {{"coupon_id", 9000000001LL}, {"name", "Tea voucher"}, {"price", price}, {"quantity", 1}, {"stock", 999}});
}

TEST_F(OrderConfirmTest, TheCouponStepperKeepsBetweenOneAndTheStock) {
    auto confirm = make<OrderConfirmViewController_iPhone>();
    confirm->setCouponInfo(purchase(Value(12.5)));
    push(confirm);
    // When a coupon is bought, the bar at the bottom gives way to a submit button in the footer of
    // the table.
    EXPECT_TRUE(confirm->operationContainer()->isHidden());
    EXPECT_EQ(confirm->tableView()->tableFooterView(), confirm->submitContainer());
    const auto row = cellAt(confirm, 0, 1);
    const auto minus = std::dynamic_pointer_cast<UIButton>(row->contentView()->viewWithTag(OrderConfirmViewController_iPhone::kMinusButtonTag));
    const auto plus = std::dynamic_pointer_cast<UIButton>(row->contentView()->viewWithTag(OrderConfirmViewController_iPhone::kPlusButtonTag));
    ASSERT_TRUE(minus && plus);
    EXPECT_FALSE(minus->isEnabled());
    EXPECT_TRUE(plus->isEnabled());
    ASSERT_TRUE(driver.tap(plus));
    ASSERT_TRUE(driver.tap(plus));
    driver.runUntilIdle();
    EXPECT_EQ(confirm->couponInfo()["quantity"].integerValue(), 3);
    const auto total = std::dynamic_pointer_cast<KZLabel>(
        cellAt(confirm, 0, 2)->contentView()->viewWithTag(OrderConfirmViewController_iPhone::kCouponTotalLabelTag));
    ASSERT_TRUE(total);
    // Two taps take the quantity from 1 to 3, and 3 times 12.5 is 37.5.
    const std::string expected = "(" + localized("Tot.") + "3" + localized("Piece") + ") 37.5" + localized("Yuan");
    EXPECT_EQ(total->text(), expected);
    ASSERT_EQ(total->otherTextColorInRanges().size(), 1u);
    const NSRange red = total->otherTextColorInRanges()[0].range;
    // Cutting the coloured range out of the full text checks its start and its length together:
    // the amount and its unit are red, the count before them is not.
    EXPECT_EQ(NSString::substringWithRange(expected, red), "37.5" + localized("Yuan"));
    const SavedScreen shot(driver.savePNG("order-confirm-coupon-purchase"));
    ASSERT_TRUE(shot.loaded());
    EXPECT_TRUE(isRed(shot.at(60, 254))) << "the submit button under the three rows";
    EXPECT_GT(shot.count(CGRectMake(240, 166, 70, 28), isRed), 20) << "the amount in red";
    // The left part of the same row must have no red pixel at all, so the colour does not spill
    // over the count.
    EXPECT_EQ(shot.count(CGRectMake(15, 166, 150, 28), isRed), 0);

    Value held = confirm->couponInfo();   // the screen's own record
    // Copies of a Value share one record, so writing here changes the quantity the screen holds
    // and saves 996 taps up to the stock of 999.
    held.setObject(Value(999), "quantity");
    confirm->tableView()->reloadData();
    EXPECT_FALSE(std::dynamic_pointer_cast<UIButton>(cellAt(confirm, 0, 1)->contentView()->viewWithTag(
                     OrderConfirmViewController_iPhone::kPlusButtonTag))->isEnabled());
    // The button is disabled and would take no tap, so the action is called directly: the limit
    // has to hold in the action as well.
    confirm->plusButtonAction(*plus);
    EXPECT_EQ(confirm->couponInfo()["quantity"].integerValue(), 999);
}

TEST_F(OrderConfirmTest, CouponPricesAreWrittenExactly) {
    struct Case {
        Value price;
        int quantity;
        const char* row;
        const char* total;
    };
    // The unit price has a thousands separator and the total has none: 1234.5 times 2 is written
    // 2469. A price of -2 shows as 0 in its row, while the total keeps -2. Three times 0.1 has to
    // be 0.3, where doubles would give 0.30000000000000004.
    for (const Case& c : {Case{Value(1234.5), 2, "1,234.5", "2469"}, Case{Value(0), 3, "0", "0"},
                          Case{Value(-2), 1, "0", "-2"}, Case{Value("0.1"), 3, "0.1", "0.3"}}) {
        SCOPED_TRACE(c.price.stringValue());
        auto confirm = make<OrderConfirmViewController_iPhone>();
        Value info = purchase(c.price);
        info.setObject(Value(c.quantity), "quantity");
        confirm->setCouponInfo(info);
        push(confirm);
        EXPECT_EQ(cellAt(confirm, 0, 0)->detailTextLabel()->text(), c.row + localized("Yuan"));
        const auto total = std::dynamic_pointer_cast<KZLabel>(
            cellAt(confirm, 0, 2)->contentView()->viewWithTag(OrderConfirmViewController_iPhone::kCouponTotalLabelTag));
        // The closing bracket and blank mark where the amount begins, so a longer number with the
        // same ending would not pass.
        EXPECT_TRUE(NSString::hasSuffix(total->text(), std::string(") ") + c.total + localized("Yuan")));
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderConfirmTest, BuyingBlocksTouchesUntilTheReplyAndOpensTheCouponCashier) {
    auto confirm = make<OrderConfirmViewController_iPhone>();
    confirm->setCouponInfo(purchase(Value(12.5)));
    push(confirm);
    // Someone else's block is theirs to lift.
    app.beginIgnoringInteractionEvents();
    standIn.on(kBuy, [](const StandInRequest&) { return Reply::json(R"({"code":500,"message":"Sold out"})"); });
    confirm->submitButtonAction(*confirm->paymentButton());
    EXPECT_TRUE(confirm->isBlockingTouches());
    settle();
    // The screen keeps track of its own block. Blocks are counted, so lifting one leaves the other
    // in force until it is ended below.
    EXPECT_FALSE(confirm->isBlockingTouches());
    EXPECT_TRUE(ignoring()) << "the other block stays";
    EXPECT_EQ(tipText(), "Sold out");
    app.endIgnoringInteractionEvents();
    EXPECT_FALSE(ignoring());

    // A lost connection lets touches go as well, and the user may buy again.
    standIn.on(kBuy, [](const StandInRequest&) { return Reply::closeConnection(); });
    confirm->submitButtonAction(*confirm->paymentButton());
    // No other block is left by now, so touches are held back by the screen's own one, and the
    // check after settle shows that it was lifted.
    EXPECT_TRUE(ignoring());
    settle();
    EXPECT_FALSE(ignoring());
    EXPECT_EQ(top<OrderConfirmViewController_iPhone>(), confirm);

    int couponChanges = 0;
    int cartChanges = 0;
    auto& center = NSNotificationCenter::defaultCenter();
    const auto coupons = center.addObserverForName("userCouponsDidChangeNotificationName", nullptr,
                                                   [&](const NSNotification&) { ++couponChanges; });
    const auto cart = center.addObserverForName("userShoppingCartDidChangeNotificationName", nullptr,
                                                [&](const NSNotification&) { ++cartChanges; });
    answer(kBuy, R"({"code":200,"order_no":"CP-1","total_pay_amount":"200"})");
    confirm->submitButtonAction(*confirm->paymentButton());
    settle();
    center.removeObserverToken(coupons);
    center.removeObserverToken(cart);
    const auto request = requestsTo(kBuy).back();
    EXPECT_EQ(request.parameters["cp_id"], "9000000001");
    EXPECT_EQ(request.parameters["quantity"], "1");
    const auto cashier = top<RecordingCashier>();
    ASSERT_TRUE(cashier);
    EXPECT_EQ(cashier->orderType, 1);
    EXPECT_EQ(cashier->orderId, "CP-1");
    // The text 200 in the reply is an amount in yuan, which makes 20000 cents.
    EXPECT_EQ(cashier->totalAmount, MoneyAmount::fromCents(20000));
    EXPECT_EQ(cashier->subOrderId, "(unset)");
    EXPECT_EQ(posted.size(), 1u);
    // A bought coupon is news for the coupon lists and leaves the shopping cart alone, unlike an
    // order of goods.
    EXPECT_EQ(couponChanges, 1);
    EXPECT_EQ(cartChanges, 0);
    EXPECT_FALSE(ignoring());

    // A screen freed while its purchase waits lifts its block.
    auto waiting = make<OrderConfirmViewController_iPhone>();
    waiting->setCouponInfo(purchase(Value(1)));
    waiting->submitButtonAction(*waiting->paymentButton());
    EXPECT_TRUE(ignoring());
    // The screen was not pushed, so this is the test's only hold on it. The check that follows
    // needs the waiting request not to keep the screen alive, and the destruction to end the
    // block.
    waiting.reset();
    EXPECT_FALSE(ignoring());
    // Lets the request still under way finish with its screen gone, before the fixture is taken
    // down.
    settle();
}

// What it looks like

TEST_F(OrderConfirmTest, EveryRowKindIsDrawn) {
    answerAddresses({address(11, 100, 2)});
    // The freight is given as numbers here, and the second group ships for 0, which still counts
    // as a known freight.
    answerFreight(Value::mutableDictionary({{"3", 8}, {"4", 0}}), Value(8));
    const Value promotion = list({Value::mutableDictionary({{"promotionAmount", 10}, {"promotionName", "Spring sale"}})});
    const auto confirm = showConfirm({group(3, {goods(1, "A", 1, Value(100), "platform", promotion), goods(2, "B", 2, Value(25))},
                                            list({coupon("discount", Value(0.8), "D8")})),
                                      group(4, {goods(3, "C", 1, Value(60), "hwht")})});
    // The overseas goods in the second group ask for the ID card; with both fields filled, the
    // submit button is enabled and drawn in red.
    confirm->nameTextField()->setText("Han Meimei");
    confirm->idNumberTextField()->setText("11010519491231002X");
    confirm->changePaymentButtonStatus();
    const SavedScreen shot(driver.savePNG("order-confirm"));
    ASSERT_TRUE(shot.loaded());
    // The bar: the theme background under a red total, the submit button on the right.
    const CGRect bar = confirm->operationContainer()->convertRectToView(confirm->operationContainer()->bounds(), nullptr);
    EXPECT_EQ(bar.size.height, 49);
    EXPECT_EQ(CGRectGetMaxY(bar), 568);
    EXPECT_GT(shot.count(CGRectMake(240, CGRectGetMinY(bar) + 12, 70, 24), isRed), 50)
        << "the red submit button";
    // The first group is 100 plus 50 less the promotion of 10, times 0.8, which is 112, and with
    // its freight of 8 comes to 120. The second adds 60 with no freight.
    EXPECT_EQ(confirm->totalLabel()->text(), kYen + "180");
    // The address row under the delivery row, with its border strips drawn.
    EXPECT_FALSE(isNearWhitePixel(shot.at(5, 64 + 8 + 44 + 8 + 1)));
}

}  // namespace
