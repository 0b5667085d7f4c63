#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate_iPhone.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponNotificationNames.h"
#include "coupons/CouponQrCodeTableViewCell_iPhone.h"
#include "coupons/CouponVIPCardQRCodeView_iPhone.h"
#include "coupons/OverLayerAddEffectView.h"
#include "coupons/RefundDetailViewController_iPhone.h"
#include "coupons/ShopListTableViewCell_iPhone.h"
#include "coupons/ShopListViewController_iPhone.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIWindow.h"
#include "tests/coupons/CouponDetailFixture.h"
#include "tests/coupons/QRCodeReading.h"

namespace {

class CouponDetailTest : public CouponDetailFixture {
protected:
    std::shared_ptr<CouponDetailViewController_iPhone> showStoreDetail(const std::string& reply, const std::string& id = "12",
                                                                       const std::string& code = "", const std::string& order = "") {
        // The reply has to be in place first: showDetail returns after the first load has settled,
        // so a reply registered later would miss it.
        answerDetail(reply);
        return showDetail<CouponDetailViewController_iPhone>(id, code, order);
    }
    static bool hasRightItem(const std::shared_ptr<UIViewController>& screen) {
        return screen->navigationItem()->rightBarButtonItem() != nullptr;
    }
};

// Calls the static rule without a screen, so the order in which the keys outrank each other can be
// pinned case by case. The numbers it returns are the ones the layout tests use below.
TEST(CouponStateRuleTest, OwnershipThenCardLevelsDecideTheState) {
    struct Case {
        const char* json;
        bool signedIn;
        NSInteger state;
    };
    // Signed out gives 0 whatever the coupon says. With a code, cp_status 1 (5) beats a refund
    // (4), a refund beats a timeout (6), a timeout beats an order id (2), and a code alone gives
    // 3. A code may be a string or a whole number, but 8.8 does not count as one. Without a code
    // the card decides: card 2 against "3" gives 1, card 3 against "1" gives 0, a missing card
    // against "2,3" gives 1. A missing level list lets card 1 through, while an empty list does
    // not.
    const std::vector<Case> cases = {
        {R"({"cp_code":"A1","cp_status":1,"order_id":"9"})", false, 0},
        {R"({"cp_code":"A1","cp_status":1,"is_refund":1,"timeout":1})", true, 5},
        {R"({"cp_code":"A1","is_refund":1,"timeout":1})", true, 4},
        {R"({"cp_code":"A1","timeout":1,"order_id":"9"})", true, 6},
        {R"({"cp_code":"A1","order_id":"CO1"})", true, 2},
        {R"({"cp_code":"A1","order_id":77})", true, 2},
        {R"({"cp_code":"A1"})", true, 3},
        {R"({"cp_code":8800123})", true, 3},
        {R"({"cp_code":8.8})", true, 0},
        {R"({"cp_code":"","my_card_type":2,"cp_join_card_type":"3"})", true, 1},
        {R"({"my_card_type":2,"cp_join_card_type":"2,3"})", true, 0},
        {R"({"my_card_type":3,"cp_join_card_type":"1"})", true, 0},
        {R"({"cp_join_card_type":"2,3"})", true, 1},
        {R"({"my_card_type":7,"cp_join_card_type":"1"})", true, 0},
        {R"({"my_card_type":1})", true, 0},
        {R"({"my_card_type":1,"cp_join_card_type":""})", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(CouponDetailBaseViewController_iPhone::couponStateForInfo(Value::JSONObjectWithData(c.json), c.signedIn), c.state);
    }
}

// Loads one coupon per case in the same signed-in session and compares the whole layout with the
// state: rows, footer, buttons, table height and header cell.
TEST_F(CouponDetailTest, TheStateLaysOutSectionsFooterAndButtons) {
    struct Case {
        const char* name;
        std::string extra;
        NSInteger state;
        std::vector<NSInteger> rows;
        const char* takeTitle;   // nullptr: no take button
        bool takeEnabled;
        bool refund;
        bool rightItem;
        bool vip;
    };
    // The first section gains a QR row once there is a code, and the second gains a refund row
    // when is_refund is 1, even for the used coupon in state 5. State 1 adds a fourth section of
    // two rows. In the button title, sold out wins over a card level that is too low. The level
    // title follows the lowest card listed: "2,3" gives the Yin title, "3" the Jin one. "owned"
    // differs from "bought" by having no order id, and so has no refund button.
    const std::vector<Case> cases = {
        {"takeable", "", 0, {1, 2, 2}, "TakeNow", true, false, true, false},
        {"paid", R"(,"cp_type":"cash","is_need_buy":1)", 0, {1, 2, 2}, "PurchaseNow", true, false, true, false},
        {"card level", R"(,"my_card_type":2,"cp_join_card_type":"3")", 1, {1, 2, 2, 2}, "JinCardToTakeCoupon", false, false, true, false},
        {"no card", R"(,"my_card_type":0,"cp_join_card_type":"2,3")", 1, {1, 2, 2, 2}, "YinCardToTakeCoupon", false, false, true, false},
        {"sold out, card level", R"(,"get_over":1,"my_card_type":2,"cp_join_card_type":"3")", 1, {1, 2, 2, 2}, "HasBeenRobbed", false, false, true, false},
        {"paid, sold out", R"(,"cp_type":"cash","is_need_buy":1,"get_over":1)", 0, {1, 2, 2}, "HasBeenRobbed", false, false, true, false},
        {"bought", kOwned, 2, {2, 2, 2}, nullptr, false, true, false, true},
        {"owned", R"(,"cp_code":"8800123")", 3, {2, 2, 2}, nullptr, false, false, false, true},
        {"refunded", kRefunded, 4, {2, 3, 2}, nullptr, false, false, false, false},
        {"used", R"(,"cp_code":"8800123","cp_status":1,"is_refund":1)", 5, {2, 3, 2}, nullptr, false, false, false, false},
        {"expired", R"(,"cp_code":"8800123","timeout":1)", 6, {2, 2, 2}, nullptr, false, false, false, false},
    };
    signInMember();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto screen = showStoreDetail(detailReply(c.extra));
        EXPECT_EQ(screen->couponState(), c.state);
        EXPECT_EQ(rowsPerSection(screen), c.rows);
        const auto table = screen->tableView();
        // States 0 to 2 have a take or refund button in this footer, so it is 64 high; the later
        // states shrink it to 0.01. It stays with section 2 even in state 1, where another section
        // follows.
        EXPECT_DOUBLE_EQ(table->rectForFooterInSection(2).size.height, c.state <= 2 ? 64 : 0.01);
        // Brings the footer into view before its buttons are looked up.
        scrollToEnd(table);
        if (c.takeTitle) {
            ASSERT_TRUE(screen->takeButton());
            EXPECT_EQ(screen->takeButton()->titleForState(UIControlStateNormal), localized(c.takeTitle));
            EXPECT_EQ(screen->takeButton()->isEnabled(), c.takeEnabled);
        }
        EXPECT_EQ(screen->refundButton() != nullptr, c.refund);
        EXPECT_EQ(hasRightItem(screen), c.rightItem);
        EXPECT_EQ(!screen->vipButton()->isHidden(), c.vip);
        // The member card button sits below the table, which gives up 52 points for it. When the
        // button is hidden the table must take the full height back.
        EXPECT_DOUBLE_EQ(table->frame().size.height, screen->view()->bounds().size.height - (c.vip ? 52 : 0));
        // The ticket is the detail header of a coupon owned or not; the QR row carries the code and the state.
        const auto ticket = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(cellAt(screen, 0, 0));
        ASSERT_TRUE(ticket);
        EXPECT_EQ(ticket->cellType(), c.state >= 2 ? 3 : 1);
        if (c.state >= 2) {
            const auto qr = std::dynamic_pointer_cast<CouponQrCodeTableViewCell_iPhone>(cellAt(screen, 0, 1));
            ASSERT_TRUE(qr);
            EXPECT_EQ(qr->couponCode(), "8800123");
            EXPECT_EQ(qr->couponStatus(), c.state);
        }
        // Removes the screen and lets pending work finish, so the next case starts with an empty
        // stack and one live detail screen.
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// The reply carries a code and an order, which would mean state 2 for a member. Signed out it must
// still show as takeable, and both the take button and the coupon button must lead to the login
// question instead of acting.
TEST_F(CouponDetailTest, NobodySignedInSeesATakeableCouponAndIsAskedToSignIn) {
    const auto screen = showStoreDetail(detailReply(kOwned));
    EXPECT_EQ(screen->couponState(), 0);
    const auto request = standIn.requestsTo(kDetail);
    ASSERT_EQ(request.size(), 1u);
    // User id 0 stands for nobody signed in. Order and code are sent empty because the screen was
    // given just the coupon id; the values in the reply come too late for this first request.
    EXPECT_EQ(request[0].parameterText, "user_id=0&cp_id=12&order_id=&cp_code=&coupon_source=offline");
    ASSERT_TRUE(driver.tap(screen->takeButton()));
    ASSERT_FALSE(delegate->loginQuestions.empty());
    EXPECT_TRUE(delegate->loginQuestions.back()) << "the login screen is asked for";
    ASSERT_TRUE(driver.tap(screen->couponButton()));
    EXPECT_TRUE(delegate->loginQuestions.back());
    waitForRequests();
    // Asking for the login must neither send a take nor leave the detail screen.
    EXPECT_TRUE(standIn.requestsTo(kTake).empty());
    EXPECT_EQ(topScreen(), screen);
}

// Follows one successful take from the tap to the end of the animation: touches blocked, reply,
// notification, reload, flight to the coupon button, touches free again.
TEST_F(CouponDetailTest, ATakeBlocksTouchesUntilItsReplyFliesTheCouponAndReloads) {
    signInMember();
    const auto screen = showStoreDetail(detailReply());
    // Drops the request of the first load, so the single detail request counted later is the
    // reload.
    standIn.clearRequests();
    int notices = 0;
    NSNotificationCenter::defaultCenter().addObserver(screen, kUserCouponsDidChangeNotificationName, nullptr,
                                                      [&](const NSNotification&) { ++notices; });
    // Holds the reply for one second of the driver's clock, which leaves a moment in which the
    // take is sent but unanswered. The block can be observed only then.
    standIn.on(kTake, [](const StandInRequest&) { return Reply::json(R"({"code":200})").delayedOnClock(1.0); });
    ASSERT_TRUE(driver.tap(screen->takeButton()));
    ASSERT_TRUE(waitForHeld(1));
    EXPECT_TRUE(ignoringTouches()) << "while the take is on its way";
    driver.pump(1.0);
    waitForRequests();
    // This asks about the screen's own block, which ends with the reply. The wider ignoringTouches
    // is asked again after the flight, at the end of the test.
    EXPECT_FALSE(screen->isBlockingTouches());
    const auto take = standIn.requestsTo(kTake);
    ASSERT_EQ(take.size(), 1u);
    EXPECT_EQ(take[0].parameterText, "user_id=42&access_token=t0k3n&cp_id=12&source=offline");
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(standIn.requestsTo(kDetail).size(), 1u) << "the screen reloads on its own notification";
    const auto flight = driver.find<OverLayerAddEffectView>(ViewQuery().includingOffscreen());
    ASSERT_TRUE(flight);
    // The flight's end point is in window coordinates, so the middle of the button is converted
    // with a null view, which in UIKit means the window. Half a point of difference is allowed for
    // rounding.
    const CGRect button = screen->couponButton()->bounds();
    const CGPoint target = screen->couponButton()->convertPointToView(CGPointMake(CGRectGetMidX(button), CGRectGetMidY(button)), nullptr);
    EXPECT_NEAR(flight->endCenterPoint().x, target.x, 0.5);
    EXPECT_NEAR(flight->endCenterPoint().y, target.y, 0.5);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("has_coupon_in_my_coupons"));
    // By 2.1 seconds the coupon button must have its selected picture, and a further second must
    // be enough for touches to be accepted again.
    driver.pump(2.1);
    EXPECT_EQ(screen->couponButton()->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_mycoupon_selected"));
    driver.pump(1.0);
    EXPECT_FALSE(ignoringTouches());
}

// A block that is never lifted would leave the app deaf to touches, so each way a take can end
// without success is tried: a refusal, a gateway error, a dropped connection, and a screen that is
// popped before the answer.
TEST_F(CouponDetailTest, NoTouchBlockOutlivesAFailedTakeOrAScreenThatWent) {
    signInMember();
    for (const auto& reply : {Reply::json(R"({"code":500,"message":"None left"})"), Reply::status(502), Reply::closeConnection()}) {
        // Clears the tip of the previous round; otherwise "None left" from the first reply could
        // be read again in the rounds that expect an empty text.
        TipsHUD_iPhone::resetForTesting();
        const auto screen = showStoreDetail(detailReply());
        standIn.on(kTake, [reply](const StandInRequest&) { return reply; });
        ASSERT_TRUE(driver.tap(screen->takeButton()));
        waitForRequests();
        driver.pump(0.5);
        EXPECT_FALSE(screen->isBlockingTouches());
        EXPECT_FALSE(ignoringTouches());
        // The refusal arrives as HTTP 200 with code 500 in its JSON, so it has a message to show.
        // The 502 and the closed connection carry none.
        EXPECT_EQ(tipText(), reply.statusCode() == 200 && !reply.closesConnection() ? "None left" : "")
            << "a transport failure shows nothing";
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }

    // The screen goes while its take is held: the block goes with it.
    auto screen = showStoreDetail(detailReply());
    standIn.on(kTake, [](const StandInRequest&) { return Reply::json(R"({"code":200})").delayedOnClock(5.0); });
    ASSERT_TRUE(driver.tap(screen->takeButton()));
    ASSERT_TRUE(waitForHeld(1));
    EXPECT_TRUE(ignoringTouches());
    navigation->popViewControllerAnimated(false);
    // The weak pointer is taken before the test lets go of its own reference. If it has expired
    // afterwards, neither the held request nor an observer is keeping the screen alive.
    std::weak_ptr<CouponDetailViewController_iPhone> gone = screen;
    screen.reset();
    driver.runUntilIdle();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(ignoringTouches());
    // Releases the reply after its screen is gone. The late answer must not bring the block back.
    driver.pump(5.0);
    waitForRequests();
    EXPECT_FALSE(ignoringTouches());
}

// The price may come as a number or as a string, and has to reach the confirmation screen without
// rounding.
TEST_F(CouponDetailTest, BuyingHandsConfirmationTheExactPrice) {
    signInMember();
    // The string "19.90" must arrive as the number 19.9. The last price is the next double above
    // 19.9, so formatting with two decimals or six digits on the way would turn it into 19.9 and
    // fail the comparison.
    for (const char* price : {"19.9", "\"19.90\"", "19.900000000000002"}) {
        SCOPED_TRACE(price);
        const auto screen = showStoreDetail(detailReply(std::string(R"(,"cp_type":"cash","is_need_buy":1,"cash_sell_amount":)") + price));
        ASSERT_TRUE(driver.tap(screen->takeButton()));
        driver.runUntilIdle();
        const auto confirm = topAs<RecordingConfirmScreen>();
        ASSERT_TRUE(confirm);
        EXPECT_TRUE(confirm->hidesBottomBarWhenPushed());
        // Quantity is 1 and stock is 999, although the reply speaks of 100 coupons with 40 taken:
        // the stock is not worked out from those counts. The coupon id is handed over as a number.
        const Value expected = Value::JSONObjectWithData(
            std::string(R"({"coupon_id":12,"name":"Spring treat","price":)") +
            (std::string(price) == "19.900000000000002" ? "19.900000000000002" : "19.9") + R"(,"quantity":1,"stock":999})");
        EXPECT_EQ(confirm->couponInfo, expected) << confirm->couponInfo.description();
        // Buying goes through the confirmation screen, so tapping the button must not send a take
        // as well.
        EXPECT_TRUE(standIn.requestsTo(kTake).empty());
        // Empties the whole stack, since the confirmation screen now lies on top of the detail
        // screen and a single pop would leave the latter behind.
        navigation->setViewControllers({}, false);
        driver.runUntilIdle();
    }
}

// The screen is given the id alone and learns the rest from the reply. The code comes as the
// number 8800123 and has to be usable as text in the QR row, on the refund screen and in the next
// request.
TEST_F(CouponDetailTest, ACouponOpenedByALinkTakesItsCodeAndOrderFromTheReply) {
    signInMember();
    const auto screen = showStoreDetail(detailReply(R"(,"cp_code":8800123,"order_id":"CO1001")"), "12");
    EXPECT_EQ(screen->couponState(), 2);
    const auto qr = std::dynamic_pointer_cast<CouponQrCodeTableViewCell_iPhone>(cellAt(screen, 0, 1));
    ASSERT_TRUE(qr);
    EXPECT_EQ(qr->couponCode(), "8800123") << "the reply's code in the QR row";
    scrollToEnd(screen->tableView());
    ASSERT_TRUE(driver.tap(ViewQuery::text(localized("RefundingMoneyRequest")).includingOffscreen()));
    driver.runUntilIdle();
    const auto refund = topAs<RecordingRefundScreen>();
    ASSERT_TRUE(refund);
    EXPECT_EQ(refund->orderId, "CO1001");
    EXPECT_EQ(refund->couponCode, "8800123");
    EXPECT_TRUE(refund->isCouponOrder);
    // The next load names them too.
    navigation->popViewControllerAnimated(false);
    standIn.clearRequests();
    // The notification makes the screen load again. Its first request had an empty order_id and
    // cp_code; this one must send the values learnt from the reply.
    NSNotificationCenter::defaultCenter().postNotificationName(kUserCouponsDidChangeNotificationName);
    waitForRequests();
    ASSERT_EQ(standIn.requestsTo(kDetail).size(), 1u);
    EXPECT_EQ(standIn.requestsTo(kDetail)[0].parameterText,
              "user_id=42&cp_id=12&order_id=CO1001&cp_code=8800123&coupon_source=offline");
}

// A card number that lost a digit would still give a readable QR code, but for another card. The
// digits are therefore checked exactly, and a value that cannot be turned into exact digits must
// bring the warning instead of a card.
TEST_F(CouponDetailTest, TheMemberCardShowsItsExactDigitsAndANumberItCannotNameShowsNone) {
    signInMember();
    struct Case {
        const char* cardNo;
        const char* read;   // nullptr: the warning instead
    };
    // 9007199254740993 is 2^53 + 1, which a double would turn into ...992. 12345678901234567890 is
    // above the signed 64-bit limit of 9223372036854775807. 6.2e3 equals 6200 but is not written
    // as plain digits, so it names no card, and neither does an empty string.
    for (const Case& c : std::vector<Case>{{"9007199254740993", "9007199254740993"},
                                           {"\"6222001234\"", "6222001234"},
                                           {"12345678901234567890", nullptr},
                                           {"6.2e3", nullptr},
                                           {"\"\"", nullptr}}) {
        SCOPED_TRACE(c.cardNo);
        TipsHUD_iPhone::resetForTesting();
        const auto screen = showStoreDetail(detailReply(std::string(kOwned) + R"(,"my_card_type":2,"my_card_no":)" + c.cardNo));
        ASSERT_FALSE(screen->vipButton()->isHidden());
        ASSERT_TRUE(driver.tap(screen->vipButton()));
        driver.pump(1.0);
        const auto card = driver.find<CouponVIPCardQRCodeView_iPhone>();
        if (!c.read) {
            EXPECT_FALSE(card);
            EXPECT_EQ(tipText(), localized("DoNotFindVipInformation"));
        } else {
            ASSERT_TRUE(card);
            EXPECT_EQ(card->VIPCardNo(), c.read);
            EXPECT_EQ(card->VIPCardType(), 2);
            const std::string path = driver.savePNG("coupons-detail-card");
            const auto picture = UIImage::imageWithContentsOfFile(path);
            ASSERT_TRUE(picture);
            const CGRect code = SavedScreen::frameOf(card->qrcodeView());
            // Converts the code's frame from screen points into the picture's own points, given
            // two saved pixels to a screen point. If the file loads at scale 1, an x of 50 becomes
            // 100; at scale 2 it stays 50.
            const double scale = double(picture->pixelWidth()) / picture->size().width;
            EXPECT_EQ(readQRCode(picture, CGRectMake(code.origin.x * 2 / scale, code.origin.y * 2 / scale,
                                                     code.size.width * 2 / scale, code.size.height * 2 / scale)),
                      c.read);
            // The card is dismissed and its second of animation run before the screen is popped,
            // so the next round cannot find this card.
            card->dismiss();
            driver.pump(1.0);
        }
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// The shop section starts with two rows. More than one shop adds a row that opens the full list,
// and a refund adds one after it, so the refund is row 2 with one shop and row 3 with three.
TEST_F(CouponDetailTest, TheShopRowsFollowTheShopsAndTheRefund) {
    signInMember();
    const std::string three =
        R"(,"mall":[{"mall_name":"A","mall_phone":"021 61234567"},{"mall_name":"B"},{"mall_name":"C"}])";
    struct Case {
        std::string extra;
        NSInteger rows;
        NSInteger allShopsRow;   // -1: none
        NSInteger refundRow;     // -1: none
    };
    // The mall key given here replaces the single shop of the plain reply. An empty list still
    // keeps both basic rows, which is why the refund stays at row 2 there.
    for (const Case& c : std::vector<Case>{{"", 2, -1, -1},
                                           {kRefunded, 3, -1, 2},
                                           {three, 3, 2, -1},
                                           {three + kRefunded, 4, 2, 3},
                                           {std::string(R"(,"mall":[])") + kRefunded, 3, -1, 2}}) {
        SCOPED_TRACE(c.extra);
        const auto screen = showStoreDetail(detailReply(c.extra));
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), c.rows);
        if (c.allShopsRow >= 0) {
            EXPECT_EQ(cellAt(screen, 1, c.allShopsRow)->textLabel()->text(), NSString::stringWithFormat(localized("SeeAllOfShop"), 3L));
            // Calls the selection handler directly, so the row does not have to be scrolled into
            // view for a tap.
            screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(c.allShopsRow, 1));
            driver.runUntilIdle();
            const auto list = topAs<ShopListViewController_iPhone>();
            ASSERT_TRUE(list);
            EXPECT_EQ(list->shopDataSource().count(), 3u);
            navigation->popViewControllerAnimated(false);
        }
        if (c.refundRow >= 0) {
            screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(c.refundRow, 1));
            driver.runUntilIdle();
            const auto refund = topAs<RefundDetailViewController_iPhone>();
            ASSERT_TRUE(refund);
            EXPECT_EQ(refund->orderId(), "CO1001");
            EXPECT_EQ(refund->couponCode(), "8800123");
            navigation->popViewControllerAnimated(false);
        }
        // An empty shop list leaves a blank row with nothing to call.
        const auto shop = cellAt(screen, 1, 1);
        // Row 1 is a shop cell unless the case itself names an empty mall list. Searching the
        // extra text is enough, because the plain reply has a shop.
        EXPECT_EQ(std::dynamic_pointer_cast<ShopListTableViewCell_iPhone>(shop) != nullptr, c.extra.find("\"mall\":[]") == std::string::npos);
        if (c.extra.find("\"mall\":[]") != std::string::npos) {
            EXPECT_DOUBLE_EQ(screen->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1)).size.height, 60);
            EXPECT_FALSE(driver.find<UIButton>(ViewQuery().within(std::static_pointer_cast<UIView>(shop)).includingOffscreen()));
        }
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }

    // The shop's number, its first blank a dash.
    const size_t before = openedURLs().size();
    const auto screen = showStoreDetail(detailReply());
    // The tap needs the cell that is really on screen, so it comes from the table and not from
    // cellAt, which asks the data source for a cell.
    const auto shop = std::dynamic_pointer_cast<ShopListTableViewCell_iPhone>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1)));
    ASSERT_TRUE(shop);
    ASSERT_TRUE(driver.tap(shop->phoneButton()));
    // The number is dialled after the alert is confirmed, not on the first tap. "021 61234567"
    // then becomes "tel:021-61234567".
    EXPECT_TRUE(pressAlert(localized("Confirm")));
    ASSERT_EQ(openedURLs().size(), before + 1);
    EXPECT_EQ(openedURLs().back(), "tel:021-61234567");
}

