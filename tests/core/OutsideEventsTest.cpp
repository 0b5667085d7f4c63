#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSDictionary+KZLibraries.h"
#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/clients/LocalAlipay.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/PayResp.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/clients/SendAuthReq.h"
#include "platform/clients/SendAuthResp.h"
#include "platform/clients/SendMessageToQQResp.h"
#include "platform/clients/WBAuthorizeResponse.h"
#include "platform/clients/WBSendMessageToWeiboResponse.h"
#include "platform/clients/WXApi.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/LinkTargets.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// The running app's delegate, keeping the start-up steps it was sent to.
class OutsideDelegate : public AppDelegate_iPhone {
public:
    // The step is noted before the base class acts on it, so a step set from within the base call
    // is listed after the one that caused it. Tests that only need to put the delegate into a step
    // call AppDelegate::setPageTransitionIndex by its qualified name, which skips this override
    // and leaves steps empty.
    void setPageTransitionIndex(NSInteger index) override {
        steps.push_back(index);
        AppDelegate_iPhone::setPageTransitionIndex(index);
    }
    std::vector<NSInteger> steps;
};

// Everything posted under a name, as userInfo.
struct Heard {
    // The observer captures this, so a Heard has to stay where it was built: use it as a local and
    // don't copy or move it. It hears only what is posted after its construction, so create it
    // before the action under test.
    explicit Heard(const std::string& name) {
        token = NSNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, [this](const NSNotification& n) { infos.push_back(n.userInfo); });
    }
    // Unregistering here keeps a later post from calling into a destroyed object.
    ~Heard() { NSNotificationCenter::defaultCenter().removeObserverToken(token); }
    std::vector<Value> infos;
    uint64_t token = 0;
};

// Builds a dictionary from key and value pairs. record({}) is a dictionary without entries, which
// the tests keep apart from Value(), the nil that stands for an empty slot.
Value record(std::initializer_list<std::pair<std::string, Value>> entries) { return Value::dictionary(entries); }

// The running delegate installed with the driver's window and the app's tab bar shell in its built-in
// layout (home 0, coupons 1, cart 2, account 3), tab screens and link targets as recordings; the
// service stand-in as the service.
class OutsideEventsTest : public ServiceStandInFixture {
protected:
    void SetUp() override {
        ServiceStandInFixture::SetUp();
        Settings::shared().set("server_public_key", Value(standIn.publicKeyHex()));
        Settings::shared().set("service_base_url", Value(standIn.baseURL() + "/v2.1"));
        registerLinkTargets();
        registerLinkTarget<"HomeViewController_iPhone">();
        registerLinkTarget<"ShoppingCartViewController_iPhone">();
        UIApplication::sharedApplication()->setDelegate(delegate);
        delegate->setWindow(driver.window());

        shell = make<UITabbarController_iPhone>();
        // A nil configuration is what selects the built-in layout whose tab numbers the tests rely
        // on.
        shell->loadPageControllersWithConfig(Value());
        delegate->setTabBarController(shell);
        driver.showController(shell);
    }

    void TearDown() override {
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        EXPECT_TRUE(NSRunLoop::mainRunLoop().runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        ServiceStandInFixture::TearDown();
    }

    // The tab has to be a valid index, as it is not checked here. A tab whose controller is not a
    // navigation controller would give null, which the callers dereference without a test.
    std::shared_ptr<UINavigationController> stackOf(size_t tab) const {
        return std::dynamic_pointer_cast<UINavigationController>(shell->viewControllers()[tab]);
    }

    // Writes the session straight into the "user" domain, with no login request. The logout test
    // expects these same three values in its user agent text, so change both together.
    static void signIn() {
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value(42)}, {"access_token", Value("T0K3N")}, {"phone", Value("13912345678")}}), "user");
    }

    // The address must parse as a URL, because the result is dereferenced at once. The source is
    // empty and the annotation nil, as if the opener had not named itself.
    bool open(const std::string& address) {
        return delegate->openURL(*UIApplication::sharedApplication(), *NSURL::URLWithString(address), "", Value());
    }

    // A push as start-up keeps it: shaped, with its payload as JSON text under "lumen".
    void receivePush(const Value& payload) {
        // This only fills the waiting slot. Nothing is routed until a test calls
        // processRemoteNotification or dismisses the alert with its View button.
        delegate->setPageTransitionInfo(
            record({{"type", Value("apns")}, {"applicationState", Value(2)}, {"lumen", Value(*KZLibraries::jsonString(payload))}}));
    }

    static bool touchesIgnored() { return UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }

    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<OutsideDelegate> delegate = make<OutsideDelegate>();
    std::shared_ptr<UITabbarController_iPhone> shell;
};

