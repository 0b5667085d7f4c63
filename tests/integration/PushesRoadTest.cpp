/*
 * Sends push payloads to the launched app and checks where each leaves it: the selected tab, the
 * depth of the tabs' stacks, the screen opened and what it asked the server. The rounds of the
 * first two tests start from wander(), which puts every stack one screen deep, so deepStacks()
 * tells a push that popped everything (0) from one that did nothing (the number of tabs). Time is
 * the driver's: a test pumps up to a moment, looks, then pumps on, so the order of pumps and
 * checks matters. The last test starts from screens opened by links whose answers are held back.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/BaseViewController_iPhone.h"
#include "coupons/WillInvalidCouponListViewController_iPhone.h"
#include "orders/OrderDetailViewController_iPhone.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/integration/LaunchDriving.h"

namespace {

// None maps to kNoTab in indexOf(). The cart tab has no entry because wander() selects it and no
// row of the table is expected to end there.
enum class Tab { None, Home, Coupon, My };

class PushesRoadTest : public LaunchedAppFixture {
protected:
    void SetUp() override {
        LaunchedAppFixture::SetUp();
        // The member is set up before the launch, so that the app already starts with him.
        memberWithStore();
        launchToIdle();
        // Registered only once the launch is idle, so what the start itself posts is not counted.
        // Later checks compare differences of orderChanges, not its absolute value.
        orderObserver = NSNotificationCenter::defaultCenter().addObserverForName(
            userOrdersDidChangeNotificationName, nullptr, [this](const NSNotification&) { ++orderChanges; });
    }
    void TearDown() override {
        // The block captures this fixture, so it has to be taken off before the fixture goes, and
        // here also before the base tears the app down.
        NSNotificationCenter::defaultCenter().removeObserverToken(orderObserver);
        LaunchedAppFixture::TearDown();
    }

    NSInteger indexOf(Tab tab) const {
        switch (tab) {
            case Tab::Home: return appShell()->tabbarIndexHome();
            case Tab::Coupon: return appShell()->tabbarIndexCoupon();
            case Tab::My: return appShell()->tabbarIndexMy();
            case Tab::None: break;
        }
        return UITabbarController_iPhone::kNoTab;
    }
    std::shared_ptr<UINavigationController> stackAt(NSInteger index) const {
        return std::dynamic_pointer_cast<UINavigationController>(appShell()->viewControllers().at(static_cast<size_t>(index)));
    }
    // The person has wandered: a screen deep on every tab, the cart tab selected.
    void wander() {
        // Starting from the roots gives the pushes below the same depth however the round before
        // ended.
        backHome();
        for (const auto& screen : appShell()->viewControllers()) {
            if (const auto stack = std::dynamic_pointer_cast<UINavigationController>(screen))
                stack->pushViewController(make<BaseViewController_iPhone>(), false);
        }
        // The cart is a tab no payload here leads to, so a selection made by a push always shows
        // as a change.
        appShell()->setSelectedIndex(static_cast<NSUInteger>(appShell()->tabbarIndexShoppingCart()));
        settle();
    }
    // The app's own alert shows with a short animation; then its button is tapped.
    bool answerAlert(const std::string& title) {
        driver.pump(0.35);
        return driver.tapText(title);
    }
    // Counts the tabs with something above their root. A tab that is not a navigation stack adds
    // nothing, so a result equal to the number of tabs also proves that each of them is a stack.
    size_t deepStacks() const {
        size_t deep = 0;
        for (const auto& screen : appShell()->viewControllers()) {
            if (const auto stack = std::dynamic_pointer_cast<UINavigationController>(screen))
                deep += stack->viewControllers().size() > 1 ? 1 : 0;
        }
        return deep;
    }

    uint64_t orderObserver = 0;
    int orderChanges = 0;
};

// Each kind of push, opened from the notification (inactive) and arriving while the app is in use
// (active: "Close" first, which leaves it, then "View" on its second arrival): its tab selected,
// every stack back at its root, and half a second later its screen with the push's fields.
TEST_F(PushesRoadTest, EachKindOpensItsScreenOnItsTab) {
    const std::string page = outsideBaseURL() + "/new.html";
    // One row for each kind of payload. The second row uses the short keys "t" and "u" and pads
    // its address with blanks, yet the screen must hold the bare address.
    const struct {
        std::string lumen;
        Tab tab;
        const char* className;
        // Empty for screens without a field to compare; the loop tests it before calling.
        std::function<void(const UIViewController&)> check;
        // Path of the request the screen must send, or null where none is checked, as for the web
        // page. The parameters below are read only when it is set.
        const char* asks = nullptr;
        const char* parameters = nullptr;
    } cases[] = {
        {R"({"type":1,"order_id":201612250001234,"message":"Shipped"})", Tab::Home, "OrderDetailViewController_iPhone",
         [](const UIViewController& s) {
             // The id is a JSON number too large for 32 bits and must come out as text with all
             // its digits.
             EXPECT_EQ(dynamic_cast<const OrderDetailViewController_iPhone&>(s).orderId(), "201612250001234");
         },
         "order/detail", "user_id=42&access_token=T0K3N-of-the-member&order_id=201612250001234"},
        {R"({"t":2,"u":"  )" + page + R"(  ","message":"New arrivals"})", Tab::Home, "WebViewController_iPhone",
         [page](const UIViewController& s) { EXPECT_EQ(dynamic_cast<const WebViewController_iPhone&>(s).linkUrl(), page); }},
        {R"({"type":4,"c":1,"message":"Coupons"})", Tab::Coupon, "MyCouponListViewController_iPhone", nullptr,
         "coupon/my_coupon_list_v2", "user_id=42&access_token=T0K3N-of-the-member&list_type=all&coupon_source=offline&page_index=0"},
        {R"({"type":4,"c":2,"d":2,"message":"Expiring"})", Tab::Coupon, "WillInvalidCouponListViewController_iPhone",
         [](const UIViewController& s) {
             // The payload's "d" becomes the list type. Its "c" of 2 shows in the request as
             // coupon_source=online, where the row with 1 asks for offline.
             EXPECT_EQ(dynamic_cast<const WillInvalidCouponListViewController_iPhone&>(s).listType(), 2);
         },
         "coupon/my_coupon_list_v2",
         "user_id=42&access_token=T0K3N-of-the-member&list_type=timeouting&coupon_source=online&page_index=0"},
        {R"({"type":5,"message":"Card"})", Tab::My, "VipCardsViewController_iPhone", nullptr, "member/fetch/cardinfo",
         "member_id=42"},
        {R"({"type":6,"message":"Messages"})", Tab::Home, "MessageListViewController_iPhone", nullptr, "message_list_v2",
         "user_id=42&access_token=T0K3N-of-the-member&page_index=0&page_size=10"},
    };
    for (const bool active : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(active ? "active: " : "inactive: ") + c.lumen);
            wander();
            // Cleared after wandering, so the first request found for a path further down is the
            // pushed screen's own.
            service.clearRequests();
            const int ordersBefore = orderChanges;
            if (active) {
                receivePush(c.lumen, UIApplicationState::Active);
                ASSERT_TRUE(answerAlert(localized("Close"))) << driver.describe();
                settle();
                // All stacks are still one screen deep, so closing the alert popped nothing
                // either.
                EXPECT_EQ(deepStacks(), appShell()->viewControllers().size()) << "Close opens nothing";
                EXPECT_TRUE(steps->pageTransitionInfo()) << "the push stays";
                // Sent while the first arrival is still held, so this also covers a push that
                // replaces a waiting one.
                receivePush(c.lumen, UIApplicationState::Active);
                ASSERT_TRUE(answerAlert(localized("View")));
            } else {
                receivePush(c.lumen, UIApplicationState::Inactive);
                // Opened from the notification, the window takes no touches at first; within a
                // second it does again and the push has been routed.
                EXPECT_FALSE(steps->window()->isUserInteractionEnabled());
                driver.pump(1.0);
                EXPECT_TRUE(steps->window()->isUserInteractionEnabled());
            }
            // Routed: the tab at once, the screen half a second later.
            EXPECT_EQ(appShell()->selectedIndex(), static_cast<NSUInteger>(indexOf(c.tab)));
            EXPECT_EQ(deepStacks(), 0u) << "every stack back at its root";
            EXPECT_TRUE(touchesBlocked());
            // 0.49 and 0.01 enclose the half second: just before it the stack holds its root
            // alone, at 0.50 the screen is there. One longer pump would also pass for a screen
            // that came too early.
            driver.pump(0.49);
            EXPECT_EQ(selectedStack()->viewControllers().size(), 1u);
            driver.pump(0.01);
            // Has to stop the test on a wrong class, because the checks cast the screen by
            // reference and would throw.
            ASSERT_TRUE(topScreen()->isMemberOfClass(c.className)) << topScreen()->className();
            EXPECT_EQ(selectedStack()->viewControllers().size(), 2u);
            if (c.check) c.check(*topScreen());
            // Opening the screen uses the push up; had it stayed, it could open a second time.
            EXPECT_FALSE(steps->pageTransitionInfo());
            // One side is made a std::string so that the texts are compared; two char pointers
            // would compare addresses.
            EXPECT_EQ(orderChanges - ordersBefore, c.className == std::string("OrderDetailViewController_iPhone") ? 1 : 0)
                << "an order's push tells the order lists";
            settle();
            if (c.asks) {
                const auto asked = service.requestsTo(c.asks);
                ASSERT_FALSE(asked.empty());
                // Compared as the whole text, so the order of the parameters counts as well as
                // their values.
                EXPECT_EQ(asked.front().parameterText, c.parameters);
            }
            EXPECT_FALSE(touchesBlocked());
            EXPECT_FALSE(loadingOnScreen());
        }
    }
}

// A plain message only shows its text; coupons of an unknown list open nothing and select no tab.
TEST_F(PushesRoadTest, APlainMessageOnlyAlertsAndAnUnknownCouponListOpensNothing) {
    // Both states take the same road here: a plain message alerts even when it was opened from the
    // notification.
    for (const auto state : {UIApplicationState::Inactive, UIApplicationState::Active}) {
        wander();
        const NSUInteger selected = appShell()->selectedIndex();
        receivePush(R"({"type":3,"message":"Store opens at nine"})", state);
        driver.pump(0.35);
        ASSERT_TRUE(driver.findText("Store opens at nine")) << driver.describe();
        EXPECT_FALSE(driver.findText(localized("View"))) << "one button only";
        ASSERT_TRUE(answerAlert(localized("Confirm")));
        settle();
        // Still the cart tab chosen by wander().
        EXPECT_EQ(appShell()->selectedIndex(), selected);
        EXPECT_EQ(deepStacks(), appShell()->viewControllers().size()) << "nothing popped, nothing opened";
    }

    wander();
    const NSUInteger selected = appShell()->selectedIndex();
    const size_t before = selectedStack()->viewControllers().size();
    // The table above covers the lists 1 and 2; 3 is one the app does not know.
    receivePush(R"({"type":4,"c":3,"message":"Coupons"})", UIApplicationState::Inactive);
    driver.pump(1.0);
    // After this second a known push would be routed already. The unknown one is still held and
    // goes only with the half second below.
    EXPECT_TRUE(steps->pageTransitionInfo());
    driver.pump(0.5);
    settle();
    EXPECT_FALSE(steps->pageTransitionInfo()) << "cleared after half a second";
    EXPECT_EQ(appShell()->selectedIndex(), selected);
    EXPECT_EQ(selectedStack()->viewControllers().size(), before);
    EXPECT_EQ(deepStacks(), appShell()->viewControllers().size());
    EXPECT_FALSE(touchesBlocked());
}

// A push that takes every tab back to its root while the screen a link opened still waits for its
// first answer: the screen goes (at the latest once its answer came), and the late answer reaches no
// freed screen and leaves nothing over the push's screen.
TEST_F(PushesRoadTest, APushPopsScreensWhoseRequestsStillRun) {
    // Each link is paired with the request its screen waits for.
    const struct {
        const char* link;
        const char* path;
    } cases[] = {
        {"type=order_detail&order_id=5", "order/detail"},
        {"type=good&goods_id=12", "goods/detail"},
        {"type=merchant&merchant_id=15", "plumora/merchant"},
        {"type=my_coupon_list", "coupon/my_coupon_list_v2"},
        {"type=lottery&lottery_id=3", "lottery/activity"},
        {"type=card", "member/fetch/cardinfo"},
        {"type=coupon&coupon_source=offline&cp_id=C-1", "coupon/coupon_detail_v2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        backHome();
        // The answer is held for three seconds of the driver's clock, so it comes only when the
        // test pumps that far. It carries no data, just a code and a message.
        service.on(c.path, [](const StandInRequest&) {
            return StandInReply::json(R"({"code":200,"message":"late"})").delayedOnClock(3);
        });
        ASSERT_TRUE(openAppURL(c.link));
        driver.pump(1.0);
        // Exactly one held reply proves that the screen's request is under way before the push
        // arrives.
        ASSERT_TRUE(driver.runUntil([this] { return service.heldReplies() == 1; })) << "the screen waits for its answer";
        // Weak, so that the test itself does not keep the screen alive and spoil the check for its
        // end.
        const std::weak_ptr<UIViewController> opened = topScreen();
        ASSERT_EQ(selectedStack()->viewControllers().size(), 2u);

        receivePush(R"({"type":6,"message":"Messages"})", UIApplicationState::Inactive);
        // One second until the push is routed and half a second until its screen opens; the three
        // after that outlast the delay, so the answer finds the message list already on top.
        driver.pump(1.0);
        driver.pump(0.5);
        driver.pump(3.0);   // the late answers come back
        settle();
        // A dropped request lets go of its screen when its transfer ends, which the queue no longer
        // counts: that end is awaited in real time.
        driver.runUntil([&] { return opened.expired(); });
        EXPECT_TRUE(opened.expired()) << "gone once its answer came";
        // Otherwise a later request to this path would be delayed too and upset the count of one
        // held reply in the next round.
        service.removeHandler(c.path);
        EXPECT_TRUE(topScreen()->isMemberOfClass("MessageListViewController_iPhone"));
        EXPECT_FALSE(touchesBlocked());
        EXPECT_FALSE(loadingOnScreen());
    }
}

}  // namespace
