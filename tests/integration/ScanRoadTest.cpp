/*
 * Drives the app the way a shopper uses it, from a bar code in front of the camera to a paid order
 * and its refund, while a service inside the test answers its requests. SetUp installs the
 * replies, and some read the fixture's fields when asked: the cart list returns what the add
 * request carried, and paid and statusAfterPayment decide the order's status. The test walks
 * roadToCashier once for each payment client, tries a cancel and a failure, then pays. The first
 * client's run goes on into fromSuccessToRefund. Those fields must change before the tap whose
 * requests should see the new state.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "goods/QRDetectViewController_iPhone.h"
#include "orders/CashViewController_iPhone.h"
#include "orders/InvoiceViewController_iPhone.h"
#include "orders/UsedCouponListView_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "orders/OrderConfirmViewController_iPhone.h"
#include "orders/OrderDetailViewController_iPhone.h"
#include "orders/OrderRecord.h"
#include "orders/OrdersViewController_iPhone.h"
#include "orders/ReasonPickerView_iPhone.h"
#include "orders/RefundViewController_iPhone.h"
#include "orders/PaymentSucceedViewController_iPhone.h"
#include "orders/ShoppingCartViewController_iPhone.h"
#include "platform/clients/LocalAlipay.h"
#include "platform/clients/LocalUnionPay.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/clients/WXApi.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/device/AVCaptureDevice.h"
#include "platform/device/AVCaptureSession.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITextField.h"
#include "tests/integration/BuyRoadDriving.h"

namespace {

// The last digit is the EAN-13 check digit and must follow from the others: the odd places sum to
// 26, the even places to 34, and 26 + 3 × 34 = 128 needs 2 to reach 130. The same digits are
// expected in the scan_buy request.
constexpr const char* kBarCode = "6901234567892";

// An EAN-13 symbol on white paper, 3 pixels a module, as a camera sees a printed label.
std::shared_ptr<UIImage> barCodePicture(const std::string& digits) {
    // Seven modules a digit, 1 for a bar. The two other code sets are derived from this one, so a
    // wrong bit here spoils both halves of the symbol.
    static const char* const left[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                       "0110001", "0101111", "0111011", "0110111", "0001011"};
    // The first digit has no bars of its own; it chooses which set each of the six left digits is
    // drawn in. A leading 6 picks LGGGLL, so the second, third and fourth left digits use G.
    static const char* const parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                         "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    // The right half uses the left codes with bars and spaces swapped: 0 is 0001101 on the left
    // and 1110010 on the right.
    const auto rightCode = [](int d) {
        std::string code = left[d];
        for (char& c : code) c = c == '0' ? '1' : '0';
        return code;
    };
    // Guard, six digits, centre, six digits, guard: 3 + 42 + 5 + 42 + 3 = 95 modules.
    std::string modules = "101";
    // The text must be 13 decimal digits, because each character indexes a table or picks a
    // pattern directly.
    const char* pattern = parity[digits[0] - '0'];
    for (int i = 1; i <= 6; ++i) {
        const int d = digits[i] - '0';
        const std::string r = rightCode(d);
        // A G code is the right code read backwards. The 0 in the second left place is 1110010
        // reversed, 0100111, while the 9 before it is plain L, 0001011.
        modules += pattern[i - 1] == 'L' ? std::string(left[d]) : std::string(r.rbegin(), r.rend());
    }
    modules += "01010";
    for (int i = 7; i <= 12; ++i) modules += rightCode(digits[i] - '0');
    modules += "101";
    // 95 × 3 + 80 = 365 pixels, which leaves 40 white pixels on either side. That is more than 13
    // modules of quiet zone; without it a reader can't tell where the guards begin.
    const double module = 3, width = double(modules.size()) * module + 80;
    CGContext paper(CGSizeMake(width, 200), true, 1);
    paper.setFillColor(UIColor::whiteColor());
    paper.fillRect(CGRectMake(0, 0, width, 200));
    paper.setFillColor(UIColor::blackColor());
    // Neighbouring dark modules touch and so merge into one wider bar. A module of whole pixels at
    // scale 1 keeps the edges sharp.
    for (size_t i = 0; i < modules.size(); ++i)
        if (modules[i] == '1') paper.fillRect(CGRectMake(40 + double(i) * module, 25, module, 150));
    return paper.makeImage();
}

// A frame with nothing to read, shown whenever the scanner must not find a code yet.
std::shared_ptr<UIImage> blankPicture() {
    CGContext paper(CGSizeMake(200, 200), true, 1);
    paper.setFillColor(UIColor::whiteColor());
    paper.fillRect(CGRectMake(0, 0, 200, 200));
    return paper.makeImage();
}

// The goods the label names: one size group of two SKUs.
const char* const kGoods = R"({"goods_id":1024,"goods_name":"Linen shirt","sale_price":"199.00","market_price":"299.00",
    "is_favorited":0,
    "sku":[{"sku_code":"A01","sku_num":3,"sale_price":"199.00","skuspec_data":"size:M;","images":[]},
           {"sku_code":"A02","sku_num":5,"sale_price":"199.00","skuspec_data":"size:L;","images":[]}]})";

// The fields below are the service's memory: handlers installed in SetUp capture this and read
// them at each request, so a test changes the service's answers by assigning to them.
class ScanRoadTest : public BuyRoadFixture {
protected:
    void SetUp() override {
        BuyRoadFixture::SetUp();
        // Access is granted up front, so the scanner's session can start without a permission
        // step.
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusAuthorized);
        camera()->setFrames({blankPicture()});
        // A known delivery area, so the goods does not ask for one.
        NSUserDefaults::standardUserDefaults()->setObject(
            Value::JSONObjectWithData(R"({"province":{"id":31,"name":"Shanghai"},"city":{"id":3101,"name":"Shanghai City"},
                                          "area":{"id":310104,"name":"Xuhui"}})"),
            "lastChooseProviceInfo");
        // A path without a reply of its own gets a bare success, so side requests of the screens
        // don't break the road.
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
        // Both replies carry the same goods, so the page shows the same sizes and prices whether
        // it uses the scan's answer or asks for the detail.
        answer("plumora/goods/scan_buy", std::string(R"({"code":200,"goods":)") + kGoods + R"(,"store_info":{}})");
        answer("plumora/goods/detail", std::string(R"({"code":200,"goods":)") + kGoods + "}");
        // The cart holds what was added to it.
        service.on("plumora/cart/add", [this](const StandInRequest& r) {
            // Kept as the text the app sent, so a wrong SKU or quantity comes back in the cart and
            // is carried on to the later checks.
            cartSku = r.parameters["sku_code"];
            cartQuantity = r.parameters["quantity"];
            return StandInReply::json(R"({"code":200,"message":"ok","cart_num_mall":1})");
        });
        service.on("plumora/cart/list", [this](const StandInRequest&) {
            // Until something has been added the cart is empty. Afterwards the quantity is pasted
            // in without quotes, so it must be the text of a number for the reply to stay valid
            // JSON.
            if (cartSku.empty()) return StandInReply::json(R"({"code":200,"cart":[]})");
            return StandInReply::json(R"({"code":200,"cart":[{"merchant_id":3,"merchant_name":"Linen House","goods":[
                {"goods_id":1024,"selected_sku_code":")" + cartSku + R"(","quantity":)" + cartQuantity + R"(,
                 "limit_buy_min_number":0,"limit_buy_max_number":0,"marketable":1,"is_deleted":0,
                 "sku":[{"sku_code":")" + cartSku + R"(","sku_num":5,"sale_price":"199.00","sku_name":"Linen shirt L",
                         "images":[]}]}]}]})");
        });
        // This reply is fixed, not built from the cart: it must agree with the two of A02 picked
        // in roadToCashier. The coupon of 20 comes already chosen, which makes the first total 2 ×
        // 199 + 10 − 20 = 388.
        answer("plumora/order/split_parcel", R"({"code":200,"tips":"One parcel","result":[{"merchant_id":3,
            "merchant_code":"M3","merchant_name":"Linen House","shipping_tpye":["51","53"],
            "goods":[{"goods_id":1024,"selected_sku_code":"A02","quantity":2,"sale_price":"199.00","source":"platform",
                      "product_name":"Linen shirt","attribute":"size:L"}],
            "onlineCoupons":[{"type":"cash","key_no":5,"coupon_code":"CP5","name":"5 off","describe":"cash 5","isCheck":0},
                             {"type":"cash","key_no":20,"coupon_code":"CP20","name":"20 off","describe":"cash 20","isCheck":1}]}]})");
        // The id 11 returns in the submitted order and the area code 100 in the freight request,
        // so both checks depend on this address.
        answer("member/fetch/address", R"({"code":200,"address":[{"member_address_id":11,"is_default":2,"name":"Li Lei",
            "phone":"13912345678","province":"Zhejiang","city":"Hangzhou","area":"Xihu","street":"Wensan Road",
            "detail":" 8","area_code":100}]})");
        // Freight is keyed by the merchant_id of the split reply, 3; the order is expected to send
        // this map back as the same text.
        answer("plumora/order/freight", R"({"code":200,"merchant_freight":{"3":"10.00"},"total_freight":"10.00"})");
        // 403.00 is the total with the smaller coupon, 2 × 199 + 10 − 5. The order_id 501 is the
        // one the detail and refund requests must name later, while the cashier holds the
        // order_no.
        answer("plumora/order/add", R"({"code":200,"order_no":"NO1","sub_order_no":"SUB1","total_pay_amount":"403.00",
            "has_hwht_order":0,"order_items":[{"order_id":501}]})");
        // Each client's sandbox order, as the service makes them.
        service.on("plumora/order/pay", [](const StandInRequest& r) {
            // The shape of result depends on the client. Ways 1 and 3 are matched by name, and any
            // other value, such as Alipay's 2, gets the last reply.
            const std::string way = r.parameters["pay_way"];
            if (way == "1")
                return StandInReply::json(R"({"code":200,"result":{"partnerid":"1900000109","prepayid":"wx-NO1",
                    "noncestr":"5K8264ILTKCH16CQ","timestamp":1482200000,"package":"Sign=WXPay","app_signature":"C380BEC2"}})");
            if (way == "3") return StandInReply::json(R"({"code":200,"result":{"traceid":"201612201012450000001"}})");
            return StandInReply::json(R"({"code":200,"result":{"partner":"2088101122136241","seller_id":"pay@molvane.example",
                "out_trade_no":"NO1","subject":"Linen shirt","body":"","notify_url":"http://api.molvane.example/notify",
                "amount":"388.00"}})");
        });
        // The order as the service keeps it: unpaid until a client has paid, then as it moves on.
        service.on("plumora/order/detail", [this](const StandInRequest&) {
            // The order's text is built at the time of the request, so a change of paid or
            // statusAfterPayment shows in the next answer without installing the handler again.
            return StandInReply::json(R"({"code":200,"order":)" + order() + "}");
        });
        service.on("plumora/order/list", [this](const StandInRequest&) {
            return StandInReply::json(R"({"code":200,"order":[)" + order() + "]}");
        });
        answer("plumora/order/return_apply", R"({"code":200,"message":"Request received"})");
        // A fatal failure in SetUp keeps the test body from running, so a refused registration
        // shows here and not as a puzzling payment failure.
        ASSERT_TRUE(WXApi::registerApp(Settings::shared().string("wechat_app_id"), "Plumora"));
        // The clients bring their answers back to the running app, as the phone does.
        ReturnToApplication::setOpener([this](const NSURL& url, const std::string& source) {
            // The client's answer goes in through the delegate's openURL, so the app's own
            // handling of the return is part of what is tested.
            delegate->openURL(*UIApplication::sharedApplication(), url, source, Value());
        });
    }
    void TearDown() override {
        // The opener captures this and is held outside the fixture, so it is dropped before the
        // base class takes the app down. The clients' chosen answers are also set through static
        // calls and are reset for the next test.
        ReturnToApplication::setOpener(nullptr);
        LocalAlipay::reset();
        LocalWeChat::reset();
        LocalUnionPay::reset();
        BuyRoadFixture::TearDown();
    }

    static std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }
    static std::shared_ptr<AVCaptureDevice> camera() { return AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo); }

    // Empty means nothing was added yet, and the cart list then answers with an empty cart.
    std::string cartSku;
    std::string cartQuantity;
    // While this is false the order waits for payment, whatever statusAfterPayment says.
    bool paid = false;
    // Moved on by fromSuccessToRefund to stand for delivery and refund; it counts only once paid
    // is true.
    NSInteger statusAfterPayment = OrderRecord::kWaitingForDelivery;

    std::string order() const {
        const NSInteger status = paid ? statusAfterPayment : OrderRecord::kWaitingForPayment;
        return R"({"order_id":501,"order_no":"NO1","sub_order_no":"SUB1","order_status":)" + std::to_string(status) +
               R"(,"source":"platform","total_pay_amount":"388.00","freight":"10.00","coupon_amount":"20.00",
                 "delivery_way":0,"delivery_day":3,"consignee_name":"Li Lei","mobile_phone_number":"13912345678",
                 "delivery_address":"Wensan Road 8, Hangzhou","is_need_invoice":false,"created_at":"2016-12-25 10:00:00",
                 "goods":[{"goods_id":1024,"sku_code":"A02","quantity":2,"product_name":"Linen shirt","sale_price":"199.00",
                           "source":"platform","merchant_name":"Linen House","attribute":"size:L"}]})";
    }
    bool showsStatus(NSInteger status) const {
        // Looks for the localized text on the screen and not for a code in the model, so it proves
        // what the shopper reads.
        return driver.find(ViewQuery::text(localized(OrderRecord::statusTextKey(status)))) != nullptr;
    }

    // Moves the clock a frame at a time until done; each frame is read on its thread, and what its
    // reading asked answered, before the next one comes.
    bool framesUntil(const std::function<bool()>& done, int frames = 300) {
        // The limit counts frames of simulated time, so a label that is never recognised ends in
        // false instead of a hang.
        for (int i = 0; i < frames; ++i) {
            driver.pump(AVCaptureSession::frameInterval);
            driver.runUntilQuiet();
            if (done()) return true;
        }
        // With zero frames the loop does nothing and the condition alone decides.
        return done();
    }

    // Home → scan button → the label in the camera → the goods it names.
    std::shared_ptr<GoodsDetailViewController_iPhone> scanTheLabel(const std::shared_ptr<HomeViewController_iPhone>& home) {
        EXPECT_TRUE(driver.tap(home->scanButton()));
        driver.pump(UIViewController::kTransitionDuration);
        const auto scanner = std::dynamic_pointer_cast<QRDetectViewController_iPhone>(top());
        EXPECT_TRUE(scanner);
        if (!scanner) return nullptr;
        // The label is shown only once the session runs, so framesUntil spends its frames on a
        // scanner that can read them.
        EXPECT_TRUE(driver.runUntil([&] { return scanner->session()->isRunning(); }));
        camera()->setFrames({barCodePicture(kBarCode)});
        // A recognised label is noticed by the scanner no longer being the top screen; which
        // screen came instead is left to the cast at the end.
        EXPECT_TRUE(framesUntil([&] { return top() != scanner; }));
        // The frames belong to the camera and outlast this scanner. If the label stayed, the next
        // client's round would open its scanner on it instead of on blank paper.
        camera()->setFrames({blankPicture()});
        driver.pump(UIViewController::kTransitionDuration);
        settle();
        // Null when another screen is on top, for example when the lookup failed; the caller
        // checks for it.
        return std::dynamic_pointer_cast<GoodsDetailViewController_iPhone>(top());
    }
    std::shared_ptr<CashViewController_iPhone> roadToCashier(const std::shared_ptr<HomeViewController_iPhone>& home,
                                                             const char* shots);
    void fromSuccessToRefund();
    void chooseDeliveryCouponAndInvoice(const std::shared_ptr<OrderConfirmViewController_iPhone>& confirm);
};

// The road as far as the cashier, every request checked on the way.
std::shared_ptr<CashViewController_iPhone> ScanRoadTest::roadToCashier(const std::shared_ptr<HomeViewController_iPhone>& home,
                                                                       const char* shots) {
    // Without a prefix no pictures are taken, so later rounds don't write over those of the first.
    const auto shot = [&](const std::string& name) {
        if (shots) driver.savePNG(std::string(shots) + name);
    };
    const auto goods = scanTheLabel(home);
    EXPECT_TRUE(goods) << top()->className();
    // gtest's fatal assertions need a function returning void, so here a failed step is recorded
    // with EXPECT and the road ends with nullptr.
    if (!goods) return nullptr;
    const auto looked = service.requestsTo("plumora/goods/scan_buy");
    // Exactly one: the label stays in view for several frames, and a second lookup would mean that
    // one code was handled twice. The count starts at the clearRequests before this round.
    EXPECT_EQ(looked.size(), 1u);
    if (!looked.empty()) {
        // The whole text is compared, so the order of the parameters counts too. The 42 is the
        // member signed in by the test.
        EXPECT_EQ(looked[0].parameterText, "user_id=42&c=6901234567892&lo=0.000000&la=0.000000&type=0");
    }
    EXPECT_EQ(tabStack(0)->viewControllers().size(), 2u) << "the goods took the scanner's place";
    shot("01-goods");

    // The size sheet: L, one more, into the cart.
    EXPECT_TRUE(driver.tap(goods->addToCartButton()));
    driver.pump(1);
    const auto sheet = driver.find<GoodsSKUView_iPhone>();
    EXPECT_TRUE(sheet);
    if (!sheet) return nullptr;
    // Group 0, value 1 is size L, the SKU A02 of kGoods. One press of plus then takes the quantity
    // from 1 to 2, as the cart request must show.
    EXPECT_TRUE(driver.tap(sheet->valueButton(0, 1)));
    EXPECT_TRUE(driver.tap(sheet->plusButton()));
    shot("02-sku");
    EXPECT_TRUE(driver.tap(sheet->confirmButton()));
    driver.pump(1);
    settle();
    const auto added = service.requestsTo("plumora/cart/add");
    EXPECT_EQ(added.size(), 1u);
    if (!added.empty()) {
        EXPECT_EQ(added[0].parameterText, "user_id=42&access_token=T0K3N-of-the-member&goods_id=1024&sku_code=A02&quantity=2");
    }
    EXPECT_FALSE(driver.find<GoodsSKUView_iPhone>());

    // The goods' cart item: the cart with what was added, settled.
    // The bar's cart item.
    EXPECT_FALSE(touchesBlocked());
    EXPECT_TRUE(driver.tap(goods->toolBarView()->viewWithTag(GoodsDetailViewController_iPhone::kCartItemTag)));
    driver.pump(1);
    settle();
    const auto cart = std::dynamic_pointer_cast<ShoppingCartViewController_iPhone>(top());
    EXPECT_TRUE(cart) << top()->className();
    if (!cart) return nullptr;
    shot("03-cart");
    EXPECT_TRUE(driver.tap(cart->settleButton()));
    driver.pump(1);
    settle();
    const auto split = service.requestsTo("plumora/order/split_parcel");
    EXPECT_EQ(split.size(), 1u);
    if (!split.empty()) {
        // Goods id, SKU code and quantity, joined by underscores. The SKU and quantity come from
        // the cart list, which returns what the add request stored.
        EXPECT_EQ(split[0].parameters["goods_code"], "1024_A02_2");
    }

    // Confirmation: the default address, its freight, the shop's coupon; submitted.
    const auto confirm = std::dynamic_pointer_cast<OrderConfirmViewController_iPhone>(top());
    EXPECT_TRUE(confirm) << top()->className();
    if (!confirm) return nullptr;
    shot("04-confirmation");
    const auto addresses = service.requestsTo("member/fetch/address");
    EXPECT_EQ(addresses.size(), 1u);
    if (!addresses.empty()) {
        EXPECT_EQ(addresses[0].parameterText, "member_id=42&address_type=0");
    }
    // The freight of the default address's area.
    const auto freight = service.requestsTo("plumora/order/freight");
    EXPECT_FALSE(freight.empty());
    if (!freight.empty()) {
        // Freight may be asked more than once while the page settles, so only the last request has
        // to be for the default address.
        EXPECT_EQ(freight.back().parameterText, "area_id=100&goods_code=1024_A02_2&delivery_way=0");
    }
    // Two shirts at 199, 10 freight, less the 20 of the coupon the service had chosen. The sign is
    // U+FFE5, the full-width yen sign.
    EXPECT_EQ(confirm->totalLabel()->text(), "\uFFE5" "388");
    // A fatal assertion inside leaves only that function, and this one goes on; the total on the
    // next line then tells whether the choices took effect.
    chooseDeliveryCouponAndInvoice(confirm);
    EXPECT_EQ(confirm->totalLabel()->text(), "\uFFE5" "403") << "the smaller coupon";
    shot("04b-confirmation-chosen");
    EXPECT_TRUE(driver.tap(confirm->paymentButton()));
    driver.pump(1);
    settle();
    const auto submitted = service.requestsTo("plumora/order/add");
    EXPECT_EQ(submitted.size(), 1u);
    if (!submitted.empty()) {
        const auto& p = submitted[0].parameters;
        EXPECT_EQ(p["goods_code"], "1024_A02_2");
        EXPECT_EQ(p["delivery_address_id"], "11");
        EXPECT_EQ(p["merchant_freight"], R"({"3":"10.00"})");
        EXPECT_EQ(p["delivery_way"], "0");
        EXPECT_EQ(p["delivery_day"], "3");
        // The coupon is keyed by the merchant id 3. CP5 here proves that the tap in the panel
        // replaced the preselected CP20.
        EXPECT_EQ(p["online_coupons[3][promo_no]"], "CP5");
        EXPECT_EQ(p["online_coupons[3][par_value]"], "5");
        EXPECT_EQ(p["is_need_invoice"], "1");
        EXPECT_EQ(p["invoice_title"], "Dorvinth Ltd");
        EXPECT_EQ(p["invoice_content_type"], "3");
    }
    const auto cashier = std::dynamic_pointer_cast<CashViewController_iPhone>(top());
    EXPECT_TRUE(cashier) << top()->className();
    if (cashier) {
        EXPECT_EQ(cashier->orderId(), "NO1");
    }
    shot("05-cashier");
    return cashier;
}

// The confirmation's rows, as a person goes through them: the delivery way, the smaller coupon, and a
// company invoice for household goods.
void ScanRoadTest::chooseDeliveryCouponAndInvoice(const std::shared_ptr<OrderConfirmViewController_iPhone>& confirm) {
    // A row of the confirmation, brought into view and tapped.
    const auto tapRow = [&](NSInteger section, NSInteger row) {
        // A table view gives a cell only for a row on screen, so the row is scrolled in first.
        // NSIndexPath takes the row before the section, the reverse of this lambda.
        confirm->tableView()->scrollToRowAtIndexPath(NSIndexPath(row, section), UITableViewScrollPosition::Middle, false);
        driver.runUntilIdle();
        const auto cell = confirm->tableView()->cellForRowAtIndexPath(NSIndexPath(row, section));
        return cell && driver.tap(cell);
    };
    // Every group ships to pickup points too, so the way is asked by a sheet: home delivery kept.
    ASSERT_TRUE(tapRow(0, 0));
    driver.pump(0.5);
    ASSERT_TRUE(driver.find(ViewQuery::text(localized("SelfDelivery"))));
    ASSERT_TRUE(driver.pressAlertButton(localized("HomeDelivery")));
    driver.pump(0.5);
    ASSERT_EQ(top(), confirm);

    // The shop's coupon row, under its one goods and two more rows.
    ASSERT_TRUE(driver.find(ViewQuery::text("cash 20").within(confirm->view())));
    ASSERT_TRUE(tapRow(2, 4));
    driver.pump(0.6);
    const auto panel = confirm->usedCouponListView();
    ASSERT_TRUE(panel && !panel->isHidden());
    // The panel's first row is CP5, the first coupon of the split reply. Choosing it raises the
    // total by 15, from 388 to 403.
    const auto smaller = panel->tableView()->cellForRowAtIndexPath(NSIndexPath(0, 0));
    ASSERT_TRUE(smaller && driver.tap(smaller));
    ASSERT_TRUE(driver.tap(panel->closeButton()));
    driver.pump(0.6);

    ASSERT_TRUE(tapRow(3, 0));
    driver.pump(1);
    const auto form = std::dynamic_pointer_cast<InvoiceViewController_iPhone>(top());
    ASSERT_TRUE(form) << top()->className();
    ASSERT_TRUE(driver.tap(form->needInvoiceSwitch()));
    driver.pump(0.35);
    ASSERT_TRUE(driver.tap(form->invoiceTitleTextField()));
    // Cleared first, so that the typed name is the whole title and not added to text already in
    // the field.
    form->invoiceTitleTextField()->setText("");
    ASSERT_TRUE(driver.type("Dorvinth Ltd"));
    // Editing ends before the table is scrolled, so the keyboard doesn't cover the row tapped
    // next.
    form->view()->endEditing(true);
    driver.pump(0.5);
    // Row 3 of section 2 is household goods, which the submitted order carries as
    // invoice_content_type 3.
    form->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(3, 2), UITableViewScrollPosition::Middle, false);
    driver.runUntilIdle();
    const auto household = form->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 2));
    ASSERT_TRUE(household);
    // The choice is made on the radio button inside the cell, found by its tag, not on the cell
    // itself.
    ASSERT_TRUE(driver.tap(household->contentView()->viewWithTag(InvoiceViewController_iPhone::kRadioButtonTag)));
    ASSERT_TRUE(driver.tap(ViewQuery::text(localized("Confirm")).within(form->view())));
    driver.pump(1);
    ASSERT_EQ(top(), confirm);
    settle();
}

// Scan → goods → SKU → cart → confirmation → cashier, paid by each client in turn. Before paying, the
// client's cancel and its failure each leave the order unpaid (nothing asks the service whether it was
// paid) and the cashier open for another try.
TEST_F(ScanRoadTest, ALabelInTheCameraLeadsThroughTheCartToTheCashierAndEachClientsPayment) {
    signIn(42);
    const auto home = showTabs();
    ASSERT_TRUE(home);
    struct Case {
        const char* client;
        NSInteger row;   // the cashier's rows with WeChat installed: WeChat, Alipay, UnionPay
        const char* payWay;
        // Each one only sets the answer the client will give when it is next opened; the tap on
        // the cashier's row comes after.
        std::function<void()> cancel, fail, pay;
    };
    // The pay_way is the row plus one: row 1 sends 2, row 0 sends 1, row 2 sends 3. The first
    // entry is also the one that takes pictures and goes on to the refund, so moving entries
    // changes which client does that.
    const Case cases[] = {
        {"Alipay", 1, "2", [] { LocalAlipay::setResultStatus("6001"); }, [] { LocalAlipay::setResultStatus("4000"); },
         [] { LocalAlipay::setResultStatus("9000"); }},
        {"WeChat Pay", 0, "1", [] { LocalWeChat::setErrCode(WXErrCodeUserCancel); },
         [] { LocalWeChat::setErrCode(WXErrCodeCommon); }, [] { LocalWeChat::setErrCode(WXSuccess); }},
        {"UnionPay", 2, "3", [] { LocalUnionPay::setResult("cancel"); }, [] { LocalUnionPay::setResult("fail"); },
         [] { LocalUnionPay::setResult("success"); }},
    };
    // Taken by reference, because the first round is recognised by comparing the address of c with
    // the start of the array; a copy would never match.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        // Counts such as "exactly one add" are meant per round, so the requests are cleared, the
        // cart emptied and the order made unpaid before the road starts again.
        service.clearRequests();
        cartSku.clear();
        paid = false;
        const auto cashier = roadToCashier(home, &c == cases ? "scan-road-" : nullptr);
        ASSERT_TRUE(cashier);
        const auto payRow = [&] {
            const auto cell = cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(c.row, 0));
            return cell && driver.tap(cell);
        };
        // Both tries use the same cashier as the payment after them, which proves that it stays
        // usable: still on top, with touches free.
        for (const auto& unpaid : {c.cancel, c.fail}) {
            unpaid();
            ASSERT_TRUE(payRow());
            settle();
            EXPECT_EQ(top(), cashier);
            EXPECT_TRUE(service.requestsTo("plumora/order/detail").empty());
            EXPECT_FALSE(touchesBlocked());
        }
        c.pay();
        // Set before the tap, because the order is asked for as soon as the client's success comes
        // back, and it must read as paid by then.
        paid = true;
        ASSERT_TRUE(payRow());
        settle();
        const auto pays = service.requestsTo("plumora/order/pay");
        // One request each for the cancel, the failure and the payment: each try asks for a new
        // client order instead of reusing the last.
        ASSERT_EQ(pays.size(), 3u);
        for (const auto& pay : pays) EXPECT_EQ(pay.parameters["pay_way"], c.payWay);
        const auto asked = service.requestsTo("plumora/order/detail");
        // Only the success leads to asking for the order, and once. The id is the 501 from the
        // reply to the submitted order, not the NO1 held by the cashier.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].parameterText, "user_id=42&access_token=T0K3N-of-the-member&order_id=501");
        ASSERT_TRUE(std::dynamic_pointer_cast<PaymentSucceedViewController_iPhone>(top())) << top()->className();
        EXPECT_FALSE(touchesBlocked());
        EXPECT_FALSE(loadingOnScreen());
        if (&c == cases) {
            driver.savePNG("scan-road-06-paid");
            fromSuccessToRefund();
        }
        // Back to the home page, where the next round looks for the scan button.
        tabStack(0)->popToRootViewControllerAnimated(false);
        settle();
    }
}

// The success page's order → its detail; once delivered and received, a refund is applied for and the
// order's detail shows it in refund.
void ScanRoadTest::fromSuccessToRefund() {
    ASSERT_TRUE(driver.tapText(localized("ViewOrder")));
    driver.pump(1);
    settle();
    auto list = std::dynamic_pointer_cast<OrdersViewController_iPhone>(top());
    ASSERT_TRUE(list) << top()->className();
    EXPECT_EQ(list->state(), OrderRecord::kWaitingForDelivery);
    const auto listed = service.requestsTo("plumora/order/list");
    ASSERT_FALSE(listed.empty());
    // This must be read before openOrder runs, since that clears the recorded requests.
    EXPECT_EQ(listed.back().parameters["order_status"], "2");
    EXPECT_EQ(listed.back().parameters["page_index"], "0");

    // Captures list by reference, so after list is assigned again below it taps in the new list.
    // Clearing first lets it demand exactly one detail request for each opening.
    const auto openOrder = [&] {
        service.clearRequests();
        const auto row = list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
        EXPECT_TRUE(row && driver.tap(row));
        driver.pump(1);
        settle();
        const auto detail = std::dynamic_pointer_cast<OrderDetailViewController_iPhone>(top());
        EXPECT_TRUE(detail) << top()->className();
        const auto asked = service.requestsTo("plumora/order/detail");
        EXPECT_EQ(asked.size(), 1u);
        if (!asked.empty()) {
            EXPECT_EQ(asked[0].parameters["order_id"], "501");
        }
        return detail;
    };
    auto detail = openOrder();
    ASSERT_TRUE(detail);
    EXPECT_TRUE(showsStatus(OrderRecord::kWaitingForDelivery));
    driver.savePNG("scan-road-07-order");
    ASSERT_TRUE(tapBack());

    // Delivered and received: the completed order offers its refund.
    statusAfterPayment = OrderRecord::kCompleted;
    detail = openOrder();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(driver.isOnScreen(detail->refundButton()));
    ASSERT_TRUE(driver.tap(detail->refundButton()));
    driver.pump(1);
    const auto refund = std::dynamic_pointer_cast<RefundViewController_iPhone>(top());
    ASSERT_TRUE(refund) << top()->className();
    ASSERT_TRUE(driver.tap(refund->refundReasonTextfield()));
    driver.pump(0.6);
    const auto picker = driver.find<ReasonPickerView_iPhone>();
    ASSERT_TRUE(picker);
    // Row 1 is sent as return_type=2 in the application below, so the types count from one.
    const auto reason = picker->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    ASSERT_TRUE(reason && driver.tap(reason));
    ASSERT_TRUE(driver.tap(picker->confirmButton()));
    driver.pump(0.6);
    driver.savePNG("scan-road-08-refund");
    // Changed before the submit, so whatever the app loads after the application already finds the
    // order in refund.
    statusAfterPayment = OrderRecord::kInRefunding;
    ASSERT_TRUE(driver.tap(refund->submitButton()));
    driver.pump(1);
    settle();
    const auto applied = service.requestsTo("plumora/order/return_apply");
    ASSERT_EQ(applied.size(), 1u);
    // The second reason of the sheet.
    EXPECT_EQ(applied[0].parameterText, "user_id=42&access_token=T0K3N-of-the-member&order_id=501&return_type=2");

    // Back on the list of orders waiting for delivery; the order's detail shows it in refund.
    // The scanned goods lies under the list, so a fresh list stands on it.
    list = std::dynamic_pointer_cast<OrdersViewController_iPhone>(top());
    ASSERT_TRUE(list) << top()->className();
    EXPECT_EQ(list->state(), OrderRecord::kWaitingForDelivery);
    // Home, the scanned goods and the list: the cashier, the success page and the refund form are
    // no longer in the stack.
    EXPECT_EQ(tabStack(0)->viewControllers().size(), 3u);
    EXPECT_TRUE(tabStack(0)->viewControllers()[1]->isMemberOfClass("GoodsDetailViewController_iPhone"));
    detail = openOrder();
    ASSERT_TRUE(detail);
    EXPECT_TRUE(showsStatus(OrderRecord::kInRefunding));
    // An order already in refund offers no second one: the button is taken out of its view, not
    // merely disabled.
    EXPECT_FALSE(detail->refundButton()->superview());
    driver.savePNG("scan-road-09-in-refund");
    EXPECT_FALSE(touchesBlocked());
    EXPECT_FALSE(loadingOnScreen());
}

}  // namespace