// Opened addresses

TEST_F(OutsideEventsTest, AnAddressOfTheAppsSchemeWaitsDuringStartUpAndIsRoutedAtOnceWhenIdle) {
    // The qualified call sets step 3 without recording it, so that steps shows only what opening
    // the address causes.
    delegate->AppDelegate::setPageTransitionIndex(3);
    EXPECT_TRUE(open("molvane-plumora://type=merchant&merchant_id=15"));
    // The part after "://" is split at "&" and then "=", and the values stay text: merchant_id is
    // "15", not the number 15.
    EXPECT_EQ(delegate->pageTransitionInfo(), record({{"type", Value("merchant")}, {"merchant_id", Value("15")}}));
    EXPECT_TRUE(delegate->steps.empty()) << "start-up routes it at its own step";
    EXPECT_TRUE(LocalAlipay::handedResultURLs().empty());

    delegate->AppDelegate::setPageTransitionIndex(0);
    EXPECT_TRUE(open("molvane-plumora://type=all_category"));
    // From step 0 the same call goes on by itself: 6 is set for the routing, then 0 again, both
    // before open returns.
    EXPECT_EQ(delegate->steps, (std::vector<NSInteger>{6, 0})) << "the routing step takes it from here";
    EXPECT_TRUE(LocalAlipay::handedResultURLs().empty());
}

TEST_F(OutsideEventsTest, OtherAddressesGoToThePaymentClientAndOpenNothing) {
    delegate->AppDelegate::setPageTransitionIndex(3);
    // A link is already waiting, so an address that wrongly overwrote or cleared the slot would
    // show up in the comparison at the end.
    const Value waiting = record({{"type", Value("message")}});
    delegate->setPageTransitionInfo(waiting);
    const std::vector<std::string> others = {
        "otherapp://safepay/?%7B%22resultStatus%22%3A%229000%22%7D",
        "https://m.example/page.html",
        // The app's scheme further on does not make the address the app's.
        "https://evil.example/?next=molvane-plumora://type=order_detail&order_id=1",
    };
    // Addresses that are not the app's still count as handled, so open answers true, and each one
    // is handed on once, unchanged and in order.
    for (const auto& address : others) EXPECT_TRUE(open(address)) << address;
    ASSERT_EQ(LocalAlipay::handedResultURLs().size(), others.size());
    for (size_t i = 0; i < others.size(); ++i) EXPECT_EQ(LocalAlipay::handedResultURLs()[i].absoluteString(), others[i]);

    // Addresses of the app's scheme that make no link are refused and leave the waiting link alone.
    for (const char* address : {"molvane-plumora://type=good&x=molvane-plumora://", "molvane-plumora://",
                                "molvane-plumora://goods_id=3", "molvane-plumora://safepay/?%7B%7D",
                                "molvane-plumora:/x/molvane-plumora://type=all_category"}) {
        // Refused means more than false: the address is not passed to the payment client either,
        // not even the one with "safepay" in it, so the handed count stays at three.
        EXPECT_FALSE(open(address)) << address;
    }
    EXPECT_EQ(LocalAlipay::handedResultURLs().size(), others.size());
    EXPECT_EQ(delegate->pageTransitionInfo(), waiting);
    EXPECT_TRUE(delegate->steps.empty());
}

