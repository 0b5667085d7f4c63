#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZImageCache.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "app/SplashViewController_iPhone.h"
#include "platform/device/CLLocationManager.h"
#include "tests/core/StartupChainFixture.h"

namespace {

using StartupChainTest = StartupChainFixture;
using Steps = std::vector<NSInteger>;

// The chain halts at 3 until the guide is closed and at 4 until the advert is dismissed, so the
// recorded steps are compared at each halt, not just at the end.
TEST_F(StartupChainTest, AFirstLaunchRunsEveryStepInOrder) {
    configReply = configWithAdvert();
    signIn();
    launch();
    EXPECT_EQ(delegate->steps, Steps{1});
    EXPECT_TRUE(std::dynamic_pointer_cast<SplashViewController_iPhone>(delegate->window()->rootViewController()));
    EXPECT_TRUE(delegate->window()->isKeyWindow());
    EXPECT_TRUE(delegate->systemConfigInfo());

    passSplash();
    EXPECT_EQ(delegate->steps, (Steps{1, 2, 3}));
    EXPECT_FALSE(delegate->splashController());
    ASSERT_TRUE(delegate->tabBarController());
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_FALSE(delegate->locationEnabled()) << "not before the guide was seen";

    closeWelcome();
    EXPECT_TRUE(defaults()->boolForKey("welcome_v2.1.0"));
    EXPECT_TRUE(delegate->locationEnabled());
    EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4}));
    settle();
    const auto advert = shownAdvert();
    ASSERT_TRUE(advert);
    EXPECT_EQ(advert->linkUrl(), advertPage());
    EXPECT_TRUE(loop.runUntil([&] { return advert->webView()->stringByEvaluatingJavaScriptFromString("document.title") == "Advert"; }))
        << "the page loads from the service";
    EXPECT_EQ(advert->modalPresentationStyle(), UIModalPresentationStyle::OverCurrentContext);
    EXPECT_FALSE(advert->view()->isOpaque());
    EXPECT_FALSE(advert->webView()->isOpaque());
    EXPECT_TRUE(advert->hidesBottomBarWhenPushed());
    driver.savePNG("startup-pop-up-advert");

    advertFollows(specialLink("type=close"));
    EXPECT_FALSE(shownAdvert()) << "the close link dismisses the page";
    EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4, 5, 6, 0}));
    const auto gift = standIn.requestsTo("/v2.1/activity/flow/isSend");
    ASSERT_EQ(gift.size(), 1u);
    // A missing device_uuid becomes "?", so an empty token in the request cannot match it by
    // accident.
    EXPECT_EQ(gift.front().parameters["device_token"], defaults()->stringForKey("device_uuid").value_or("?"));
    EXPECT_EQ(gift.front().parameters["act_id"], "1");
    EXPECT_EQ(gift.front().parameters["phone"], "13800138000");
    EXPECT_EQ(delegate->pageTransitionIndex(), 0);
}

TEST_F(StartupChainTest, ALaterLaunchSkipsTheGuideAndAMissingAdvert) {
    // This is the flag that closing the guide leaves behind in the first-launch test, so setting
    // it beforehand makes this a later launch.
    defaults()->setBool(true, "welcome_v2.1.0");
    launch();
    passSplash();
    EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_TRUE(delegate->locationEnabled());
    EXPECT_FALSE(driver.find<WelcomeView_iPhone>());
    EXPECT_FALSE(shownAdvert());
}

TEST_F(StartupChainTest, WithoutAConfigurationTheSplashEndsAfterFiveSeconds) {
    standIn.on("/v2.1/app_init", [](const StandInRequest&) { return Reply::status(500); });
    defaults()->setBool(true, "welcome_v2.1.0");
    launch();
    EXPECT_FALSE(delegate->systemConfigInfo());
    // 4.9 and 0.1 seconds bracket the limit: nothing moves just before 5 seconds, and the chain
    // runs through once they are reached.
    clock->advance(4.9);
    EXPECT_EQ(delegate->steps, Steps{1});
    clock->advance(0.1);
    settle();
    EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_TRUE(delegate->tabBarController());
    EXPECT_EQ(standIn.requestsTo("/v2.1/app_init").size(), 1u) << "asked once per launch";
}