// Three notifications arrive while a reload is held, yet one request is all that is sent, even
// after the reply is in. That reply is an error: its message is shown, but state and rows must
// stay those of the first load.
TEST_F(CouponDetailTest, NotificationsDuringALoadStartNoSecondRequestAndErrorsKeepWhatWasShown) {
    signInMember();
    const auto screen = showStoreDetail(detailReply());
    standIn.clearRequests();
    // Set after the first load has succeeded, so there is good content on screen for the error to
    // leave alone.
    standIn.on(kDetail, [](const StandInRequest&) { return Reply::json(R"({"code":500,"message":"Try later"})").delayedOnClock(1.0); });
    auto& center = NSNotificationCenter::defaultCenter();
    center.postNotificationName(kUserCouponsDidChangeNotificationName);
    center.postNotificationName(userOrdersDidChangeNotificationName);
    center.postNotificationName(kUserCouponsDidChangeNotificationName);
    ASSERT_TRUE(waitForHeld(1));
    driver.pump(1.0);
    waitForRequests();
    EXPECT_EQ(standIn.requestsTo(kDetail).size(), 1u);
    EXPECT_EQ(tipText(), "Try later");
    EXPECT_EQ(screen->couponState(), 0);
    EXPECT_EQ(rowsPerSection(screen), (std::vector<NSInteger>{1, 2, 2})) << "the last good reply stays";
}