TEST_F(OutsideEventsTest, TheSocialClientsTakeTheirAnswersFirst) {
    // Closes the circle a real client goes through: the local client answers by opening an
    // address, and this opener feeds that address back into the delegate under test.
    ReturnToApplication::setOpener([this](const NSURL& url, const std::string& source) {
        delegate->openURL(*UIApplication::sharedApplication(), url, source, Value());
    });
    Heard weChat(weChatRequestDidFinishNotificationName);
    // WeChat expects an app to register before it sends a request.
    ASSERT_TRUE(WXApi::registerApp(Settings::shared().string("wechat_app_id"), "Plumora"));
    LocalWeChat::setAuthCode("AUTH-CODE");
    ASSERT_TRUE(WXApi::sendReq(std::make_shared<SendAuthReq>()));
    // The answer arrives through the run loop, so nothing can be expected of weChat before this.
    driver.runUntilIdle();
    ASSERT_EQ(weChat.infos.size(), 1u);
    EXPECT_EQ(weChat.infos[0], record({{"method", Value("auth")}, {"code", Value("1")}, {"responseCode", Value("AUTH-CODE")}}));
    // The returning address reached neither the payment client nor the link slot, which shows that
    // the social client was asked before both.
    EXPECT_TRUE(LocalAlipay::handedResultURLs().empty());
    EXPECT_TRUE(delegate->pageTransitionInfo().isNil());
    // The opener captures the fixture but is held outside it, so it is taken back before the
    // fixture goes away.
    ReturnToApplication::setOpener(nullptr);
}

// The clients' answers

TEST_F(OutsideEventsTest, WeChatAndWeiboAnswersArePostedAsTheirResultDictionaries) {
    Heard weChat(weChatRequestDidFinishNotificationName);
    Heard weibo(sinaRequestDidFinishNotificationName);
    const auto auth = [](int code, std::string authCode) {
        SendAuthResp resp;
        resp.setErrCode(code);
        resp.setCode(std::move(authCode));
        return resp;
    };
    const auto pay = [](int code) {
        PayResp resp;
        resp.setErrCode(code);
        return resp;
    };
    // The answers are named locals because the loop below passes them on through base class
    // pointers, and the delegate has to tell them apart by their dynamic type.
    auto a1 = auth(WXSuccess, "C0DE"), a2 = auth(WXSuccess, ""), a3 = auth(WXErrCodeAuthDeny, "C0DE");
    auto p1 = pay(WXSuccess), p2 = pay(WXErrCodeUserCancel), p3 = pay(WXErrCodeCommon);
    // An answer of neither kind is still posted, as an empty dictionary.
    BaseResp other;
    for (BaseResp* resp : std::vector<BaseResp*>{&a1, &a2, &a3, &p1, &p2, &p3, &other}) delegate->onResp(*resp);
    // In the order sent: a granted login gives code 1 with its responseCode, even an empty one,
    // while a denied login gives 0 and drops the "C0DE" it carried. A payment has three outcomes:
    // 1 for success, 2 for a cancel by the user and 0 for another error.
    EXPECT_EQ(weChat.infos, (std::vector<Value>{
                                record({{"method", Value("auth")}, {"code", Value("1")}, {"responseCode", Value("C0DE")}}),
                                record({{"method", Value("auth")}, {"code", Value("1")}, {"responseCode", Value("")}}),
                                record({{"method", Value("auth")}, {"code", Value("0")}}),
                                record({{"method", Value("pay")}, {"code", Value("1")}}),
                                record({{"method", Value("pay")}, {"code", Value("2")}}),
                                record({{"method", Value("pay")}, {"code", Value("0")}}),
                                record({}),
                            }));

    // Responses left without a status code count as successful, so sent and authorised need none.
    WBSendMessageToWeiboResponse sent, unsent;
    unsent.setStatusCode(WeiboSDKResponseStatusCodeUserCancel);
    WBAuthorizeResponse authorised, refused;
    authorised.setUserID("5566");
    authorised.setAccessToken("2.00abc");
    refused.setStatusCode(WeiboSDKResponseStatusCodeAuthDeny);
    // The refused answer carries a user id on purpose: the expected dictionary has none, so the id
    // must not be passed on without the authorisation.
    refused.setUserID("5566");
    for (WBBaseResponse* response : std::vector<WBBaseResponse*>{&sent, &unsent, &authorised, &refused})
        delegate->didReceiveWeiboResponse(*response);
    EXPECT_EQ(weibo.infos, (std::vector<Value>{
                               record({{"method", Value("send")}, {"code", Value("1")}}),
                               record({{"method", Value("send")}, {"code", Value("0")}}),
                               record({{"method", Value("auth")}, {"code", Value("1")}, {"user_id", Value("5566")},
                                       {"access_token", Value("2.00abc")}}),
                               record({{"method", Value("auth")}, {"code", Value("0")}}),
                           }));
}

