/*
 * Takes a refund request from the reason sheet through the submit button to the screen that
 * follows, with canned server replies. A goods order ends at an order list in state 2, a coupon
 * order at the result page, and a refusal stays on the form. The sheet holds touches back while it
 * moves, so tests wait out its animation before the next tap and read the app-wide block through
 * ignoring(). Order id and kind are set before a screen is pushed. The result page has its own
 * fixture for its layout and for where its button leads.
 */
#include "orders/RefundViewController_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZView.h"
#include "common/CouponRefundScreen.h"
#include "common/RefundScreen.h"
#include "common/ScreenMaker.h"
#include "coupons/CouponNotificationNames.h"
#include "orders/ReasonPickerView_iPhone.h"
#include "orders/RefundApplySuccessViewController_iPhone.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/PaymentFixture.h"

namespace {

class RefundTest : public PaymentFixture {
protected:
    // Goods and coupon orders reach the same class through different interfaces, and a code passed
    // without coupon set is ignored. The values go in before the push, so they are there when the
    // form comes up.
    std::shared_ptr<RefundViewController_iPhone> openRefund(const std::string& orderId, bool coupon = false,
                                                           const char* couponCode = nullptr) {
        // Opened by name, as the order detail and the coupon details open it.
        auto refund = std::dynamic_pointer_cast<RefundViewController_iPhone>(makeScreenNamed("RefundViewController_iPhone"));
        if (coupon) {
            const auto screen = std::dynamic_pointer_cast<CouponRefundScreen>(refund);
            screen->setOrderId(orderId);
            screen->setIsCouponOrder(true);
            if (couponCode) screen->setCouponCode(couponCode);
        } else {
            std::dynamic_pointer_cast<RefundScreen>(refund)->setOrderId(orderId);
        }
        push(refund);
        return refund;
    }
    // Searches the screen anew on each call and gives null once the sheet is gone, so it serves
    // both to fetch the sheet and to check that it has closed.
    std::shared_ptr<ReasonPickerView_iPhone> sheet() const { return driver.find<ReasonPickerView_iPhone>(); }
    // Opens the sheet by the reason field, marks a row and confirms.
    void pickReason(const std::shared_ptr<RefundViewController_iPhone>& refund, NSInteger row) {
        ASSERT_TRUE(driver.tap(refund->refundReasonTextfield()));
        // Taps are ignored while the sheet grows; 0.6 seconds gets past that, and the same wait
        // after Confirm gets past the closing.
        driver.pump(0.6);
        const auto picker = sheet();
        ASSERT_TRUE(picker);
        const auto cell = picker->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        // cellForRowAtIndexPath gives null for a row that isn't on the screen, so the cell is
        // tested before the tap.
        ASSERT_TRUE(cell && driver.tap(cell));
        ASSERT_TRUE(driver.tap(picker->confirmButton()));
        driver.pump(0.6);
    }
    void answerRefund(const std::string& path, const std::string& body) {
        standIn.on(path, [body](const StandInRequest&) { return Reply::json(body); });
    }
    // Stays empty unless a test registers an observer that fills it.
    std::vector<Value> heardOrderNotifications;
};

TEST_F(RefundTest, TheReasonSheetPicksOnConfirmAndRemembersTheChoice) {
    const auto refund = openRefund("77");
    EXPECT_EQ(refund->title(), localized("RefundingRequest"));
    ASSERT_TRUE(driver.tap(refund->refundReasonTextfield()));
    // The field never takes the keyboard; the sheet grows in with touches held back.
    EXPECT_FALSE(refund->refundReasonTextfield()->isFirstResponder());
    auto picker = sheet();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(ignoring());
    driver.pump(0.6);
    EXPECT_FALSE(ignoring());
    // The first row is marked from the start, which is why Confirm without a tap gives a reason.
    // Rows count from 0 and reasons from 1, so row 0 gives 1 and row 3 gives 4.
    EXPECT_EQ(picker->selectedIndex(), 0);
    std::vector<std::string> texts;
    for (NSUInteger i = 0; i < picker->dataSource().count(); ++i) texts.push_back(picker->dataSource()[i].stringValue());
    EXPECT_EQ(texts, (std::vector<std::string>{localized("DontLikeTheStyle"), localized("DeliveryExcption"),
                                                localized("DeliveryDelayed"), localized("UnlikeServices"),
                                                localized("Others")}));
    // Confirm at once picks the first reason.
    ASSERT_TRUE(driver.tap(picker->confirmButton()));
    // Closing holds touches back just as growing does.
    EXPECT_TRUE(ignoring());
    driver.pump(0.6);
    EXPECT_FALSE(ignoring());
    EXPECT_FALSE(sheet());
    EXPECT_EQ(refund->refundReason(), 1);
    EXPECT_EQ(refund->refundReasonTextfield()->text(), localized("DontLikeTheStyle"));

    // A tap on a row only marks it; Confirm takes it.
    pickReason(refund, 3);
    EXPECT_EQ(refund->refundReason(), 4);
    EXPECT_EQ(refund->refundReasonTextfield()->text(), localized("UnlikeServices"));
    ASSERT_TRUE(driver.tap(refund->refundReasonTextfield()));
    driver.pump(0.6);
    picker = sheet();
    ASSERT_TRUE(picker);
    // A reopened sheet starts at the reason chosen before: reason 4 is row 3.
    EXPECT_EQ(picker->selectedIndex(), 3);
    // The dimmed area takes the touch and nothing happens.
    driver.tapAt(CGPointMake(160, 60));
    // Waits as long as a closing takes, so a sheet that had begun to close would be gone by the
    // check.
    driver.pump(0.6);
    EXPECT_TRUE(sheet());
    const auto draw = driver.savePNG("refund-reason-sheet");
    SavedScreen screen(draw);
    ASSERT_TRUE(screen.loaded());
    const CGRect card = SavedScreen::frameOf(picker->containerView());
    EXPECT_NEAR(card.size.width, 310, 0.5);
    EXPECT_NEAR(card.size.height, 300, 0.5);
    EXPECT_TRUE(isWhitePixel(screen.at(CGRectGetMaxX(card) - 20, card.origin.y + 100)));
    // The backdrop darkens what lies under it.
    const Pixel dim = screen.at(5, 5);
    EXPECT_LT(dim.red, 200);
    // The fourth row's radio is the selected one: red in its box, none in the first row's.
    const auto radioOf = [&](NSInteger row) {
        return SavedScreen::frameOf(picker->tableView()
                                        ->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0))
                                        ->contentView()
                                        ->viewWithTag(ReasonPickerView_iPhone::kRadioTag));
    };
    // The green limit keeps white out, since white has a red value above 200 as well.
    const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 100; };
    EXPECT_GT(screen.count(radioOf(3), isRed), 10);
    EXPECT_EQ(screen.count(radioOf(0), isRed), 0);
    ASSERT_TRUE(driver.tap(picker->confirmButton()));
    driver.pump(0.6);
}