// A login while the coupon is on its way as it is to nobody: that coupon is not shown as the member's,
// and the login's own reload, which found the load running, is made once it has come.
TEST_F(CouponDetailTest, ALoginWhileTheCouponIsOnItsWayAsksItAgainForTheMember) {
    const auto screen = showStoreDetail(detailReply());
    EXPECT_EQ(screen->couponState(), 0);
    standIn.clearRequests();
    // Answers by the member header: the member gets the bought coupon at once, nobody gets the
    // plain one after a second. That holds the first request open while the login happens.
    standIn.on(kDetail, [](const StandInRequest& r) {
        const bool member = r.header("x-http-member") == "42";
        const auto reply = Reply::json(detailReply(member ? kOwned : ""));
        return member ? reply : reply.delayedOnClock(1.0);
    });
    screen->refreshData();
    ASSERT_TRUE(waitForHeld(1));
    signInMember();
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
    EXPECT_EQ(standIn.requestsTo(kDetail).size(), 1u) << "the login's reload waits for the load running";

    driver.pump(1.0);
    // Waits for the second request and for the end of loading. The count alone would be reached as
    // soon as the request is sent, before its coupon is shown.
    ASSERT_TRUE(driver.runUntil([&] { return standIn.requestsTo(kDetail).size() == 2 && !screen->isLoading(); }));
    waitForRequests();
    const auto asked = standIn.requestsTo(kDetail);
    // The running request keeps the identity it was sent with, 0. The member's coupon can
    // therefore only come from the second one.
    EXPECT_EQ(asked[0].header("x-http-member"), "0");
    EXPECT_EQ(asked[1].header("x-http-member"), "42");
    EXPECT_EQ(screen->couponState(), 2) << "the member's bought coupon";
}