TEST_F(OutsideEventsTest, AQQShareThatWentThroughShowsItsSuccess) {
    SendMessageToQQResp failed;
    failed.setResult("-4");
    delegate->onResp(failed);
    EXPECT_EQ(driver.findText("Shared"), nullptr);
    // An answer with no result set counts as a share that went through.
    SendMessageToQQResp shared;
    delegate->onResp(shared);
    driver.runUntilIdle();
    EXPECT_NE(driver.findText("Shared"), nullptr);
}

// Pushes

TEST_F(OutsideEventsTest, APushSelectsItsTabAndOpensItsScreenHalfASecondLater) {
    signIn();
    // The rows also cover how payload keys are read. Type 6 with t 5 opens the messages, not the
    // cards of type 5, so "type" wins over "t", and likewise "url" over "u". Text and numbers are
    // equal, as in type "4", and blanks around an address are trimmed. The order id exceeds 32
    // bits, hence the LL, and reaches its screen as text. For type 4, c picks the coupon screen,
    // and d 3 becomes setListType 3.
    const struct {
        Value payload;
        NSUInteger tab;
        const char* className;
        Value received;   // what a recording screen was given; nil for a web page
        const char* linkUrl;
    } cases[] = {
        {record({{"type", Value(1)}, {"order_id", Value(201612250001234LL)}, {"message", Value("Shipped")}}), 0,
         "OrderDetailViewController_iPhone", record({{"setOrderId", Value("201612250001234")}}), ""},
        {record({{"t", Value(2)}, {"u", Value("  http://m.example/sale.html \n")}}), 0, "WebViewController_iPhone", Value(),
         "http://m.example/sale.html"},
        {record({{"type", Value(2)}, {"url", Value("http://m.example/a.html")}, {"u", Value("http://m.example/b.html")}}), 0,
         "WebViewController_iPhone", Value(), "http://m.example/a.html"},
        {record({{"type", Value(4)}, {"c", Value(1)}}), 1, "MyCouponListViewController_iPhone", record({}), ""},
        {record({{"type", Value("4")}, {"c", Value("2")}, {"d", Value("3")}}), 1, "WillInvalidCouponListViewController_iPhone",
         record({{"setListType", Value(3)}}), ""},
        {record({{"type", Value(5)}}), 3, "VipCardsViewController_iPhone", record({}), ""},
        {record({{"type", Value(6)}, {"t", Value(5)}}), 0, "MessageListViewController_iPhone", record({}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.description());
        // Each case starts on tab 2, which no row selects, with an extra screen pushed there. That
        // makes both the change of tab and the return to the root visible.
        shell->setSelectedIndex(2);
        driver.runUntilIdle();
        stackOf(2)->pushViewController(make<BaseViewController_iPhone>(), false);
        driver.runUntilIdle();
        receivePush(c.payload);

        delegate->processRemoteNotification();
        EXPECT_EQ(shell->selectedIndex(), c.tab);
        EXPECT_EQ(stackOf(2)->viewControllers().size(), 1u) << "every tab back at its root";
        // Touches are blocked from the moment of routing until the new screen has finished its
        // transition, so the user can't navigate in between.
        EXPECT_TRUE(touchesIgnored());
        driver.pump(0.49);
        // Several rows share tab 0, so this also depends on the routing having removed the screen
        // that the row before left there.
        EXPECT_EQ(stackOf(c.tab)->viewControllers().size(), 1u) << "not yet";
        // The missing hundredth completes the half second (0.49 + 0.01), and the rest lets the
        // push animation finish before the stack is read.
        driver.pump(0.01 + UIViewController::kTransitionDuration);
        EXPECT_FALSE(touchesIgnored());
        const auto top = stackOf(c.tab)->topViewController();
        ASSERT_TRUE(top->isMemberOfClass(c.className)) << top->className();
        // Screens registered as link targets record the setters called on them, while the web page
        // is read through its own properties. The cast that doesn't match gives null and its
        // checks are skipped.
        if (const auto screen = std::dynamic_pointer_cast<RecordingLinkTarget>(top)) {
            EXPECT_EQ(screen->received, c.received);
        }
        if (const auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(top)) {
            EXPECT_EQ(page->linkUrl(), c.linkUrl);
            EXPECT_EQ(page->titleString(), "");
        }
        // An emptied slot keeps the same push from being routed a second time.
        EXPECT_TRUE(delegate->pageTransitionInfo().isNil());
    }
}

TEST_F(OutsideEventsTest, AnOrderPushTellsTheOrdersAfterTheTabChange) {
    signIn();
    shell->setSelectedIndex(3);
    Heard orders(userOrdersDidChangeNotificationName);
    // 99 is no tab, so it would reveal that the observer never ran. The shell starts on tab 3, so
    // reading 0 proves that the selection changed before the notification was posted.
    NSUInteger tabWhenTold = 99;
    const uint64_t watch = NSNotificationCenter::defaultCenter().addObserverForName(
        userOrdersDidChangeNotificationName, nullptr, [&](const NSNotification&) { tabWhenTold = shell->selectedIndex(); });
    receivePush(record({{"type", Value(1)}}));
    delegate->processRemoteNotification();
    // The observer refers to locals of this test, so it is removed as soon as it has done its
    // work.
    NSNotificationCenter::defaultCenter().removeObserverToken(watch);
    EXPECT_EQ(orders.infos, std::vector<Value>{Value(0)}) << "an order push without an id still names order 0";
    EXPECT_EQ(tabWhenTold, 0u);
    driver.pump(0.5 + UIViewController::kTransitionDuration);
    const auto order = std::dynamic_pointer_cast<RecordingLinkTarget>(stackOf(0)->topViewController());
    ASSERT_NE(order, nullptr);
    // The notification names the order by the number 0, while the screen gets the text "0".
    EXPECT_EQ(order->received, record({{"setOrderId", Value("0")}}));
}

TEST_F(OutsideEventsTest, PushesOfNoTabOpenNothingAndAreClearedHalfASecondLater) {
    signIn();
    shell->setSelectedIndex(2);
    stackOf(2)->pushViewController(make<BaseViewController_iPhone>(), false);
    driver.runUntilIdle();
    // Type 4 alone is not enough for a tab: c 1 and 2 have screens, c 3 has none. Types 3 and 9
    // and a payload without a type end the same way.
    for (const Value& payload : {record({{"type", Value(4)}, {"c", Value(3)}}), record({{"type", Value(3)}, {"message", Value("Hi")}}),
                                 record({{"type", Value(9)}}), record({})}) {
        SCOPED_TRACE(payload.description());
        receivePush(payload);
        delegate->processRemoteNotification();
        EXPECT_EQ(shell->selectedIndex(), 2u);
        EXPECT_EQ(stackOf(2)->viewControllers().size(), 2u) << "no tab, so the stacks stay";
        // The slot is still filled right after the call and is emptied only once the delay has
        // passed, even though nothing is opened.
        EXPECT_FALSE(delegate->pageTransitionInfo().isNil());
        driver.pump(0.5 + UIViewController::kTransitionDuration);
        EXPECT_TRUE(delegate->pageTransitionInfo().isNil());
        EXPECT_FALSE(touchesIgnored());
    }
    for (size_t tab = 0; tab < 4; ++tab) EXPECT_EQ(stackOf(tab)->viewControllers().size(), tab == 2 ? 2u : 1u);
}

TEST_F(OutsideEventsTest, ThePushAlertsViewButtonRoutesThePushAndCloseLeavesItWaiting) {
    signIn();
    receivePush(record({{"type", Value(6)}, {"message", Value("New message")}}));
    // The alert is built by hand and never shown; the test reports its dismissal to the delegate
    // directly. By the order of adding, index 0 is Close and index 1 is View.
    auto alert = AlertView_iPhone::alertView();
    alert->setTag(200);
    alert->addButtonWithTitle("Close");
    alert->addButtonWithTitle("View");
    alert->setCancelButtonIndex(0);
    delegate->didDismissWithButtonIndex(*alert, 0);
    // A whole second is well past the half second a routed push takes, so a push wrongly routed by
    // Close would have opened its screen by now.
    driver.pump(1);
    EXPECT_FALSE(delegate->pageTransitionInfo().isNil());
    EXPECT_EQ(stackOf(0)->viewControllers().size(), 1u);

    delegate->didDismissWithButtonIndex(*alert, 1);
    driver.pump(0.5 + UIViewController::kTransitionDuration);
    EXPECT_TRUE(stackOf(0)->topViewController()->isMemberOfClass("MessageListViewController_iPhone"));
    EXPECT_TRUE(delegate->pageTransitionInfo().isNil());
}

TEST_F(OutsideEventsTest, BackToIndexPageReturnsEveryTabToItsRootAndDismissesWhatItPresents) {
    for (size_t tab = 0; tab < 4; ++tab) {
        // Two screens on top of the root tell a return to the root from a single step back, which
        // would leave two.
        for (int i = 0; i < 2; ++i) stackOf(tab)->pushViewController(make<BaseViewController_iPhone>(), false);
    }
    driver.runUntilIdle();
    stackOf(1)->presentViewController(make<BaseViewController_iPhone>(), false);
    driver.runUntilIdle();
    delegate->backToIndexPage();
    driver.runUntilIdle();
    for (size_t tab = 0; tab < 4; ++tab) EXPECT_EQ(stackOf(tab)->viewControllers().size(), 1u);
    EXPECT_EQ(stackOf(1)->presentedViewController(), nullptr);
}

// Versions and cart counts

TEST_F(OutsideEventsTest, TheUsersOwnVersionCheckShowsTheAnswerOnceAndReleasesTheRequest) {
    standIn.on("plumora/version/update", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"update_type":0,"message":"This is the latest version"})");
    });
    delegate->checkVersions(true);
    ASSERT_NE(delegate->versionsRequest(), nullptr);
    // On success the delegate lets go of its request, so the null pointer serves as the sign that
    // the answer was handled.
    ASSERT_TRUE(driver.runUntil([&] { return delegate->versionsRequest() == nullptr; }));
    driver.pump(0.35);
    ASSERT_NE(delegate->tipsAlertView(), nullptr);
    EXPECT_EQ(delegate->tipsAlertView()->message(), "This is the latest version");
    EXPECT_EQ(delegate->tipsAlertView()->tag(), 999);
    EXPECT_EQ(delegate->tipsAlertView()->buttonTitleList(), std::vector<std::string>{"OK"});
    EXPECT_EQ(delegate->versionInfo()["message"], Value("This is the latest version"));

    // Its one button is a cancel button: it closes the alert, which does not come back.
    ASSERT_TRUE(driver.tapText("OK"));
    driver.pump(1);
    EXPECT_EQ(driver.findText("This is the latest version"), nullptr);
    EXPECT_TRUE(UIApplication::sharedApplication()->openedURLs().empty());

    // A check nobody asked for shows nothing when there is nothing to update.
    delegate->checkVersions(false);
    ASSERT_TRUE(driver.runUntil([&] { return delegate->versionsRequest() == nullptr; }));
    driver.pump(1);
    EXPECT_EQ(driver.findText("This is the latest version"), nullptr);
}

