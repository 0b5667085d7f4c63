#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "account/SessionRecord.h"
#include "app/SplashViewController_iPhone.h"
#include "coupons/TrafficViewController_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "orders/OrderDetailViewController_iPhone.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "stores/StoreListViewController_iPhone.h"
#include "tests/integration/LaunchDriving.h"
#include "tests/integration/MainThreadDiskFlushes.h"

namespace {

using LaunchRoadTest = LaunchedAppFixture;

// A first launch with every step the app has: the splash, the shell, the guide, the pop-up advert
// closed by its page's link, then the gift page, where someone without an account signs up with an
// SMS code, chooses a store and has it bound; closing the page ends the start-up.
TEST_F(LaunchRoadTest, AFirstLaunchRunsEveryStepWithTheRealScreens) {
    configReply = R"({"code":200,"popAd":{"page_version":"p1","day_show_times":1,"page_url":")" + outsideBaseURL() +
                  R"(/advert.html"}})";
    giftReply = R"({"code":200,"allowed":true})";
    outside.on("/advert.html", [this](const StandInRequest&) {
        return StandInReply::text(R"(<html><head><title>Advert</title></head><body><a href=")" + serviceLink("type=close") +
                                      R"(">Close</a></body></html>)",
                                  "text/html");
    });
    service.on("member/sms/captcha", [](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
    service.on("activity/flow/send", [](const StandInRequest&) {
        return StandInReply::json(std::string(R"({"code":200,"result":{"phone_no":"13700137000","password":"p4ss",)") +
                                  R"("userinfo":{"code":200,"member_id":77,"token":")" + kMemberToken +
                                  R"(","phone":"13700137000"}}})");
    });
    service.on("mall/list", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"hotmalles":[{"mall_id":"H-1","name":"Riverside"}],"mallgroups":[]})");
    });
    service.on("member/bind/storecode", [](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });

    // Nothing of the start-up waits for the disk on the main thread, the sign-up's defaults among it:
    // they are in the file when the app goes on, and flushed on a queue of their own.
    const size_t flushesBefore = mainThreadDiskFlushes();
    launch();
    EXPECT_EQ(steps->steps, Steps{1});
    EXPECT_TRUE(std::dynamic_pointer_cast<SplashViewController_iPhone>(steps->window()->rootViewController()));
    ASSERT_EQ(service.requestsTo("app_init").size(), 1u);

    passSplash();
    EXPECT_EQ(steps->steps, (Steps{1, 2, 3}));
    ASSERT_TRUE(appShell());
    EXPECT_EQ(steps->window()->rootViewController(), appShell());
    closeWelcome();
    settle();
    EXPECT_EQ(steps->steps, (Steps{1, 2, 3, 4}));

    // The advert's page from the outside stand-in, its close link tapped.
    const auto advert = std::dynamic_pointer_cast<WebViewController_iPhone>(appShell()->presentedViewController());
    ASSERT_TRUE(advert) << "the pop-up advert over the shell";
    EXPECT_EQ(advert->linkUrl(), outsideBaseURL() + "/advert.html");
    ASSERT_TRUE(advert->webView()->clickLinkWithText("Close"));
    settle();
    EXPECT_EQ(steps->steps, (Steps{1, 2, 3, 4, 5}));
    const auto asked = service.requestsTo("activity/flow/isSend");
    ASSERT_EQ(asked.size(), 1u);
    const std::string device = NSUserDefaults::standardUserDefaults()->stringForKey("device_uuid").value_or("?");
    EXPECT_EQ(asked[0].parameterText, "device_token=" + device + "&act_id=1") << "nobody signed in: no phone";
    driver.pump(2);

    // The gift page: a number and its SMS code typed, the gift taken.
    const auto presented = std::dynamic_pointer_cast<UINavigationController>(appShell()->presentedViewController());
    ASSERT_TRUE(presented) << driver.describe();
    const auto gift = std::dynamic_pointer_cast<TrafficViewController_iPhone>(presented->topViewController());
    ASSERT_TRUE(gift);
    EXPECT_FALSE(gift->isOneTapMode());
    ASSERT_TRUE(driver.tap(gift->phoneNumberTextField()));
    ASSERT_TRUE(driver.type("13700137000"));
    driver.pump(0.5);   // the form lifts over the keyboard, touches held meanwhile
    ASSERT_TRUE(driver.tap(gift->codeButton()));
    settle();
    const auto code = service.requestsTo("member/sms/captcha");
    ASSERT_EQ(code.size(), 1u);
    EXPECT_EQ(code[0].parameters["phone"], "13700137000");
    EXPECT_EQ(code[0].parameters["sms_template"], "1007");
    ASSERT_TRUE(driver.tap(gift->codeTextField()));
    ASSERT_TRUE(driver.type("123456"));
    driver.pump(0.5);
    ASSERT_TRUE(driver.tap(gift->takeButton()));
    settle(0.2);
    const auto taken = service.requestsTo("activity/flow/send");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].parameterText,
              "device_token=" + device + "&act_id=1&phone=13700137000&need_captcha=1&captcha=123456");
    EXPECT_EQ(SessionRecord::userId(), 77);

    // The new member chooses a store; the service binds it.
    driver.pump(1.0);
    const auto chooser = std::dynamic_pointer_cast<StoreListViewController_iPhone>(presented->topViewController());
    ASSERT_TRUE(chooser) << presented->topViewController()->className();
    settle();
    ASSERT_TRUE(driver.tapText("Riverside")) << driver.describe();
    settle(0.5, 8);
    const auto bound = service.requestsTo("member/bind/storecode");
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].parameters["store_code"], "H-1");
    EXPECT_EQ(SessionRecord::storeCode(), "H-1");
    EXPECT_EQ(presented->topViewController(), gift);
    ASSERT_TRUE(gift->successLabel()) << "the success panel";
    driver.savePNG("launch-road-gift-taken");

    // The panel's way in closes the page, which ends the start-up, on the coupon tab.
    EXPECT_EQ(steps->pageTransitionIndex(), 5);
    ASSERT_TRUE(driver.tapText(localized("ComeIn")));
    settle();
    EXPECT_FALSE(appShell()->presentedViewController());
    EXPECT_EQ(steps->steps, (Steps{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(mainThreadDiskFlushes(), flushesBefore);
    EXPECT_EQ(appShell()->selectedIndex(), static_cast<NSUInteger>(appShell()->tabbarIndexCoupon()));
    EXPECT_FALSE(touchesBlocked());
    EXPECT_TRUE(steps->window()->isUserInteractionEnabled());
    EXPECT_FALSE(loadingOnScreen());
}

// A push the user opened launches the app: the shell, then straight to the push's screen; the guide,
// the advert and the gift wait for a later launch.
TEST_F(LaunchRoadTest, ALaunchFromAPushGoesFromTheShellToItsScreen) {
    signIn();
    configReply = R"({"code":200,"popAd":{"page_version":"p1","day_show_times":1,"page_url":")" + outsideBaseURL() +
                  R"(/advert.html"}})";
    giftReply = R"({"code":200,"allowed":true})";
    const Value push = Value::dictionary({{"aps", Value::dictionary({{"alert", Value("Shipped")}})},
                                          {"lumen", Value(R"({"type":1,"order_id":201612250001234,"message":"Shipped"})")}});
    launch(Value::dictionary({{"UIApplicationLaunchOptionsRemoteNotificationKey", push}}));
    passSplash();
    EXPECT_EQ(steps->steps, (Steps{1, 2, 6, 0}));
    EXPECT_FALSE(driver.find<WelcomeView_iPhone>());
    EXPECT_FALSE(appShell()->presentedViewController()) << "no advert";
    EXPECT_TRUE(service.requestsTo("activity/flow/isSend").empty()) << "no gift check";

    driver.pump(1.0);
    driver.pump(0.5);
    settle();
    const auto order = std::dynamic_pointer_cast<OrderDetailViewController_iPhone>(topScreen());
    ASSERT_TRUE(order) << topScreen()->className();
    EXPECT_EQ(appShell()->selectedIndex(), static_cast<NSUInteger>(appShell()->tabbarIndexHome()));
    EXPECT_EQ(order->orderId(), "201612250001234");
    EXPECT_FALSE(steps->pageTransitionInfo());
    EXPECT_FALSE(touchesBlocked());
    EXPECT_TRUE(steps->window()->isUserInteractionEnabled());
}