TEST_F(RefundTest, ACouponOrderOffersTheCouponReasons) {
    const auto refund = openRefund("", true, "C-1");
    ASSERT_TRUE(driver.tap(refund->refundReasonTextfield()));
    driver.pump(0.6);
    const auto picker = sheet();
    ASSERT_TRUE(picker);
    std::vector<std::string> texts;
    for (NSUInteger i = 0; i < picker->dataSource().count(); ++i) texts.push_back(picker->dataSource()[i].stringValue());
    // The kind of order decides the list. Only Others, the last entry, is in both, so the same
    // position means different reasons for goods and coupons.
    EXPECT_EQ(texts, (std::vector<std::string>{localized("PlansChange"), localized("BuyTheWrong"), localized("ScopeNarrow"),
                                                localized("Regret"), localized("Others")}));
    ASSERT_TRUE(driver.tap(picker->confirmButton()));
    driver.pump(0.6);
}

TEST_F(RefundTest, TheRequestCarriesWhatTheKindOfOrderNeeds) {
    // The row counts from 0 and is sent plus 1: row 4 goes out as return_type=5. The sent text is
    // compared as one string, so the order and encoding of the parameters count too.
    struct Case {
        const char* name;
        std::string orderId;
        bool coupon;
        const char* couponCode;
        NSInteger row;
        std::string explanation;
        std::string path;
        std::string sent;
    };
    // An explanation that is blank after trimming sends no content parameter, while the empty
    // order id of a coupon order still goes out as order_id= with nothing after it.
    const Case cases[] = {
        {"goods order, blank explanation", "77", false, nullptr, 0, " \n\t ", "order/return_apply",
         "user_id=42&access_token=token-42&order_id=77&return_type=1"},
        {"goods order, trimmed explanation", "77", false, nullptr, 4, "  Too small \n", "order/return_apply",
         "user_id=42&access_token=token-42&order_id=77&return_type=5&content=Too%20small"},
        {"coupon order without an order id", "", true, "C-1", 1, "", "coupon_order/refund_apply",
         "user_id=42&access_token=token-42&order_id=&return_type=2&cp_code=C-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases use the same path, so the earlier request has to go before this round's are
        // counted.
        standIn.clearRequests();
        answerRefund(c.path, R"({"code":500,"message":"Not now"})");
        const auto refund = openRefund(c.orderId, c.coupon, c.couponCode);
        pickReason(refund, c.row);
        refund->refundIllustrationTextView()->setText(c.explanation);
        ASSERT_TRUE(driver.tap(refund->submitButton()));
        settle();
        const auto sent = standIn.requestsTo(c.path);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].parameterText, c.sent);
        // A refusal shows the server's words and keeps the entries.
        EXPECT_EQ(tipText(), "Not now");
        EXPECT_EQ(navigation->topViewController(), refund);
        EXPECT_EQ(refund->refundReason(), c.row + 1);
        // Trimming touches only what is sent; the field keeps its blanks and line breaks.
        EXPECT_EQ(refund->refundIllustrationTextView()->text(), c.explanation);
        navigation->popToRootViewControllerAnimated(false);
    }
}