TEST_F(OutsideEventsTest, AVersionCheckThatFailsKeepsItsRequestForTheNextNetwork) {
    standIn.on("plumora/version/update", [](const StandInRequest&) { return StandInReply::json(R"({"code":500})"); });
    delegate->checkVersions(false);
    const auto first = delegate->versionsRequest();
    ASSERT_NE(first, nullptr);
    // A failed check keeps its request, so waiting for null would never end here. The request
    // count is needed as well, because a request that has not started is not executing either.
    ASSERT_TRUE(driver.runUntil([&] { return !first->isExecuting() && standIn.requestCount() == 1; }));
    driver.runUntilIdle();
    EXPECT_EQ(delegate->versionsRequest(), first);

    // The repeat replaces it.
    delegate->checkVersions(false);
    // Compared by identity: the repeat has to be a new request, not the failed one started again.
    EXPECT_NE(delegate->versionsRequest(), first);
    ASSERT_TRUE(driver.runUntil([&] { return standIn.requestCount() == 2; }));
}

TEST_F(OutsideEventsTest, AForcedUpdateOpensTheStoreAndComesBackAndAHeldAlertKeepsTheSlot) {
    // Hands the record over directly, without a request. update_type 2 leaves no way out, so the
    // alert has the update button alone.
    delegate->setVersionInfo(record({{"update_type", Value(2)}, {"message", Value("Please update")},
                                     {"ios_app_url", Value("https://apps.example/plumora")}}));
    driver.pump(0.35);
    const auto alert = delegate->tipsAlertView();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->buttonTitleList(), std::vector<std::string>{"Update now"});

    // Later records show nothing while the alert is held.
    delegate->setVersionInfo(record({{"update_type", Value(1)}, {"message", Value("Another")}}));
    EXPECT_EQ(delegate->tipsAlertView(), alert);
    EXPECT_EQ(delegate->versionInfo()["message"], Value("Another"));

    ASSERT_TRUE(driver.tapText("Update now"));
    driver.pump(1);
    ASSERT_EQ(UIApplication::sharedApplication()->openedURLs().size(), 1u);
    // The record held by now has no ios_app_url, so this address must come from the first one, for
    // which the alert was made.
    EXPECT_EQ(UIApplication::sharedApplication()->openedURLs()[0].absoluteString(), "https://apps.example/plumora");
    EXPECT_NE(driver.findText("Please update"), nullptr) << "shown again";
}