// A URL that opens the app while it starts waits for the last step, then opens its screen.
TEST_F(LaunchRoadTest, AURLOpenedDuringStartUpWaitsForTheLastStep) {
    launch();
    passSplash();
    ASSERT_EQ(steps->steps, (Steps{1, 2, 3}));
    ASSERT_TRUE(openAppURL("type=good&goods_id=12"));
    settle();
    EXPECT_EQ(steps->pageTransitionIndex(), 3) << "the guide stays";
    EXPECT_EQ(steps->pageTransitionInfo()["type"].stringValue(), "good");
    EXPECT_EQ(selectedStack()->viewControllers().size(), 1u) << "nothing opened yet";
    EXPECT_TRUE(service.requestsTo("goods/detail").empty());

    closeWelcome();
    EXPECT_EQ(steps->steps, (Steps{1, 2, 3, 6, 0})) << "pending: from the guide straight to routing";
    driver.pump(1.0);
    settle();
    const auto goods = std::dynamic_pointer_cast<GoodsDetailViewController_iPhone>(topScreen());
    ASSERT_TRUE(goods) << topScreen()->className();
    EXPECT_EQ(goods->goodsId(), 12);
    const auto asked = service.requestsTo("goods/detail");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].parameters["goods_id"], "12");
    EXPECT_FALSE(steps->pageTransitionInfo());
    EXPECT_FALSE(touchesBlocked());
}

}  // namespace
