/*
 * Checks the agreements by which one feature opens another's screen knowing only a class name and
 * an abstract side of it. Each case has a name and a check: the test looks the class up by name,
 * makes an object and passes it to the check. Most checks call through, which sets values by way
 * of the side and reads them back from the concrete class, both pointers naming the same object. A
 * class that is missing, lacks the side or keeps a value elsewhere therefore fails under the name
 * of its case.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "account/AddressViewController_iPhone.h"
#include "account/ManageAddressViewController_iPhone.h"
#include "common/AddressEditorScreen.h"
#include "common/AddressListScreen.h"
#include "common/CashierScreen.h"
#include "common/CouponPurchaseScreen.h"
#include "common/CouponRefundScreen.h"
#include "common/GoodsListScreen.h"
#include "common/MoneyAmount.h"
#include "common/OrderConfirmScreen.h"
#include "common/OrderListScreen.h"
#include "common/RefundResultScreen.h"
#include "common/RefundScreen.h"
#include "common/ScannedGoodsScreen.h"
#include "common/ScanningScreen.h"
#include "common/SplitCashierScreen.h"
#include "common/StoreHomeScreen.h"
#include "app/AddToCartSheet.h"
#include "app/TrafficScreen.h"
#include "coupons/TrafficViewController_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "goods/GoodsListViewController_iPhone.h"
#include "orders/CashOrdersViewController_iPhone.h"
#include "orders/CashViewController_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "orders/OrderConfirmViewController_iPhone.h"
#include "orders/OrdersViewController_iPhone.h"
#include "orders/RefundApplySuccessViewController_iPhone.h"
#include "orders/RefundViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "tests/integration/WholeAppFixture.h"

namespace {

// The side a feature sees of a screen of another feature, and the real class's own reading of it.
template <class Side, class Real>
void through(const std::shared_ptr<NSObject>& made, const std::function<void(Side&)>& set,
             const std::function<void(const Real&)> read) {
    // The sides are reached by a cast at run time, as the maker returns a plain NSObject. A failed
    // cast gives null, and the assertion stops before it is used.
    const auto side = std::dynamic_pointer_cast<Side>(made);
    ASSERT_NE(side, nullptr) << "the class made by the name is not the screen its openers expect";
    set(*side);
    // Casts the same object again, so what is read is what was just set. The assertion leaves only
    // this function, and the remaining cases still run.
    const auto real = std::dynamic_pointer_cast<Real>(made);
    ASSERT_NE(real, nullptr) << "another class is registered under the name";
    read(*real);
}

// Adds nothing to the fixture; it gives the test its suite name.
class ScreenContractsTest : public WholeAppFixture {};

// Every screen that a feature opens by name through a side of its own (the recordings of the
// features' tests stood there until now): the class registered under the name has that side, and
// what the opener sets through it is what the real screen holds.
TEST_F(ScreenContractsTest, WhatOpenersSetThroughTheirSideIsWhatTheRealScreenHolds) {
    // What these values hold matters little, as they are only stored and compared. This one also
    // serves as the store info of the goods detail below.
    const Value address = Value::dictionary({{"address_id", Value(5)}});
    const Value goods = Value::dictionary({{"goods_id", Value(12)}});
    const Value orders = Value::array({Value::dictionary({{"order_id", Value("O-1")}})});
    // The confirmation's goods, one group a store.
    const Value groups = Value::array({Value::dictionary({{"merchant_code", Value("S-5")}, {"goods", Value::array({goods})}})});
    const Value coupon = Value::dictionary({{"cp_id", Value("C-9")}});
    // The checks are generic lambdas held as std::function, and several refer to the values above
    // by reference, so the table must not outlive this test body.
    const struct {
        const char* name;
        std::function<void(const std::shared_ptr<NSObject>&)> check;
    } cases[] = {
        {"ManageAddressViewController_iPhone",
         [&](const auto& made) {
             // Both types are named explicitly, because they can't be deduced from lambdas that
             // are still to be converted to std::function.
             through<AddressEditorScreen, ManageAddressViewController_iPhone>(
                 made, [&](AddressEditorScreen& s) { s.setAddressInfo(address); s.setIsEditMode(true); s.setStoreCode("S-1"); },
                 [&](const ManageAddressViewController_iPhone& r) {
                     EXPECT_EQ(r.addressInfo(), address);
                     // Set to true, so that a flag which simply kept a default of false would be
                     // noticed.
                     EXPECT_TRUE(r.isEditMode());
                     EXPECT_EQ(r.storeCode(), "S-1");
                 });
         }},
        {"AddressViewController_iPhone",
         [](const auto& made) {
             through<AddressListScreen, AddressViewController_iPhone>(
                 made, [](AddressListScreen& s) { s.setIsSelectionMode(true); s.setStoreCode("S-2"); },
                 [](const AddressViewController_iPhone& r) {
                     EXPECT_TRUE(r.isSelectionMode());
                     EXPECT_EQ(r.storeCode(), "S-2");
                 });
         }},
        {"CashViewController_iPhone",
         [](const auto& made) {
             through<CashierScreen, CashViewController_iPhone>(
                 made,
                 [](CashierScreen& s) {
                     s.setOrderId("O-1");
                     s.setSubOrderId("O-1-2");
                     // The amount passes as a MoneyAmount and is compared as text, so the trailing
                     // zero of 30.50 has to survive.
                     s.setTotalAmount(MoneyAmount::fromText("30.50"));
                     s.setIsOverSeasOrder(true);
                     s.setOrderType(2);
                     s.setIsBatch(1);
                     // Two ids in a set order: the vector comparison fails on a lost entry as well
                     // as on swapped ones.
                     s.setOrderIds({"O-1", "O-2"});
                 },
                 [](const CashViewController_iPhone& r) {
                     EXPECT_EQ(r.orderId(), "O-1");
                     EXPECT_EQ(r.subOrderId(), "O-1-2");
                     EXPECT_EQ(r.totalAmount().centsText(), "30.50");
                     EXPECT_TRUE(r.isOverSeasOrder());
                     EXPECT_EQ(r.orderType(), 2);
                     EXPECT_EQ(r.isBatch(), 1);
                     // The extra parentheses keep the preprocessor from splitting the macro's
                     // arguments at the comma inside the braces.
                     EXPECT_EQ(r.orderIds(), (std::vector<std::string>{"O-1", "O-2"}));
                 });
         }},
        {"CashOrdersViewController_iPhone",
         [&](const auto& made) {
             // The whole array is compared, so the order dictionaries inside it must arrive
             // unchanged as well.
             through<SplitCashierScreen, CashOrdersViewController_iPhone>(
                 made, [&](SplitCashierScreen& s) { s.setOrderList(orders); },
                 [&](const CashOrdersViewController_iPhone& r) { EXPECT_EQ(r.orderList(), orders); });
         }},
        {"OrderConfirmViewController_iPhone",
         [&](const auto& made) {
             through<OrderConfirmScreen, OrderConfirmViewController_iPhone>(
                 made, [&](OrderConfirmScreen& s) { s.setDataSource(groups); s.setTipsContent("Split in two"); },
                 [&](const OrderConfirmViewController_iPhone& r) {
                     // The count is asserted before element 0 is read. The assertion ends only
                     // this lambda, so the coupon check that follows still runs.
                     ASSERT_EQ(r.dataSource().count(), 1u);
                     EXPECT_EQ(r.dataSource()[0]["merchant_code"].stringValue(), "S-5");
                     EXPECT_EQ(r.tipsContent(), "Split in two");
                 });
             // The same object is used again through its second side: one class serves both the
             // goods order and the coupon purchase, and must keep the values of each.
             through<CouponPurchaseScreen, OrderConfirmViewController_iPhone>(
                 made, [&](CouponPurchaseScreen& s) { s.setCouponInfo(coupon); },
                 [&](const OrderConfirmViewController_iPhone& r) { EXPECT_EQ(r.couponInfo(), coupon); });
         }},
        {"RefundViewController_iPhone",
         [](const auto& made) {
             // The first of two rounds on one object. The order id and the flag set here are
             // replaced in the second.
             through<RefundScreen, RefundViewController_iPhone>(
                 made, [](RefundScreen& s) { s.setOrderId("O-3"); s.setIsCouponOrder(false); },
                 [](const RefundViewController_iPhone& r) {
                     EXPECT_EQ(r.orderId(), "O-3");
                     EXPECT_FALSE(r.isCouponOrder());
                 });
             // O-4 must replace O-3 and true must replace false. A setter that kept its first
             // value, or did nothing, would show here.
             through<CouponRefundScreen, RefundViewController_iPhone>(
                 made, [](CouponRefundScreen& s) { s.setOrderId("O-4"); s.setIsCouponOrder(true); s.setCouponCode("CC-1"); },
                 [](const RefundViewController_iPhone& r) {
                     EXPECT_EQ(r.orderId(), "O-4");
                     EXPECT_TRUE(r.isCouponOrder());
                     EXPECT_EQ(r.couponCode(), "CC-1");
                 });
         }},
        {"RefundApplySuccessViewController_iPhone",
         [](const auto& made) {
             // The cancelled refund is the case set, so the result screen has to tell it apart
             // from a plain application.
             through<RefundResultScreen, RefundApplySuccessViewController_iPhone>(
                 made, [](RefundResultScreen& s) { s.setOrderId("O-5"); s.setIsCancelRefund(true); },
                 [](const RefundApplySuccessViewController_iPhone& r) {
                     EXPECT_EQ(r.orderId(), "O-5");
                     EXPECT_TRUE(r.isCancelRefund());
                 });
         }},
        {"OrdersViewController_iPhone",
         [](const auto& made) {
             // A plain number crosses this side, so the opener and the list must mean the same
             // thing by 3; here only its passage is checked.
             through<OrderListScreen, OrdersViewController_iPhone>(
                 made, [](OrderListScreen& s) { s.setState(3); },
                 [](const OrdersViewController_iPhone& r) { EXPECT_EQ(r.state(), 3); });
         }},
        {"GoodsListViewController_iPhone",
         [](const auto& made) {
             // The keyword isn't ASCII, so its UTF-8 bytes must come through the setter unchanged.
             through<GoodsListScreen, GoodsListViewController_iPhone>(
                 made, [](GoodsListScreen& s) { s.setKeyword("奶粉"); s.setStoreCode("S-3"); s.setGoodsSourceType(2); },
                 [](const GoodsListViewController_iPhone& r) {
                     EXPECT_EQ(r.keyword(), "奶粉");
                     EXPECT_EQ(r.storeCode(), "S-3");
                     EXPECT_EQ(r.goodsSourceType(), 2);
                 });
         }},
        {"GoodsDetailViewController_iPhone",
         [&](const auto& made) {
             // Goods and store get different dictionaries, so a mix-up of the two setters would
             // fail.
             through<ScannedGoodsScreen, GoodsDetailViewController_iPhone>(
                 made, [&](ScannedGoodsScreen& s) { s.setGoodsInfo(goods); s.setStoreInfo(address); },
                 [&](const GoodsDetailViewController_iPhone& r) {
                     EXPECT_EQ(r.goodsInfo(), goods);
                     EXPECT_EQ(r.storeInfo(), address);
                 });
         }},
        {"QRDetectViewController_iPhone",
         [](const auto& made) {
             // The side stands in both places, so the values are read through the interface
             // itself. This proves that the registered class has the side and keeps the values,
             // but not which class it is.
             through<ScanningScreen, ScanningScreen>(
                 made, [](ScanningScreen& s) { s.setGoodsSourceType(2); s.setStoreCode("S-4"); },
                 [](const ScanningScreen& r) {
                     EXPECT_EQ(r.goodsSourceType(), 2);
                     EXPECT_EQ(r.storeCode(), "S-4");
                 });
         }},
        {"TrafficViewController_iPhone",
         [](const auto& made) {
             through<TrafficScreen, TrafficViewController_iPhone>(
                 made, [](TrafficScreen& s) { s.setPhoneNumber("13800138000"); },
                 [](const TrafficViewController_iPhone& r) { EXPECT_EQ(r.phoneNumber(), "13800138000"); });
         }},
        {"GoodsSKUView_iPhone",
         [](const auto& made) {
             // The sheet is a view and not a view controller, yet it is made by name in the same
             // way. That is why the maker's result is taken as an NSObject.
             through<AddToCartSheet, GoodsSKUView_iPhone>(
                 made, [](AddToCartSheet& s) { s.setGoodsId(321); s.setIsAddToShoppingCart(true); },
                 [](const GoodsSKUView_iPhone& r) {
                     EXPECT_EQ(r.goodsId(), 321);
                     EXPECT_TRUE(r.isAddToShoppingCart());
                 });
         }},
        {"TavioViewController_iPhone",
         [](const auto& made) { EXPECT_NE(std::dynamic_pointer_cast<StoreHomeScreen>(made), nullptr); }},
    };
    // The last entry sets nothing and checks only that its class has the StoreHomeScreen side.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto screenClass = NSClassFromString(c.name);
        // A name that isn't registered gives null. This assertion is in the test body itself, so
        // it ends the test and the names after it aren't tried.
        ASSERT_NE(screenClass, nullptr);
        // Each case gets an object of its own, so values set in one can't help another to pass.
        c.check(screenClass->make());
    }
}

}  // namespace