TEST_F(OutsideEventsTest, AnOptionalUpdateMayBePutOff) {
    delegate->setVersionInfo(record({{"update_type", Value(1)}, {"message", Value("New version")}, {"cancel_btn", Value("Later")},
                                     {"ios_app_url", Value("https://apps.example/plumora")}}));
    driver.pump(0.35);
    ASSERT_NE(delegate->tipsAlertView(), nullptr);
    // update_type 1 adds a way out, labelled by cancel_btn and placed before the update button.
    EXPECT_EQ(delegate->tipsAlertView()->buttonTitleList(), (std::vector<std::string>{"Later", "Update now"}));
    ASSERT_TRUE(driver.tapText("Later"));
    driver.pump(1);
    EXPECT_TRUE(UIApplication::sharedApplication()->openedURLs().empty());
    EXPECT_EQ(driver.findText("New version"), nullptr);

    // A record that asks for nothing never shows an alert.
    auto fresh = make<OutsideDelegate>();
    fresh->setVersionInfo(record({{"update_type", Value(0)}, {"message", Value("Quiet")}}));
    EXPECT_EQ(fresh->tipsAlertView(), nullptr);
}

TEST_F(OutsideEventsTest, CartCountsReachTheShellsBadge) {
    driver.runUntilIdle();
    delegate->setCartNumInfo(record({{"cart_num_store", Value(1)}, {"cart_num_mall", Value(12)}}));
    ASSERT_NE(shell->cartQuantityLabel(), nullptr);
    // With 1 and 12 items the badge shows dots in place of a figure.
    EXPECT_EQ(shell->cartQuantityLabel()->text(), "···");
    const Value held = delegate->cartNumInfo();
    delegate->setCartNumInfo(record({{"cart_num_store", Value(1)}, {"cart_num_mall", Value(12)}}));
    // The second record equals the first but is a separate object, so identity, not equality,
    // shows that it was not taken over.
    EXPECT_TRUE(delegate->cartNumInfo().isIdenticalTo(held)) << "an equal record leaves the held one";
    delegate->setCartNumInfo(Value());
    EXPECT_TRUE(delegate->cartNumInfo().isNil());
    EXPECT_TRUE(shell->cartQuantityLabel()->isHidden());
}