TEST_F(StartupChainTest, APushThatLaunchedTheAppGoesFromTheShellStraightToRouting) {
    // The "lumen" entry is JSON held as text, not a nested dictionary, and its url has a space at
    // both ends; the page must open with the spaces trimmed.
    const Value push = Value::dictionary(
        {{"aps", Value::dictionary({{"alert", Value("New arrivals")}})},
         {"lumen", Value(R"({"type":2,"url":" http://m.molvanecn.example/new.html "})")}});
    launch(Value::dictionary({{"UIApplicationLaunchOptionsRemoteNotificationKey", push}}));
    EXPECT_EQ(delegate->pageTransitionInfo()["applicationState"].integerValue(), 1) << "opened by the user";
    passSplash();
    // Steps 3, 4 and 5 are left out, which is why the guide, the location start and the gift
    // request are all checked to be absent below.
    EXPECT_EQ(delegate->steps, (Steps{1, 2, 6, 0}));
    EXPECT_FALSE(driver.find<WelcomeView_iPhone>()) << "the guide waits for the next launch";
    EXPECT_FALSE(defaults()->boolForKey("welcome_v2.1.0"));
    EXPECT_FALSE(delegate->locationEnabled());
    EXPECT_TRUE(standIn.requestsTo("/v2.1/activity/flow/isSend").empty());

    EXPECT_FALSE(delegate->window()->isUserInteractionEnabled()) << "touches wait a second";
    driver.pump(0.99);
    EXPECT_FALSE(delegate->window()->isUserInteractionEnabled());
    driver.pump(0.01);
    EXPECT_TRUE(delegate->window()->isUserInteractionEnabled());
    driver.pump(0.5);
    const auto stack = selectedStack();
    ASSERT_TRUE(stack);
    const auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(stack->topViewController());
    ASSERT_TRUE(page) << "the push's page opened on the home tab";
    EXPECT_EQ(page->linkUrl(), "http://m.molvanecn.example/new.html");
    EXPECT_FALSE(delegate->pageTransitionInfo());
}

TEST_F(StartupChainTest, ALinkTheStartAdvertOpensIsRoutedRightAfterTheShell) {
    defaults()->setBool(true, "welcome_v2.1.0");
    const std::string picture = "http://img.molvanecn.example/start.png";
    const auto image = KZLibraries::imageWithSolidColor(UIColor::colorWithRed(0, 0, 1, 1), CGSizeMake(320, 568), 1);
    KZImageCache::sharedImageCache()->storeImageData(UIImagePNGRepresentation(image), picture, true);
    // The empty block returns after the work queued before it, so the picture is on disk before
    // the launch looks for it.
    KZImageCache::sharedImageCache()->fileCache()->ioQueue()->sync([] {});
    // The link is pasted into the JSON unescaped, so it must hold no quote or backslash.
    configReply = R"({"code":200,"startAd":{"img":")" + picture + R"(","version":"s1","day_show_times":1,"link":")" +
                  specialLink("type=coupon_list&from=advert") + R"("}})";
    launch();
    clock->advance(0.5);
    auto splash = std::dynamic_pointer_cast<SplashViewController_iPhone>(delegate->window()->rootViewController());
    ASSERT_TRUE(splash);
    EXPECT_FALSE(splash->skipButton()->isHidden()) << "the advert shows";
    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 300)));
    // The test's own reference would otherwise keep the splash alive while the chain moves on.
    splash.reset();
    settle();
    EXPECT_EQ(delegate->steps, (Steps{1, 2, 6, 0}));
    driver.pump(1.0);
    EXPECT_FALSE(delegate->pageTransitionInfo());
    // The reply has no tab list, so the built-in tabs apply, with coupons at index 1.
    EXPECT_EQ(delegate->tabBarController()->selectedIndex(), 1u) << "the advert's link opened the coupon tab";
}

}  // namespace