TEST_F(RefundTest, WithoutAReasonNothingIsSent) {
    const auto refund = openRefund("77");
    ASSERT_TRUE(driver.tap(refund->submitButton()));
    settle();
    EXPECT_EQ(tipText(), localized("PleaseSelectReasonsForRefunding"));
    // Nothing clears the requests in this test, so the opening of the form must not send one
    // either.
    EXPECT_EQ(standIn.requestCount(), 0u);
}

TEST_F(RefundTest, AGoodsRefundLeadsToTheOrdersWaitingForDelivery) {
    answerRefund("order/return_apply", R"({"code":200,"message":"Request received"})");
    const uint64_t token = NSNotificationCenter::defaultCenter().addObserverForName(
        userOrdersDidChangeNotificationName, nullptr,
        [this](const NSNotification& n) { heardOrderNotifications.push_back(n.userInfo); });

    // A list lower in the stack is switched to state 2, refreshed and returned to.
    const auto list = std::dynamic_pointer_cast<RecordingOrderList>(makeScreenNamed("OrdersViewController_iPhone"));
    push(list);
    // Puts a screen between the list and the form, so the return has to pass over it rather than
    // go back one step.
    push(make<BaseViewController_iPhone>());
    // This id is 2^53 + 1, which a double can't hold: it would come back as 9007199254740992. The
    // notification has to carry the exact integer, so the id must not pass through floating point.
    auto refund = openRefund("9007199254740993");
    pickReason(refund, 1);
    ASSERT_TRUE(driver.tap(refund->submitButton()));
    settle(1.0);
    EXPECT_EQ(navigation->topViewController(), list);
    EXPECT_EQ(list->states, std::vector<NSInteger>{2});
    EXPECT_EQ(list->refreshes, 1);
    EXPECT_EQ(tipText(), "Request received");
    ASSERT_EQ(heardOrderNotifications.size(), 1u);
    EXPECT_EQ(heardOrderNotifications[0], Value(9007199254740993LL));

    // Without one, a new list with state 2 is pushed.
    navigation->popToRootViewControllerAnimated(false);
    refund = openRefund("78");
    pickReason(refund, 0);
    ASSERT_TRUE(driver.tap(refund->submitButton()));
    settle(1.0);
    const auto fresh = std::dynamic_pointer_cast<RecordingOrderList>(navigation->topViewController());
    ASSERT_TRUE(fresh);
    // The test still holds the first list, so a new one can't reuse its address and pass for it.
    EXPECT_NE(fresh, list);
    EXPECT_EQ(fresh->states, std::vector<NSInteger>{2});
    EXPECT_TRUE(fresh->hidesBottomBarWhenPushed());
    // The root, the form and the new list: the form stays in the stack under the list.
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    // The block captures the fixture, and the default center outlives it, so the observer has to
    // go before the test ends.
    NSNotificationCenter::defaultCenter().removeObserverToken(token);
}