// Login

TEST_F(OutsideEventsTest, TheLoginCheckShowsTheLoginOnlyWhenAskedTo) {
    // With false the call merely answers; with true it also pushes the login onto the visible
    // stack. The answer is false both times, as nobody is signed in.
    EXPECT_FALSE(delegate->checkIsLoginAndShowLogin(false));
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_EQ(stackOf(0)->viewControllers().size(), 1u);

    EXPECT_FALSE(delegate->checkIsLoginAndShowLogin(true));
    driver.pump(UIViewController::kTransitionDuration);
    const auto login = stackOf(0)->topViewController();
    EXPECT_TRUE(login->isMemberOfClass("LoginViewController_iPhone"));
    EXPECT_TRUE(login->hidesBottomBarWhenPushed());

    // A session holding a user id and a token, whatever their values, is a member.
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(record({{"user_id", Value("")}, {"access_token", Value("")}}), "user");
    EXPECT_TRUE(delegate->checkIsLoginAndShowLogin(true));
    // A user id without a token is not enough, even with a real value.
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(record({{"user_id", Value(42)}}), "user");
    EXPECT_FALSE(delegate->checkIsLoginAndShowLogin(false));
}

TEST_F(OutsideEventsTest, LogoutReturnsToTheTabRootsClearsTheCartAndTellsEveryone) {
    signIn();
    // The user agent carries the id, token and phone number that signIn stores. It is registered
    // as a default, the level NSUserDefaults falls back to when no other domain holds the key.
    NSUserDefaults::standardUserDefaults()->registerDefaults(
        record({{"UserAgent", Value("Mozilla/5.0 (iPhone) Lumenbay(42/T0K3N/13912345678/iOS) Mobile")}}));
    Heard loginState(applicationLoginStateDidChangeNotificationName);
    delegate->setCartNumInfo(record({{"cart_num_mall", Value(3)}}));
    stackOf(0)->pushViewController(make<BaseViewController_iPhone>(), false);
    driver.runUntilIdle();
    delegate->logout();
    driver.runUntilIdle();
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->persistentDomainForName("user").isNil());
    EXPECT_EQ(stackOf(0)->viewControllers().size(), 1u);
    EXPECT_TRUE(delegate->cartNumInfo().isNil());
    EXPECT_EQ(loginState.infos.size(), 1u);
    // The three member fields turn into null while the text around them, including "iOS", stays as
    // it was.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("UserAgent"),
              "Mozilla/5.0 (iPhone) Lumenbay(null/null/null/iOS) Mobile");
}