// Checks three states on a saved picture or on the views themselves, since a button may exist with
// the right title and still be drawn wrongly.
TEST_F(CouponDetailTest, EachStateLooksAsItSays) {
    signInMember();
    struct Case {
        const char* name;
        std::string extra;
    };
    for (const Case& c : std::vector<Case>{{"0", ""}, {"2", kOwned}, {"4", kRefunded}}) {
        SCOPED_TRACE(c.name);
        const auto screen = showStoreDetail(detailReply(c.extra));
        waitForPictures();
        const std::string path = driver.savePNG(std::string("coupons-detail-state-") + c.name);
        SavedScreen shot(path);
        ASSERT_TRUE(shot.loaded());
        if (screen->couponState() == 0) {
            // The red take button beside the grey share button.
            const CGRect take = SavedScreen::frameOf(screen->takeButton());
            // The frame is in points and the count in pixels. At two pixels a point, a button of
            // 100 by 40 leaves 92 by 32 after the inset, 11776 pixels, of which more than 4000
            // must be red. The margin leaves room for the title, and the inset keeps the edges
            // out.
            EXPECT_GT(shot.count(CGRectInset(take, 4, 4), isRedPixel), take.size.width * take.size.height);
            EXPECT_TRUE(driver.findText(localized("ShareToFriend")));
        } else if (screen->couponState() == 2) {
            // The member card's red button at the bottom, the grey refund button in the footer.
            const CGRect vip = SavedScreen::frameOf(screen->vipButton());
            // The button ends 8 points above the bottom of the screen, within the strip the table
            // leaves free.
            EXPECT_DOUBLE_EQ(CGRectGetMaxY(screen->vipButton()->frame()), screen->view()->bounds().size.height - 8);
            EXPECT_GT(shot.count(CGRectInset(vip, 4, 4), isRedPixel), vip.size.width * vip.size.height);
            scrollToEnd(screen->tableView());
            ASSERT_TRUE(screen->refundButton());
            EXPECT_EQ(shot.count(SavedScreen::frameOf(screen->refundButton()), isRedPixel), 0);
        } else {
            // A refund under way: the QR row's stamp, no footer, no card button.
            const auto qr = std::dynamic_pointer_cast<CouponQrCodeTableViewCell_iPhone>(cellAt(screen, 0, 1));
            ASSERT_TRUE(qr);
            EXPECT_FALSE(qr->stampImageView()->isHidden());
            // The picture of the stamp goes with the reply's refund_status, here 1011, and not
            // with state 4 alone being shown.
            EXPECT_EQ(qr->stampImageView()->image(), UIImage::imageNamed("icon_coupon_detail_refunding"));
            EXPECT_TRUE(screen->vipButton()->isHidden());
            EXPECT_FALSE(screen->takeButton());
        }
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

}  // namespace
