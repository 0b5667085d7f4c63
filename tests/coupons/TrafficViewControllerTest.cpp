/*
 * Drives the traffic gift page in a test window against canned server replies, with time moved
 * forward by hand through driver.pump. The page has two modes: a one-tap button when the signed-in
 * member's own phone is given, and otherwise a form with a number and a code. Tests queue a reply,
 * present the page, call its action methods directly and then wait for requests, so the reply must
 * be in place before the action. Results are read from the request log, the saved session, the
 * count of login notifications, the analytics log and pixels of a saved screenshot. Many tests end
 * by checking that touches are no longer ignored, because the page blocks them while it animates.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZView.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "coupons/TrafficViewController_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWebView.h"
#include "tests/coupons/CouponScreenFixture.h"
#include "tests/core/LinkTargets.h"
#include "tests/core/SavedScreen.h"

namespace {

// Adds to the coupon fixture a login counter, a known device id and a helper that brings the page
// on screen. The navigation controller under the page comes from the base fixture; the one holding
// the page is kept here, so that tests can see what the page pushes.
class TrafficTest : public CouponScreenFixture {
protected:
    static constexpr const char* kGift = "activity/flow/send";
    static constexpr const char* kCaptcha = "member/sms/captcha";
    static constexpr const char* kBindStore = "member/bind/storecode";

    void SetUp() override {
        CouponScreenFixture::SetUp();
        // The one-tap test expects this value back as the device_token parameter of the gift
        // request.
        defaults()->setObject(Value("device-1"), "device_uuid");
        // The block captures this, so the token is kept and the observer removed in TearDown. Each
        // posted notification adds one to logins, which lets tests tell a login announced once
        // from one announced twice or not at all.
        loginObserver = NSNotificationCenter::defaultCenter().addObserverForName(
            applicationLoginStateDidChangeNotificationName, nullptr, [this](const NSNotification&) { ++logins; });
    }
    void TearDown() override {
        // Removed before the base class tears down: a notification posted later would otherwise
        // add to a counter in a fixture that is already gone.
        NSNotificationCenter::defaultCenter().removeObserverToken(loginObserver);
        CouponScreenFixture::TearDown();
    }

    // The page presented over a plain screen, as the start-up chain does, its opening done.
    std::shared_ptr<TrafficViewController_iPhone> present(const std::string& phone) {
        auto root = make<BaseViewController_iPhone>();
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        driver.showController(navigation);
        auto page = make<TrafficViewController_iPhone>();
        // The number is set before the page goes on screen. Tests pass an empty string to get the
        // form.
        page->setPhoneNumber(phone);
        pageNavigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, page);
        navigation->presentViewController(pageNavigation, false);
        // The hold is sampled twice: at 0.1 s it must be on, and at 1.7 s in all it must be off.
        // Callers therefore start with the opening finished and touches accepted.
        driver.pump(0.1);
        EXPECT_TRUE(ignoringTouches()) << "the opening holds touches";
        driver.pump(1.6);
        EXPECT_FALSE(ignoringTouches());
        return page;
    }
    void fillForm(const std::shared_ptr<TrafficViewController_iPhone>& page, const std::string& number,
                  const std::string& code) {
        page->phoneNumberTextField()->setText(number);
        page->codeTextField()->setText(code);
    }
    // Keeps the ids of entries whose kind is "event", in logged order. Entries of other kinds are
    // skipped, so a test can compare the whole vector and catch a missing, extra or repeated
    // event.
    static std::vector<std::string> analyticsEvents() {
        std::vector<std::string> events;
        for (const Value& entry : LocalAnalytics::entries()) {
            if (entry["kind"].stringValue() == "event") events.push_back(entry["id"].stringValue());
        }
        return events;
    }

    std::shared_ptr<UINavigationController> pageNavigation;
    uint64_t loginObserver = 0;
    int logins = 0;
};

// One-tap mode needs a member signed in and a given phone equal to that member's. The table breaks
// one condition at a time: another full number, no session, a number one digit short, and no
// number.
TEST_F(TrafficTest, OneTapServesOnlyTheSignedInMembersOwnPhone) {
    struct Case {
        const char* name;
        bool signedIn;
        std::string phone;
        bool oneTap;
    };
    const std::vector<Case> cases = {
        {"own phone", true, "13800138000", true},
        {"a stale phone", true, "13900139000", false},
        {"signed out", false, "13800138000", false},
        {"ten characters", true, "1380013800", false},
        {"none", true, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the session left by the previous case. Without this the signed-out case would
        // still find the member of the two cases before it, and its matching phone would switch
        // one-tap mode on.
        defaults()->removePersistentDomainForName("user");
        if (c.signedIn) signInMember();   // phone 13800138000
        const auto page = present(c.phone);
        EXPECT_EQ(page->isOneTapMode(), c.oneTap);
        // The two modes build different controls: the open button exists in one-tap mode and the
        // number field in the form, so exactly one of them may be set.
        EXPECT_EQ(static_cast<bool>(page->openButton()), c.oneTap);
        EXPECT_EQ(static_cast<bool>(page->phoneNumberTextField()), !c.oneTap);
    }
}

// The reply carries a complete userinfo for member 7 with another token and store. In one-tap mode
// the member is already signed in as 42, so adopting that userinfo would swap the account; the
// session must stay as it was and no login may be announced.
TEST_F(TrafficTest, OneTapSendsNoCodeAndIgnoresTheRepliesSession) {
    signInMember();
    answerJSON(kGift, R"({"code":200,"result":{"phone_no":"13800138000","password":"p4ss",)"
                      R"("userinfo":{"code":200,"member_id":7,"token":"stranger","phone":"13800138000","store_code":"S9"}}})");
    const auto page = present("13800138000");
    page->openButtonAction(*page->openButton());
    waitForRequests();
    const auto sent = standIn.requestsTo(kGift);
    ASSERT_EQ(sent.size(), 1u);
    // One-tap tells the server that no code is needed and still sends the captcha parameter,
    // empty. The form test further down expects "1" and the typed code in the same two parameters.
    EXPECT_EQ(sent[0].parameters["need_captcha"], "0");
    EXPECT_EQ(sent[0].parameters["captcha"], "");
    EXPECT_EQ(sent[0].parameters["phone"], "13800138000");
    EXPECT_EQ(sent[0].parameters["device_token"], "device-1");
    EXPECT_EQ(SessionRecord::userId(), 42) << "the member's own session stays";
    EXPECT_EQ(SessionRecord::accessToken(), "t0k3n");
    EXPECT_EQ(logins, 0);
    ASSERT_TRUE(page->successLabel());
    EXPECT_NE(page->successLabel()->text().find(localized("ComeToTakeCoupons")), std::string::npos);
}

// Both checks run on the same page, so the first refusal must leave the form usable for the
// second. The first case has a number of ten digits with a good code; the second has a good number
// with a code of two blanks, which must count as no code.
TEST_F(TrafficTest, TheFormChecksBeforeAsking) {
    const auto page = present("");
    struct Case {
        std::string number, code, tip;
    };
    const std::vector<Case> cases = {
        {"1380013800", "123456", localized("PleaseFillOutAValidMobileNumber")},
        {"13800138000", "  ", localized("TrafficCodePlaceholder")},
    };
    for (const auto& c : cases) {
        fillForm(page, c.number, c.code);
        page->takePhoneTrafficButtonAction(*page->takeButton());
        EXPECT_EQ(tipText(), c.tip);
    }
    // The request log covers both cases: a form that fails its check shows a tip and asks the
    // server nothing.
    EXPECT_TRUE(standIn.requestsTo(kGift).empty());
}

TEST_F(TrafficTest, TheCodeButtonCountsDownAndComesBackWhenRefused) {
    answerJSON(kCaptcha, R"({"code":200})");
    const auto page = present("");
    // The blanks around the number are deliberate: the request below must carry the bare eleven
    // digits, so the page has to trim the field before checking and sending it.
    fillForm(page, " 13800138000 ", "");
    page->codeButtonAction(*page->codeButton());
    waitForRequests();
    const auto asked = standIn.requestsTo(kCaptcha);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].parameters["sms_template"], "1007");
    EXPECT_EQ(asked[0].parameters["phone"], "13800138000");
    EXPECT_FALSE(page->codeButton()->isEnabled());
    // The countdown runs from 60: after one second the disabled title reads 59s, and after 59 more
    // the button is enabled again with its normal title.
    driver.pump(1.0);
    EXPECT_EQ(page->codeButton()->titleForState(UIControlStateDisabled), "59s");
    driver.pump(59.0);
    EXPECT_TRUE(page->codeButton()->isEnabled());
    EXPECT_EQ(page->codeButton()->titleForState(UIControlStateNormal), localized("FetchVerifyCode"));

    // Replaces the accepting reply for the second request. A refusal must not cost the user the
    // wait, so the button is checked with no pumping in between.
    answerJSON(kCaptcha, R"({"code":400,"message":"Too often"})");
    page->codeButtonAction(*page->codeButton());
    waitForRequests();
    EXPECT_EQ(tipText(), "Too often");
    EXPECT_TRUE(page->codeButton()->isEnabled()) << "usable again at once";
}

// Follows a new member through the whole form path: the gift reply signs the member in, a store
// chooser is pushed because userinfo names no store, and the login is announced after a store is
// bound. Until then the session is marked to be cleared.
TEST_F(TrafficTest, AFormSignInWithoutAStoreChoosesOneThenCompletes) {
    // The id is 2 to the 53rd plus 1, the first whole number a double cannot hold. Parsing it as
    // floating point would give 9007199254740992, and the check on userId would fail.
    answerJSON(kGift, R"({"code":200,"result":{"phone_no":"13700137000","password":"p4ss",)"
                      R"("userinfo":{"code":200,"member_id":9007199254740993,"token":"newtok","phone":"13700137000"}}})");
    // The agent of the signed-out launch; the completion names the new member in it.
    defaults()->registerDefaults(Value::dictionary({{"UserAgent", Value(UIWebView::defaultUserAgent() + " Lumenbay(null/null/null/iOS)")}}));
    const auto page = present("");
    fillForm(page, "13700137000", "123456");
    page->takePhoneTrafficButtonAction(*page->takeButton());
    waitForRequests();
    EXPECT_EQ(standIn.requestsTo(kGift).at(0).parameters["need_captcha"], "1");
    EXPECT_EQ(standIn.requestsTo(kGift).at(0).parameters["captcha"], "123456");
    EXPECT_EQ(SessionRecord::userId(), 9007199254740993) << "64-bit ids stay exact";
    EXPECT_EQ(SessionRecord::accessToken(), "newtok");
    // The session is already saved here but still provisional: the flag stays set until the store
    // is bound, and the check after the binding expects it cleared.
    EXPECT_TRUE(SessionRecord::shouldClearUserInfo());
    // The chooser goes onto the page's own navigation controller, above the page, so finishing can
    // return to the same page and show its success panel.
    const auto chooser = std::dynamic_pointer_cast<StoreListViewController_iPhone>(pageNavigation->topViewController());
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(ignoringTouches());
    driver.pump(1.0);
    EXPECT_FALSE(ignoringTouches());
    EXPECT_TRUE(chooser->navigationItem()->leftBarButtonItem()) << "the close button in place of back";

    // 201: its message, touches held 2 s, then as 200.
    answerJSON(kBindStore, R"({"code":201,"message":"Store changed"})");
    // Calls the chooser's callback directly with the chosen store instead of tapping a row. The
    // mall_id given here is what the session must hold as store code once the binding is done.
    page->didSelectStoreWithInfo(*chooser, Value::dictionary({{"mall_id", Value("M7")}}));
    waitForRequests();
    EXPECT_EQ(tipText(), "Store changed");
    EXPECT_TRUE(ignoringTouches());
    // Zero logins here and one after the two-second hold show that completion waits until the
    // message has been up, rather than running as soon as the reply arrives.
    EXPECT_EQ(logins, 0);
    driver.pump(2.0);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(SessionRecord::storeCode(), "M7");
    EXPECT_FALSE(SessionRecord::shouldClearUserInfo());
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"EVENT_SIGN_IN"});
    // The three null places of the agent registered above are now filled with member id, token and
    // phone, in that order. The part before them is unchanged, so the suffix is replaced and not
    // added a second time.
    EXPECT_EQ(defaults()->stringForKey("UserAgent").value_or(""),
              UIWebView::defaultUserAgent() + " Lumenbay(9007199254740993/newtok/13700137000/iOS)");
    // Leaves time for the chooser to go away and for the hold on touches to end before the page is
    // looked at again.
    driver.pump(1.5);
    EXPECT_EQ(pageNavigation->topViewController(), page);
    EXPECT_FALSE(ignoringTouches());
    ASSERT_TRUE(page->successLabel());
    EXPECT_NE(page->successLabel()->text().find("p4ss"), std::string::npos) << "the new account's password";
    {
        // The panel: the rectangle in the red text colour around the text, the yellow Come in under it.
        const SavedScreen shot(driver.savePNG("traffic-success-panel"));
        ASSERT_TRUE(shot.loaded());
        const CGRect text = SavedScreen::frameOf(page->successLabel());
        // Five points left of the text, at half height, falls on the red rectangle around the
        // label. The last argument is the tolerance for the colour comparison.
        EXPECT_TRUE(isColourNear(shot.at(CGRectGetMinX(text) - 5, CGRectGetMidY(text)), 0xFE2C22, 24));
        const auto comeIn = driver.find<UIButton>(ViewQuery::text(localized("ComeIn")));
        ASSERT_TRUE(comeIn);
        const CGRect button = SavedScreen::frameOf(comeIn);
        EXPECT_DOUBLE_EQ(button.origin.y, CGRectGetMaxY(text) + 10);
        EXPECT_TRUE(isColourNear(shot.at(CGRectGetMinX(button) + 8, CGRectGetMidY(button)), 0xFFCC00, 24));
    }
}

// The counterpart of the test before: userinfo already names store S9, so nothing is left to
// choose. The login is announced on the gift reply itself, no binding request is sent and the
// session is not marked for clearing.
TEST_F(TrafficTest, AFormSignInThatBringsAStoreCompletesAtOnce) {
    answerJSON(kGift, R"({"code":200,"result":{"phone_no":"13700137000","password":"p4ss",)"
                      R"("userinfo":{"code":200,"member_id":88,"token":"newtok","phone":"13700137000","store_code":"S9"}}})");
    const auto page = present("");
    fillForm(page, "13700137000", "123456");
    page->takePhoneTrafficButtonAction(*page->takeButton());
    waitForRequests();
    EXPECT_EQ(SessionRecord::userId(), 88);
    EXPECT_EQ(SessionRecord::storeCode(), "S9");
    EXPECT_FALSE(SessionRecord::shouldClearUserInfo()) << "a member with a store is kept at the next launch";
    EXPECT_EQ(pageNavigation->topViewController(), page) << "no store to choose";
    EXPECT_TRUE(standIn.requestsTo(kBindStore).empty());
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"EVENT_SIGN_IN"});
    ASSERT_TRUE(page->successLabel());
    EXPECT_NE(page->successLabel()->text().find("p4ss"), std::string::npos);
    driver.pump(1.1);
    EXPECT_FALSE(ignoringTouches());
}

// The gift can succeed without a usable member in the reply. The success panel must still appear
// and no session may be saved. The number shown is phone_no when the result carries one, and
// otherwise the number typed: the first case types 13600136000 but shows 13700137000.
TEST_F(TrafficTest, RepliesThatSignNobodyIn) {
    struct Case {
        const char* name;
        std::string reply;
        std::string shownNumber;
    };
    const std::vector<Case> cases = {
        {"userinfo not 200", R"({"code":200,"result":{"phone_no":"13700137000","userinfo":{"code":500,"member_id":3}}})",
         "13700137000"},
        {"no result", R"({"code":200})", "13600136000"},
        {"result of the wrong kind", R"({"code":200,"result":[1,2]})", "13600136000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the check for an empty record meaningful in each case: a session saved by an
        // earlier case would otherwise still be there.
        defaults()->removePersistentDomainForName("user");
        answerJSON(kGift, c.reply);
        const auto page = present("");
        fillForm(page, "13600136000", "1");
        page->takePhoneTrafficButtonAction(*page->takeButton());
        waitForRequests();
        EXPECT_FALSE(SessionRecord::record());
        ASSERT_TRUE(page->successLabel());
        EXPECT_NE(page->successLabel()->text().find(c.shownNumber), std::string::npos);
        driver.pump(1.1);
        EXPECT_FALSE(ignoringTouches());
    }
}

// A refusal shows the server's message and keeps the form, with the success flag unset. Closing
// the page then moves the start-up chain forward even though no gift was taken.
TEST_F(TrafficTest, ARefusedGiftLeavesTheFormAndClosingMovesTheChainOn) {
    answerJSON(kGift, R"({"code":400,"message":"Campaign over"})");
    const auto page = present("");
    fillForm(page, "13600136000", "1");
    page->takePhoneTrafficButtonAction(*page->takeButton());
    waitForRequests();
    EXPECT_EQ(tipText(), "Campaign over");
    EXPECT_FALSE(page->isTakeTrafficSuccess());
    {
        // The form on the campaign picture: white fields, the yellow take button.
        const SavedScreen shot(driver.savePNG("traffic-form"));
        ASSERT_TRUE(shot.loaded());
        const CGRect take = SavedScreen::frameOf(page->takeButton());
        EXPECT_TRUE(isColourNear(shot.at(CGRectGetMinX(take) + 8, CGRectGetMidY(take)), 0xFFCC00, 24));
        const CGRect code = SavedScreen::frameOf(page->codeButton());
        EXPECT_TRUE(isColourNear(shot.at(CGRectGetMinX(code) + 6, CGRectGetMinY(code) + 6), 0xFFFFFF, 8));
        // This point lies 2.5 points left of the code button, outside its white. The campaign
        // picture must show there, and being a picture and not a flat fill it gets a wider
        // tolerance than the other samples.
        EXPECT_TRUE(isColourNear(shot.at(CGRectGetMinX(code) - 2.5, CGRectGetMidY(code)), 0xCC1A28, 48)) << "the picture between";
    }

    // Puts the chain at the page's step by hand, since present() does not go through the chain.
    // Closing must then raise the index by exactly one.
    delegate->setPageTransitionIndex(5);
    page->closeButtonAction(*page->closeButton());
    EXPECT_TRUE(ignoringTouches());
    driver.pump(1.1);
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(delegate->pageTransitionIndex(), 6);
    EXPECT_FALSE(ignoringTouches());
}

// Moves focus faster than the keyboard animations end, so that one lift or drop cuts into another.
// A hold released just by its own animation's completion could be lost that way; after a full
// second neither the page nor the application may still hold touches.
TEST_F(TrafficTest, KeyboardLiftsNeverLeaveABlock) {
    const auto page = present("");
    page->phoneNumberTextField()->becomeFirstResponder();
    driver.pump(0.05);
    page->codeTextField()->becomeFirstResponder();   // a second lift may replace the first
    driver.pump(0.05);
    page->view()->endEditing(true);                   // and the drop replaces that
    driver.pump(0.05);
    page->phoneNumberTextField()->becomeFirstResponder();
    driver.pump(0.01);
    page->view()->endEditing(true);
    driver.pump(1.0);
    EXPECT_FALSE(page->isHoldingTouches());
    EXPECT_FALSE(ignoringTouches());
}

// Runs the way out of the page twice, with the shell knowing its coupon tab and not knowing it.
// The first must select that tab, the second must push the coupon list onto the tab that is
// selected.
TEST_F(TrafficTest, ComeInOpensTheCouponTabOrItsListWhenThereIsNone) {
    registerLinkTargets();
    registerLinkTarget<"HomeViewController_iPhone">();
    registerLinkTarget<"ShoppingCartViewController_iPhone">();
    auto app = make<AppDelegate_iPhone>();
    UIApplication::sharedApplication()->setDelegate(app);
    app->setWindow(driver.window());
    for (const bool withCouponTab : {true, false}) {
        SCOPED_TRACE(withCouponTab ? "coupon tab" : "no coupon tab");
        auto shell = make<UITabbarController_iPhone>();
        shell->loadPageControllersWithConfig(Value());
        const NSInteger couponTab = shell->tabbarIndexCoupon();
        // The shell must have a coupon tab to begin with; otherwise the first round would test the
        // same path as the second.
        ASSERT_NE(couponTab, UITabbarController_iPhone::kNoTab);
        if (!withCouponTab) shell->setTabbarIndexCoupon(UITabbarController_iPhone::kNoTab);
        app->setTabBarController(shell);
        driver.showController(shell);
        auto page = make<TrafficViewController_iPhone>();
        auto pageNavigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, page);
        shell->presentViewController(pageNavigation, false);
        driver.pump(2);
        // The close button serves merely as the sender argument. No gift is taken in this test, so
        // the action is called without going through the success panel.
        page->comeInButtonAction(*page->closeButton());
        driver.pump(2);
        EXPECT_FALSE(shell->presentedViewController());
        if (withCouponTab) {
            EXPECT_EQ(static_cast<NSInteger>(shell->selectedIndex()), couponTab);
        } else {
            const auto tab = std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController());
            ASSERT_TRUE(tab);
            EXPECT_TRUE(std::dynamic_pointer_cast<LinkTarget<"CouponListViewController_iPhone">>(tab->topViewController()));
        }
    }
    // Gives the application back the fixture's own delegate before the local one goes out of
    // scope.
    UIApplication::sharedApplication()->setDelegate(delegate);
}

// Reaches the page through the real chain and not through present(): setting the index to 5 asks
// the server whether the gift may be offered, and the allowed reply makes the delegate present the
// page over the shell with the member's phone filled in.
TEST_F(TrafficTest, TheStartUpChainPresentsThePageAtStepFiveAndGoesOnWhenItCloses) {
    registerLinkTargets();
    registerLinkTarget<"HomeViewController_iPhone">();
    registerLinkTarget<"ShoppingCartViewController_iPhone">();
    answerJSON("activity/flow/isSend", R"({"code":200,"allowed":true})");
    signInMember();
    auto app = make<AppDelegate_iPhone>();
    UIApplication::sharedApplication()->setDelegate(app);
    app->setWindow(driver.window());
    auto shell = make<UITabbarController_iPhone>();
    shell->loadPageControllersWithConfig(Value());
    app->setTabBarController(shell);
    driver.showController(shell);
    app->setPageTransitionIndex(5);
    waitForRequests();
    driver.pump(2);
    const auto presented = std::dynamic_pointer_cast<UINavigationController>(shell->presentedViewController());
    ASSERT_TRUE(presented);
    const auto page = std::dynamic_pointer_cast<TrafficViewController_iPhone>(presented->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->phoneNumber(), "13800138000");
    EXPECT_TRUE(page->isOneTapMode());
    // The index stays at 5 while the page is up, so the chain waits for the page to close before
    // it moves on.
    EXPECT_EQ(app->pageTransitionIndex(), 5);
    // The shell stays in sight behind the page, darkened by its backdrop.
    const SavedScreen over(driver.savePNG("traffic-over-the-shell"));
    ASSERT_TRUE(over.loaded());
    const Pixel aside = over.at(8, 300);
    // The three channels together must stay under 270, an average of 90 each, at a point near the
    // left edge beside the page's content.
    EXPECT_LT(aside.red + aside.green + aside.blue, 3 * 90) << "the backdrop darkens what lies behind";
    page->closeButtonAction(*page->closeButton());
    driver.pump(2);
    EXPECT_FALSE(shell->presentedViewController());
    // Compared with 5 and not with 6, so the check does not depend on how far later steps get
    // during the two seconds of pumping.
    EXPECT_NE(app->pageTransitionIndex(), 5) << "the start-up chain went on to step 6";
    EXPECT_FALSE(ignoringTouches());
    UIApplication::sharedApplication()->setDelegate(delegate);
}

// Presents the page by hand because present() runs the opening to its end. Here the page is
// dismissed and released after 0.2 s, inside the opening, and the hold on touches must still be
// given back.
TEST_F(TrafficTest, FreedMidOpeningGivesTouchesBack) {
    {
        auto root = make<BaseViewController_iPhone>();
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        driver.showController(navigation);
        auto page = make<TrafficViewController_iPhone>();
        pageNavigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, page);
        navigation->presentViewController(pageNavigation, false);
        driver.pump(0.2);
        ASSERT_TRUE(ignoringTouches());
        navigation->dismissViewControllerAnimated(false);
        // Drops the fixture's reference; the local one to the page ends with the block. Both have
        // to go for the page to be freed before its opening ends.
        pageNavigation.reset();
    }
    driver.pump(2);
    EXPECT_FALSE(ignoringTouches());
}

}  // namespace