TEST_F(OutsideEventsTest, AnExpiredSessionEndsInTheLoginScreen) {
    signIn();
    Heard loginState(applicationLoginStateDidChangeNotificationName);
    delegate->setCartNumInfo(record({{"cart_num_mall", Value(3)}}));
    stackOf(0)->pushViewController(make<BaseViewController_iPhone>(), false);
    driver.runUntilIdle();
    // The version check merely carries the news here: code 10003 in its answer is what ends the
    // session.
    standIn.on("plumora/version/update", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":10003,"message":"Please sign in again"})");
    });
    delegate->checkVersions(false);
    // The count is tested first, so the request is looked at only after it has gone out. It can be
    // dereferenced then because a failed check keeps its request.
    ASSERT_TRUE(driver.runUntil([&] { return standIn.requestCount() == 1 && !delegate->versionsRequest()->isExecuting(); }));
    // The login screen does not follow the answer at once, so time is allowed for the wait and
    // then for the transition.
    driver.pump(2 + UIViewController::kTransitionDuration);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->persistentDomainForName("user").isNil());
    EXPECT_TRUE(delegate->cartNumInfo().isNil()) << "the ended member's cart is counted no more";
    EXPECT_EQ(loginState.infos.size(), 1u);
    // The screen pushed earlier is gone: had the stack not gone back to its root first, the login
    // would make it three.
    ASSERT_EQ(stackOf(0)->viewControllers().size(), 2u) << "back at the root, then the login";
    EXPECT_TRUE(stackOf(0)->topViewController()->isMemberOfClass("LoginViewController_iPhone"));
}

}  // namespace