TEST_F(RefundTest, ACouponRefundShowsTheResultPage) {
    answerRefund("coupon_order/refund_apply", R"({"code":200,"message":"ok"})");
    int couponNotifications = 0;
    // The block counts through a reference to a local variable, so the observer must be removed
    // before the function returns.
    const uint64_t token = NSNotificationCenter::defaultCenter().addObserverForName(
        kUserCouponsDidChangeNotificationName, nullptr, [&](const NSNotification&) { ++couponNotifications; });
    const auto refund = openRefund("5001", true, "C-1");
    pickReason(refund, 2);
    ASSERT_TRUE(driver.tap(refund->submitButton()));
    settle(1.0);
    const auto result = std::dynamic_pointer_cast<RefundApplySuccessViewController_iPhone>(navigation->topViewController());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->orderId(), "5001");
    EXPECT_FALSE(result->isCancelRefund());
    EXPECT_TRUE(result->hidesBottomBarWhenPushed());
    // A coupon refund announces two changes, once each: the user's coupons and the orders.
    EXPECT_EQ(couponNotifications, 1);
    EXPECT_EQ(orderNotifications, 1);
    NSNotificationCenter::defaultCenter().removeObserverToken(token);
}

TEST_F(RefundTest, TheSheetsBlockIsItsOwnOnEveryPath) {
    const auto refund = openRefund("77");
    // Someone else holds touches already; the sheet's moves leave that block in place.
    app.beginIgnoringInteractionEvents();
    // Called directly, because a tap would be swallowed while touches are ignored. Blocks nest:
    // the outer one counts 1, the growing sheet makes it 2 and its end brings back 1, so
    // ignoring() stays true until the outer block is lifted.
    refund->showReasonPickerView();
    auto picker = sheet();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isBlockingTouches());
    driver.pump(0.6);
    EXPECT_FALSE(picker->isBlockingTouches());
    EXPECT_TRUE(ignoring());
    picker->dismiss();
    driver.pump(0.6);
    EXPECT_FALSE(sheet());
    EXPECT_TRUE(ignoring());
    app.endIgnoringInteractionEvents();
    EXPECT_FALSE(ignoring());

    // A dismissal in the middle of growing holds one level and lifts it at the end.
    refund->showReasonPickerView();
    picker = sheet();
    // Stops inside the growth, while the sheet still holds its block.
    driver.pump(0.1);
    picker->dismiss();
    EXPECT_TRUE(ignoring());
    driver.pump(1.0);
    // Had the dismissal added a second level and lifted only one, touches would still be ignored
    // here.
    EXPECT_FALSE(ignoring());
    EXPECT_FALSE(sheet());

    // A sheet freed half-way lets go of its block.
    refund->showReasonPickerView();
    picker = sheet();
    ASSERT_TRUE(picker);
    driver.pump(0.1);
    EXPECT_TRUE(ignoring());
    picker->removeFromSuperview();
    // The test's own pointer has to go too, or the sheet would live on and the release of its
    // block on being freed wouldn't be tried.
    picker.reset();
    driver.pump(1.0);
    EXPECT_FALSE(ignoring());
}

TEST_F(RefundTest, TheExplanationsPlaceholderAndReturnKey) {
    const auto refund = openRefund("77");
    ASSERT_TRUE(driver.tap(refund->refundIllustrationTextView()));
    // Focus alone leaves the placeholder up. It follows the text, so deleting the four letters
    // brings it back.
    EXPECT_FALSE(refund->refundIllustrationLabel()->isHidden());
    ASSERT_TRUE(driver.type("Torn"));
    EXPECT_TRUE(refund->refundIllustrationLabel()->isHidden());
    ASSERT_TRUE(driver.deleteBackward(4));
    EXPECT_FALSE(refund->refundIllustrationLabel()->isHidden());
    ASSERT_TRUE(driver.type("Torn"));
    ASSERT_TRUE(driver.pressReturn());
    // Return ends the editing and adds no line break.
    EXPECT_EQ(refund->refundIllustrationTextView()->text(), "Torn");
    EXPECT_FALSE(refund->refundIllustrationTextView()->isFirstResponder());
}

// The result page

class RefundResultTest : public PaymentFixture {
protected:
    // The flag decides whether the page has a tip box, so it is set before the push, along with
    // the order id.
    std::shared_ptr<RefundApplySuccessViewController_iPhone> openResult(bool cancelled) {
        auto screen = makeScreenNamedAs<RefundResultScreen>("RefundApplySuccessViewController_iPhone");
        screen->setOrderId("5001");
        screen->setIsCancelRefund(cancelled);
        auto page = std::dynamic_pointer_cast<RefundApplySuccessViewController_iPhone>(screen);
        push(page);
        return page;
    }
};

