/*
 * Follows one member through the coupons tab: a free coupon is taken, a sold one is bought, paid
 * for and refunded, and both show their QR codes. Three flags in the fixture act as the server's
 * memory: the take, pay and refund handlers set them, and the list and detail replies are built
 * from them. The steps therefore depend on their order, since a coupon reaches my coupons only
 * after its flag is set. The fixture registers the replies first; the test then signs in, shows
 * the tabs and checks the recorded requests along with the screens.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/QRCodeGenerator.h"
#include "coupons/CouponDetailViewController_iPhone.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponListViewController_iPhone.h"
#include "coupons/CouponQrCodeTableViewCell_iPhone.h"
#include "coupons/MyCouponListViewController_iPhone.h"
#include "coupons/OverLayerAddEffectView.h"
#include "coupons/RefundDetailViewController_iPhone.h"
#include "orders/CashViewController_iPhone.h"
#include "orders/OrderConfirmViewController_iPhone.h"
#include "orders/ReasonPickerView_iPhone.h"
#include "orders/RefundApplySuccessViewController_iPhone.h"
#include "orders/RefundViewController_iPhone.h"
#include "platform/clients/LocalAlipay.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "tests/coupons/QRCodeReading.h"
#include "tests/integration/BuyRoadDriving.h"

namespace {

// Coupon 12 carries the first code and coupon 13 the second. They feed the replies, the QR
// pictures and most expectations, but the two refund requests are compared with text that spells
// out 8800456, so a change to the second code has to be made there too.
constexpr const char* kFreeCode = "8800123";
constexpr const char* kBoughtCode = "8800456";

class CouponsRoadTest : public BuyRoadFixture {
protected:
    // Only prepares stored defaults and replies. The shell is not shown here, so the test can sign
    // in first and the tabs' first requests already meet these handlers.
    void SetUp() override {
        BuyRoadFixture::SetUp();
        const auto defaults = NSUserDefaults::standardUserDefaults();
        // The remembered store: its mall_id comes back as shop_id=M100 in the coupon list request.
        defaults->setObject(Value::dictionary({{"mall_id", "M100"}, {"name", "Harbour City"}}), "lastChooseStoreForCoupon");
        defaults->setObject(Value("0"), "has_coupon_in_my_coupons");
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
        // The store's coupons: one to take, counted as people take it, and one sold.
        service.on("plumora/coupon/coupon_list_v2", [this](const StandInRequest&) {
            // Coupon 12 depends on the flag: canget with 30 takers before the take, hasget with 31
            // after it. Coupon 13 stays the same throughout; is_need_buy and a sell_price mark it
            // as the sold one.
            return StandInReply::json(
                R"({"code":200,"has_next":0,"couponlist":[)"
                R"({"cpid":12,"type":"fullred","cp_title":"Spring treat","amount":20,"amount_detail":"Over 100",)"
                R"("cp_use_start_time":"2016-05-01 00:00:00","cp_use_end_time":"2016-06-30 23:59:59","cp_totals":100,)"
                R"("getstatus":")" + std::string(taken ? "hasget" : "canget") + R"(","cp_geted_number":)" +
                std::to_string(taken ? 31 : 30) + "},"
                R"({"cpid":13,"type":"cash","cp_title":"Tea voucher","amount":50,"amount_detail":"Any purchase",)"
                R"("cp_use_start_time":"2016-05-01 00:00:00","cp_use_end_time":"2016-06-30 23:59:59","cp_totals":100,)"
                R"("getstatus":"canget","cp_geted_number":10,"is_need_buy":1,"sell_price":19.9}]})");
        });
        // The online lists answer empty, so the coupons in this test come from the store's replies
        // alone.
        answer("coupon/online/fetch", R"({"code":200,"has_next":0,"couponlist":[]})");
        answer("coupon/online/user_coupons/fetch", R"({"code":200,"has_next":0,"couponlist":[]})");
        // The flag is set before the reply goes out, so the list's reload after the take already
        // counts the new taker.
        service.on("plumora/coupon/receive_coupon_v2", [this](const StandInRequest&) {
            taken = true;
            return StandInReply::json(R"({"code":200})");
        });
        // The member's own coupons, newest first.
        service.on("plumora/coupon/my_coupon_list_v2", [this](const StandInRequest&) {
            // The bought coupon is added first, which makes it row 0 once it is paid for. The
            // comma goes in only when something precedes the second entry: with only the free
            // coupon taken the array holds one object and no comma, with both it holds coupon 13,
            // a comma and coupon 12.
            std::string list;
            if (bought) list += mine(13, kBoughtCode, "Tea voucher", R"(,"order_id":"CO1001")");
            if (taken) list += std::string(list.empty() ? "" : ",") + mine(12, kFreeCode, "Spring treat", "");
            return StandInReply::json(R"({"code":200,"has_next":0,"timeouting":0,"couponlist":[)" + list + "]}");
        });
        service.on("plumora/coupon/coupon_detail_v2", [this](const StandInRequest& r) {
            // Any cp_id other than 13 is answered as coupon 12, so the tests check the id in the
            // request as well.
            const bool tea = r.parameters["cp_id"] == "13";
            // Each form begins with a comma because it is appended after the mall array, just
            // before the closing brace. Only the bought coupon has an order_id.
            std::string owned = tea ? std::string(R"(,"cp_code":")") + kBoughtCode + R"(","order_id":"CO1001")"
                                    : std::string(R"(,"cp_code":")") + kFreeCode + "\"";
            // The refund fields appear only after refund_apply has been received, so the same
            // detail request gives a plain coupon before the refund and a refunded one after it.
            if (tea && refunded) owned += R"(,"is_refund":1,"refund_status":1011,"cp_status":4)";
            return StandInReply::json(
                R"({"code":200,"cp_id":)" + std::string(tea ? "13" : "12") + R"(,"cp_type":")" + (tea ? "cash" : "fullred") +
                R"(","cp_title":")" + (tea ? "Tea voucher" : "Spring treat") + R"(","amount":20,"amount_detail":"Over 100",)"
                R"("cp_use_start_time":"2016-05-01 00:00:00","cp_use_end_time":"2016-06-30 23:59:59","cp_totals":100,)"
                R"("cp_geted_number":31,"cp_use_scope":"All floors","cp_description":"One per visit","my_card_type":1,)"
                R"("cp_join_card_type":"1,2,3","cp_img":"",)"
                R"("mall":[{"mall_name":"Harbour City","mall_phone":"021 61234567","mall_address":"1 Harbour Road"}])" +
                owned + "}");
        });
        // The order number here is the one that the my coupons, detail and pay replies repeat.
        // They must stay equal, as the cashier and refund checks expect CO1001.
        answer("plumora/coupon/buycoupon", R"({"code":200,"message":"","order_no":"CO1001","total_pay_amount":"19.90"})");
        // Paying, not placing the order, sets the flag: after buycoupon alone the coupon is still
        // absent from my coupons.
        service.on("plumora/order/pay", [this](const StandInRequest&) {
            bought = true;
            return StandInReply::json(R"({"code":200,"result":{"partner":"2088101122136241","seller_id":"pay@molvane.example",
                "out_trade_no":"CO1001","subject":"Tea voucher","body":"","notify_url":"http://api.molvane.example/notify",
                "amount":"19.90"}})");
        });
        service.on("plumora/coupon_order/refund_apply", [this](const StandInRequest&) {
            refunded = true;
            return StandInReply::json(R"({"code":200,"message":"ok"})");
        });
        answer("plumora/coupon_order/refund_apply_detail",
               R"({"code":200,"amount":19.9,"pay_way":"Alipay","take_time":"1 to 3 days","nodes":[
                   {"name":"Applied","time":"2016-05-03 10:00","desc":"We have your request","achieve":1},
                   {"name":"Approved","time":"","desc":"Within a day","achieve":0},
                   {"name":"Refunded","time":"","desc":"Back to your account","achieve":0}]})");
        // The asset server draws each code's QR picture.
        outside.on("/qrcode", [](const StandInRequest& r) {
            // The picture takes two steps: this reply is only a path made from the content
            // parameter, such as /qr/8800123.png, and the picture itself is served under that
            // path.
            return StandInReply::text("/qr/" + r.queryParameters["content"] + ".png");
        });
        for (const char* code : {kFreeCode, kBoughtCode}) {
            // The pictures are drawn here from the known codes, so reading one back from the
            // screen tells which code's picture the page fetched.
            const NSData png = UIImagePNGRepresentation(QRCodeGenerator::qrImageForString(code, 360));
            // The handler owns a copy of the bytes, since png ends with each turn of the loop.
            // Building the string from a range keeps zero bytes, at which a C string would stop.
            outside.on(std::string("/qr/") + code + ".png", [bytes = std::string(png.begin(), png.end())](const StandInRequest&) {
                return StandInReply::bytes(bytes, "image/png");
            });
        }
        // The payment's outcome is fixed in advance, so the tap on the cashier's row can run
        // through to the paid state without further input.
        LocalAlipay::setResultStatus("9000");
    }
    // The payment result is set through static calls and would outlast this fixture, so it is
    // reset before the base class is torn down.
    void TearDown() override {
        LocalAlipay::reset();
        BuyRoadFixture::TearDown();
    }

    // Builds one entry of the my coupons list. A non-empty extra must begin with its own comma, as
    // in ,"order_id":"CO1001", because it is placed directly after the last field.
    static std::string mine(int id, const char* code, const char* title, const std::string& extra) {
        return R"({"cp_id":)" + std::to_string(id) + R"(,"cp_code":")" + code + R"(","type":"cash","cp_title":")" + title +
               R"(","amount":20,"cp_use_start_time":"2016-05-01 00:00:00","cp_use_end_time":"2016-06-30 23:59:59",)"
               R"("cp_malls_limit":"Harbour City")" + extra + "}";
    }
    static std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }

    // Reads the shell, so this and onTop() can be used only after showTabs() has created it.
    size_t couponTab() const { return static_cast<size_t>(shell->tabbarIndexCoupon()); }
    std::shared_ptr<UIViewController> onTop() const { return top(couponTab()); }
    // Scrolls first, because a table gives a cell only for a row it has laid out. Without a cell
    // nothing is tapped and the result is false; the clock still moves on a second and the app
    // settles, so callers can look at the next screen at once.
    bool tapRowOf(const std::shared_ptr<UITableView>& table, NSInteger row, NSInteger section = 0) {
        table->scrollToRowAtIndexPath(NSIndexPath(row, section), UITableViewScrollPosition::Middle, false);
        driver.runUntilIdle();
        const auto cell = table->cellForRowAtIndexPath(NSIndexPath(row, section));
        const bool tapped = cell && driver.tap(cell);
        driver.pump(1);
        settle();
        return tapped;
    }
    // Gives null when the row has no cell or the cell is of another type.
    std::shared_ptr<UIButton> operateButton(const std::shared_ptr<CouponListViewController_iPhone>& list, NSInteger row) {
        const auto cell = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(
            list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        return cell ? cell->existingOperateButton() : nullptr;
    }
    // The QR code the detail shows, read back from its picture.
    std::optional<std::string> shownQRCode(const std::shared_ptr<CouponDetailViewController_iPhone>& detail) {
        // Walks section 0 until the first cell of the QR type. Both a missing cell and a missing
        // picture end in nullopt, so the caller's comparison fails instead of a null being
        // dereferenced.
        std::shared_ptr<CouponQrCodeTableViewCell_iPhone> row;
        for (NSInteger r = 0; r < detail->tableView()->numberOfRowsInSection(0) && !row; ++r)
            row = std::dynamic_pointer_cast<CouponQrCodeTableViewCell_iPhone>(
                detail->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0)));
        if (!row) return std::nullopt;
        // The picture arrives through two requests after the cell exists, so the wait is for the
        // image itself.
        driver.runUntil([&] { return row->qrcodeView()->image() != nullptr; });
        const auto picture = row->qrcodeView()->image();
        if (!picture) return std::nullopt;
        // The area is given in pixels and covers the whole picture; a size in points would take in
        // only part of an image with a scale above 1.
        return readQRCode(picture, CGRectMake(0, 0, double(picture->pixelWidth()), double(picture->pixelHeight())));
    }

    bool taken = false;
    bool bought = false;
    bool refunded = false;
};

// Take a store coupon → my coupons → its detail with the QR picture; buy one → confirmation → cashier
// → paid → my coupons → refund → the refund's detail.
TEST_F(CouponsRoadTest, ATakenCouponAndABoughtOneReachMyCouponsWithTheirCodesAndTheBoughtOneIsRefunded) {
    // Signing in comes before the tabs are shown; the later requests carry this id as user_id=42.
    signIn(42);
    showTabs();
    ASSERT_TRUE(driver.tap(shell->tabbarButtons().at(couponTab())));
    driver.pump(1);
    settle();
    const auto list = std::dynamic_pointer_cast<CouponListViewController_iPhone>(onTop());
    ASSERT_TRUE(list) << onTop()->className();
    const auto asked = service.requestsTo("plumora/coupon/coupon_list_v2");
    ASSERT_FALSE(asked.empty());
    // The whole parameter text is compared, so an added, missing or reordered parameter fails as
    // well as a wrong value. The last request is used because the list may have been asked for
    // more than once.
    EXPECT_EQ(asked.back().parameterText, "shop_id=M100&coupon_source=offline&sort=sort_desc&type=&cate_id=0&page_index=0");
    driver.savePNG("coupons-road-01-tab");

    // The take: sent, the coupon flies to my coupons, and the list counts one more taker.
    ASSERT_TRUE(driver.tap(operateButton(list, 0)));
    // The reply in, the clock held: the coupon is on its way.
    ASSERT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
    driver.runUntilIdle();
    const auto took = service.requestsTo("plumora/coupon/receive_coupon_v2");
    ASSERT_EQ(took.size(), 1u);
    EXPECT_EQ(took[0].parameterText, "user_id=42&access_token=T0K3N-of-the-member&cp_id=12&source=offline");
    const auto flight = driver.find<OverLayerAddEffectView>(ViewQuery().includingOffscreen());
    ASSERT_TRUE(flight);
    const CGRect icon = list->myCouponButton()->bounds();
    // Converting to a null view gives window coordinates. The flight must end at the centre of the
    // my coupons button, within half a point on either axis.
    const CGPoint target = list->myCouponButton()->convertPointToView(CGPointMake(CGRectGetMidX(icon), CGRectGetMidY(icon)), nullptr);
    EXPECT_NEAR(flight->endCenterPoint().x, target.x, 0.5);
    EXPECT_NEAR(flight->endCenterPoint().y, target.y, 0.5);
    // The take's reply lifted its block; the flight and the list's reload after it hold no touches.
    EXPECT_FALSE(touchesBlocked()) << "while the coupon flies";
    driver.pump(3);
    settle();
    // 31 can come only from a reply built after the take, so this shows that the list was
    // reloaded.
    EXPECT_EQ(list->tabState(0).couponList[0]["cp_geted_number"].integerValue(), 31);
    EXPECT_EQ(list->tabState(0).couponList[0]["getstatus"].stringValue(), "hasget");
    EXPECT_FALSE(touchesBlocked());

    // My coupons → the taken one → its QR code.
    ASSERT_TRUE(driver.tap(list->myCouponButton()));
    driver.pump(1);
    settle();
    // From here on the name means the page and hides the fixture's static helper mine().
    auto mine = std::dynamic_pointer_cast<MyCouponListViewController_iPhone>(onTop());
    ASSERT_TRUE(mine) << onTop()->className();
    ASSERT_TRUE(tapRowOf(mine->tableView(), 0));
    auto detail = std::dynamic_pointer_cast<CouponDetailViewController_iPhone>(onTop());
    ASSERT_TRUE(detail) << onTop()->className();
    EXPECT_EQ(service.requestsTo("plumora/coupon/coupon_detail_v2").back().parameters["cp_id"], "12");
    EXPECT_EQ(shownQRCode(detail), std::optional<std::string>(kFreeCode));
    driver.savePNG("coupons-road-02-taken-detail");
    const auto qr = outside.requestsTo("/qrcode");
    ASSERT_FALSE(qr.empty());
    EXPECT_EQ(qr.back().queryParameters["content"], kFreeCode);

    // Back to the tab: the sold coupon bought through confirmation and the cashier.
    tabStack(couponTab())->popToRootViewControllerAnimated(false);
    settle();
    // Row 1 is the sold coupon; its button leads to a confirmation page, where row 0's took the
    // coupon at once.
    ASSERT_TRUE(driver.tap(operateButton(list, 1)));
    driver.pump(1);
    const auto confirm = std::dynamic_pointer_cast<OrderConfirmViewController_iPhone>(onTop());
    ASSERT_TRUE(confirm) << onTop()->className();
    driver.savePNG("coupons-road-03-confirmation");
    // A coupon's confirmation has its own submit button under the amounts.
    ASSERT_TRUE(driver.tap(ViewQuery::text(localized("Submit")).within(confirm->view())));
    driver.pump(1);
    settle();
    const auto buy = service.requestsTo("plumora/coupon/buycoupon");
    ASSERT_EQ(buy.size(), 1u);
    EXPECT_EQ(buy[0].parameterText, "user_id=42&access_token=T0K3N-of-the-member&cp_id=13&quantity=1");
    const auto cashier = std::dynamic_pointer_cast<CashViewController_iPhone>(onTop());
    ASSERT_TRUE(cashier) << onTop()->className();
    EXPECT_EQ(cashier->orderId(), "CO1001");
    // The second and the settling inside tapRowOf() also cover the payment and the move to my
    // coupons, which is why that page is expected on top right after this tap.
    ASSERT_TRUE(tapRowOf(cashier->tableView(), 1));   // Alipay, under WeChat Pay
    EXPECT_EQ(service.requestsTo("plumora/order/pay").back().parameters["pay_way"], "2");

    // Paid: my coupons, the bought one first.
    mine = std::dynamic_pointer_cast<MyCouponListViewController_iPhone>(onTop());
    ASSERT_TRUE(mine) << onTop()->className();
    // Row 0 is now the bought coupon, ahead of the free one that held this row on the first visit.
    ASSERT_TRUE(tapRowOf(mine->tableView(), 0));
    detail = std::dynamic_pointer_cast<CouponDetailViewController_iPhone>(onTop());
    ASSERT_TRUE(detail) << onTop()->className();
    EXPECT_EQ(service.requestsTo("plumora/coupon/coupon_detail_v2").back().parameters["cp_id"], "13");
    EXPECT_EQ(shownQRCode(detail), std::optional<std::string>(kBoughtCode));

    // The refund: a reason, the request, its result page and back to the detail, now with the refund.
    // The refund button closes the page, below the directions.
    const auto table = detail->tableView();
    // The layout has to be current before contentSize is read. The offset is the content's height
    // less the visible height: 900 points in a 500 point table scroll to 400, and a page shorter
    // than the table stays at 0.
    table->layoutIfNeeded();
    table->setContentOffset(CGPointMake(0, std::max<CGFloat>(table->contentSize().height - table->bounds().size.height, 0)));
    driver.runUntilIdle();
    ASSERT_TRUE(detail->refundButton());
    ASSERT_TRUE(driver.isOnScreen(detail->refundButton()));
    ASSERT_TRUE(driver.tap(detail->refundButton()));
    driver.pump(1);
    const auto refund = std::dynamic_pointer_cast<RefundViewController_iPhone>(onTop());
    ASSERT_TRUE(refund) << onTop()->className();
    ASSERT_TRUE(driver.tap(refund->refundReasonTextfield()));
    driver.pump(0.6);
    const auto picker = driver.find<ReasonPickerView_iPhone>();
    ASSERT_TRUE(picker);
    // Nothing is picked before confirming, so the request carries the selection the picker opened
    // with, sent as return_type=1.
    ASSERT_TRUE(driver.tap(picker->confirmButton()));
    driver.pump(0.6);
    ASSERT_TRUE(driver.tap(refund->submitButton()));
    driver.pump(1);
    settle();
    const auto applied = service.requestsTo("plumora/coupon_order/refund_apply");
    ASSERT_EQ(applied.size(), 1u);
    // The sheet's first reason, the bought coupon's order and code.
    EXPECT_EQ(applied[0].parameterText, "user_id=42&access_token=T0K3N-of-the-member&order_id=CO1001&return_type=1&cp_code=8800456");
    const auto result = std::dynamic_pointer_cast<RefundApplySuccessViewController_iPhone>(onTop());
    ASSERT_TRUE(result) << onTop()->className();
    ASSERT_TRUE(driver.tap(result->detailButton()));
    driver.pump(1);
    settle();
    // Compares the pointers: the refund's pages must have been left for the same detail page, not
    // for a new one on top of them.
    ASSERT_EQ(onTop(), detail);
    // The row count is asserted first because the next step taps the third row, index 2, which
    // opens the refund's progress.
    ASSERT_EQ(detail->tableView()->numberOfRowsInSection(1), 3);
    ASSERT_TRUE(tapRowOf(detail->tableView(), 2, 1));
    const auto progress = std::dynamic_pointer_cast<RefundDetailViewController_iPhone>(onTop());
    ASSERT_TRUE(progress) << onTop()->className();
    // The progress page has to receive both the order and the code, as its own request below sends
    // the two together.
    EXPECT_EQ(progress->orderId(), "CO1001");
    EXPECT_EQ(progress->couponCode(), kBoughtCode);
    const auto followed = service.requestsTo("plumora/coupon_order/refund_apply_detail");
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0].parameterText, "user_id=42&access_token=T0K3N-of-the-member&order_id=CO1001&cp_code=8800456");
    driver.savePNG("coupons-road-04-refund-detail");
    EXPECT_FALSE(touchesBlocked());
    EXPECT_FALSE(loadingOnScreen());
}

}  // namespace
