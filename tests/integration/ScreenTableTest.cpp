#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/WebViewController_iPhone.h"
#include "coupons/RefundDetailViewController_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIViewController.h"
#include "tests/integration/WholeAppFixture.h"
#include "tests/support/StandInReply.h"

namespace {

// Every screen of the app by the name other features open it with, and the tab shell; with what its
// opener gives a screen that has nothing to show without it.
struct TabledScreen {
    const char* name;
    std::function<void(UIViewController&, const WholeAppFixture::Addresses&)> open = nullptr;
};
const TabledScreen kTabledScreens[] = {
    {"UITabbarController_iPhone"},
    {"SplashViewController_iPhone"},
    {"WebViewController_iPhone",
     [](UIViewController& screen, const WholeAppFixture::Addresses& at) {
         dynamic_cast<WebViewController_iPhone&>(screen).setLinkUrl(at.outside + "/pages/sale.html");
     }},
    {"CustomerServiceViewController_iPhone"},
    {"HomeViewController_iPhone"},
    {"GoodsListViewController_iPhone"},
    {"GoodsDetailViewController_iPhone",
     [](UIViewController& screen, const WholeAppFixture::Addresses&) {
         dynamic_cast<GoodsDetailViewController_iPhone&>(screen).setGoodsId(12);
     }},
    {"QRDetectViewController_iPhone"},
    {"ScanHistoryViewController_iPhone"},
    {"ClassificationViewController_iPhone"},
    {"CategoriesViewController_iPhone"},
    {"ThemesViewController_iPhone"},
    {"BrandViewController_iPhone"},
    {"BrandGoodsListViewController_iPhone"},
    {"FavoritesViewController_iPhone"},
    {"HaiTaoViewController_iPhone"},
    {"AccountViewController_iPhone"},
    {"LoginViewController_iPhone"},
    {"SignInViewController_iPhone"},
    {"SignOnViewController_iPhone"},
    {"ForgotPasswordViewController_iPhone"},
    {"ResetPasswordViewController_iPhone"},
    {"SettingPasswordViewController_iPhone"},
    {"ModifyPasswordViewController_iPhone"},
    {"BindingMobileViewController_iPhone"},
    {"ProfileViewController_iPhone"},
    {"NickNameViewController_iPhone"},
    {"SettingsViewController_iPhone"},
    {"AddressViewController_iPhone"},
    {"ManageAddressViewController_iPhone"},
    {"StreetViewController_iPhone"},
    {"IdCardViewController_iPhone"},
    {"MessageListViewController_iPhone"},
    {"ShoppingCartViewController_iPhone"},
    {"OrderConfirmViewController_iPhone"},
    {"DeliveryWayViewController_iPhone"},
    {"InvoiceViewController_iPhone"},
    {"PickingInfoViewController_iPhone"},
    {"CashViewController_iPhone"},
    {"CashOrdersViewController_iPhone"},
    {"PaymentSucceedViewController_iPhone"},
    {"OrdersViewController_iPhone"},
    {"OrderDetailViewController_iPhone"},
    {"RefundViewController_iPhone"},
    {"RefundApplySuccessViewController_iPhone"},
    {"CouponListViewController_iPhone"},
    {"SearchCouponViewController_iPhone"},
    {"CouponDetailViewController_iPhone"},
    {"NearbyCouponDetailViewController_iPhone"},
    {"MyCouponListViewController_iPhone"},
    {"WillInvalidCouponListViewController_iPhone"},
    {"RefundDetailViewController_iPhone",
     [](UIViewController& screen, const WholeAppFixture::Addresses&) {
         auto& refund = dynamic_cast<RefundDetailViewController_iPhone&>(screen);
         refund.setOrderId("201612250001234");
         refund.setCouponCode("C-88");
     }},
    {"ShopListViewController_iPhone"},
    {"VipCardsViewController_iPhone"},
    {"BindingVipCardViewController_iPhone"},
    {"InviteViewController_iPhone"},
    {"WheelViewController_iPhone"},
    {"WheelRulesViewController_iPhone"},
    {"MyPrizesViewController_iPhone"},
    {"PrizeDetailViewController_iPhone"},
    {"TrafficViewController_iPhone"},
    {"StoreListViewController_iPhone"},
    {"MerchantHomeViewController_iPhone"},
    {"GoodTasteListViewController_iPhone"},
    {"GoodTasteDetailViewController_iPhone"},
    {"GoodTasteCityListViewController_iPhone"},
    {"MyQueueViewController_iPhone"},
    {"TavioViewController_iPhone",
     [](UIViewController&, const WholeAppFixture::Addresses&) {
         // The nearest store the start-up found, as the running app has one.
         NSUserDefaults::standardUserDefaults()->setPersistentDomain(
             Value::dictionary({{"province_name", Value("上海市")}, {"province_code", Value("310000")},
                                {"city_name", Value("上海市")}, {"city_code", Value("310100")},
                                {"district_name", Value("徐汇区")}, {"district_code", Value("310104")},
                                {"store_code", Value("S-1024")}, {"store_name", Value("徐汇店")}}),
             "nearest_store");
     }},
    {"AddressSearchViewController_iPhone"},
    {"NearByAddressListViewController_iPhone"},
    {"CityListViewController_iPhone"},
    {"TavioClassificationViewController_iPhone"},
};

// What every request gets from an empty service: no handler at all (the stand-in's 404 with a JSON
// body), a success envelope with nothing in it, and the service's own "no data" envelope.
struct EmptyService {
    const char* name;
    bool answers;
    const char* body;
};
const EmptyService kEmptyServices[] = {
    {"NoHandler", false, ""},
    {"EmptySuccess", true, R"({"code":200})"},
    {"NoDataEnvelope", true, R"({"code":404,"message":"暂无数据"})"},
};

struct ScreenCase {
    TabledScreen screen;
    EmptyService service;
};

std::vector<ScreenCase> screenCases() {
    std::vector<ScreenCase> cases;
    for (const auto& service : kEmptyServices)
        for (const TabledScreen& screen : kTabledScreens) cases.push_back({screen, service});
    return cases;
}

class ScreenTableTest : public WholeAppFixture, public ::testing::WithParamInterface<ScreenCase> {};

// Each screen is found by its name, made anew by each lookup, and loads and appears on a tab of the
// shell against a service that has nothing: no crash, no loading view left, touches free.
TEST_P(ScreenTableTest, OpensByNameAndSettlesAgainstAnEmptyService) {
    const ScreenCase& c = GetParam();
    signIn();
    if (c.service.answers) {
        const std::string body = c.service.body;
        service.setFallback([body](const StandInRequest&) { return StandInReply::json(body); });
        outside.setFallback([body](const StandInRequest&) { return StandInReply::json(body); });
    }

    const char* name = c.screen.name;
    const auto screenClass = NSClassFromString(name);
    ASSERT_NE(screenClass, nullptr) << name << " is not registered";
    EXPECT_EQ(screenClass->name(), name);
    const auto first = screenClass->makeAs<UIViewController>();
    const auto second = screenClass->makeAs<UIViewController>();
    ASSERT_NE(first, nullptr) << name << " is not a screen";
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isKindOfClass(name));