TEST_F(RefundResultTest, AnApplicationExplainsWhatComesNextAWithdrawalDoesNot) {
    const auto applied = openResult(false);
    EXPECT_EQ(applied->title(), localized("RefundingMoneyRequest"));
    EXPECT_EQ(applied->successTipLabel()->text(), localized("RefundApplySucceed"));
    ASSERT_TRUE(applied->refundTipView());
    // The page is stacked from the top: the label ends at 10 + 30 = 40, the tip box starts 10
    // lower at 50 and ends at 130, and the button follows 20 lower at 150.
    const CGRect tip = applied->successTipLabel()->frame();
    EXPECT_EQ(tip, CGRectMake(110, 10, 100, 30));
    EXPECT_EQ(applied->refundTipView()->frame(), CGRectMake(0, 50, 320, 80));
    EXPECT_EQ(applied->detailButton()->frame(), CGRectMake(15, 150, 290, 40));
    SavedScreen screen(driver.savePNG("refund-result"));
    ASSERT_TRUE(screen.loaded());
    const CGRect box = SavedScreen::frameOf(applied->refundTipView());
    EXPECT_GT(screen.count(box, isDarkTextPixel), 100);

    const auto withdrawn = openResult(true);
    EXPECT_EQ(withdrawn->successTipLabel()->text(), localized("CancelRefundSucceed"));
    EXPECT_FALSE(withdrawn->refundTipView());
    // Without the tip box the button moves up to 10 below the label, which ends at 40.
    EXPECT_EQ(withdrawn->detailButton()->frame().origin.y, 40 + 10);
}

TEST_F(RefundResultTest, TheButtonGoesBackToTheCouponsDetail) {
    // The screens in below go from the bottom up, with the result page pushed on top of them. The
    // way back passes over a goods detail to reach a coupon detail, and is a single step where the
    // stack has none.
    struct Case {
        const char* name;
        std::vector<const char*> below;
        const char* target;   // nullptr: the screen right below
    };
    const Case cases[] = {
        {"store coupon detail", {"NearbyCouponDetailViewController_iPhone", "CouponDetailViewController_iPhone", "GoodsDetailViewController_iPhone"},
         "CouponDetailViewController_iPhone"},
        {"merchant coupon detail", {"NearbyCouponDetailViewController_iPhone", "GoodsDetailViewController_iPhone"},
         "NearbyCouponDetailViewController_iPhone"},
        {"neither", {"GoodsDetailViewController_iPhone", "MyCouponListViewController_iPhone"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<UIViewController>> below;
        for (const char* name : c.below) {
            below.push_back(makeScreenNamed(name));
            push(below.back());
        }
        const auto page = openResult(false);
        ASSERT_TRUE(driver.tap(page->detailButton()));
        driver.pump(1.0);
        const auto top = navigation->topViewController();
        if (c.target) {
            EXPECT_TRUE(top->isMemberOfClass(c.target)) << top->className();
        } else {
            EXPECT_EQ(top, below.back());
        }
        // Empties the stack down to its root, or a coupon detail from this round could be found in
        // the next.
        navigation->popToRootViewControllerAnimated(false);
        driver.pump(0.5);
    }
}

}  // namespace

namespace {

TEST_F(RefundTest, TheFormShrinksAboveTheKeyboardAndGrowsBack) {
    const auto refund = openRefund("77");
    // Read before the keyboard comes up, as the height the form has to return to exactly.
    const CGFloat full = refund->view()->bounds().size.height;
    EXPECT_EQ(refund->scrollView()->frame().size.height, full);
    ASSERT_TRUE(driver.tap(refund->refundIllustrationTextView()));
    driver.pump(0.5);
    const CGFloat shown = refund->scrollView()->frame().size.height;
    // The loss has to exceed 150 points, so a slight change of height doesn't pass for making
    // room.
    EXPECT_LT(shown, full - 150);
    EXPECT_GT(shown, 0);
    // The explanation stays in reach above the keyboard.
    EXPECT_LE(CGRectGetMaxY(refund->refundIllustrationTextView()->frame()), refund->scrollView()->contentSize().height);
    refund->view()->endEditing(true);
    driver.pump(0.5);
    EXPECT_EQ(refund->scrollView()->frame().size.height, full);
}

}  // namespace