    const auto stack = showShell();
    if (c.screen.open) c.screen.open(*first, addresses());
    stack->pushViewController(first, false);
    settle();

    EXPECT_TRUE(first->isViewLoaded());
    ASSERT_NE(first->view(), nullptr);
    // On screen, unless it opened a screen of its own over itself (the coupon tab its store chooser).
    const bool covered = stack->topViewController() != first || first->presentedViewController() || shell->presentedViewController();
    EXPECT_TRUE(first->view()->window() || covered) << name << " is not on screen:\n" << driver.describe();
    EXPECT_FALSE(loadingOnScreen()) << driver.describe();
    if (const auto screen = std::dynamic_pointer_cast<BaseViewController_iPhone>(first)) {
        EXPECT_EQ(screen->loadingView(), nullptr);
    }
    EXPECT_FALSE(touchesBlocked());
    driver.savePNG(std::string("empty-") + c.service.name + "-" + name);

    // And it goes again without leaving anything behind.
    if (stack->topViewController() == first) {
        stack->popViewControllerAnimated(false);
        settle();
        EXPECT_FALSE(touchesBlocked());
        EXPECT_FALSE(loadingOnScreen());
    }
}

class ScreenLeftWhileLoadingTest : public WholeAppFixture, public ::testing::WithParamInterface<TabledScreen> {};

// Each screen goes while its first requests are still unanswered; the answers that come after it
// reach nothing of it (the sanitizer watches), and it leaves no loading view and no block behind.
TEST_P(ScreenLeftWhileLoadingTest, AnswersAfterTheScreenWentReachNothing) {
    const TabledScreen& screen = GetParam();
    signIn();
    constexpr double kHeld = 5;
    service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})").delayedOnClock(kHeld); });
    outside.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})").delayedOnClock(kHeld); });

    const auto stack = showShell();
    std::weak_ptr<UIViewController> gone;
    {
        auto opened = NSClassFromString(screen.name)->makeAs<UIViewController>();
        ASSERT_NE(opened, nullptr);
        if (screen.open) screen.open(*opened, addresses());
        gone = opened;
        stack->pushViewController(opened, false);
        // Until every request the screen has under way has reached the service and waits there.
        ASSERT_TRUE(driver.runUntil([this] {
            const size_t held = heldAnswers();
            return held == service.requestCount() + outside.requestCount() &&
                   KZRequestEngine::sharedRequestQueue().operationCount() <= held;
        }));
        stack->popToRootViewControllerAnimated(false);
        if (shell->presentedViewController()) shell->dismissViewControllerAnimated(false, nullptr);
    }
    // The held answers go out as the clock moves on, to a screen that is gone.
    settle(kHeld);
    EXPECT_FALSE(touchesBlocked());
    EXPECT_FALSE(loadingOnScreen()) << driver.describe();
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenLeftWhileLoadingTest, ::testing::ValuesIn(kTabledScreens),
                         [](const ::testing::TestParamInfo<TabledScreen>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenTableTest, ::testing::ValuesIn(screenCases()),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return std::string(info.param.service.name) + "_" + info.param.screen.name;
                         });

}  // namespace
