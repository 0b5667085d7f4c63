#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageCache.h"
#include "common/CustomerServiceViewController_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/CouponDetailViewController_iPhone.h"
#include "coupons/RefundDetailViewController_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"
#include "tests/integration/FaultingDemoFixture.h"
#include "tests/support/StandInReply.h"
#include "tools/demo_service/DemoService.h"

namespace {

// What a screen shows when its first request fails while the phone is off the network: the
// no-network state with its "Reload", or nothing more than the empty screen. On a network, a failed
// first request is the service's, and no screen claims the network is gone; loading screens ignore a
// transport failure and a reply without a code, so the screen is left empty as it was.
enum class Offline { ShowsReload, Quiet };
constexpr Offline Reload = Offline::ShowsReload, Quiet = Offline::Quiet;

// Which request of the screen's is faulted: its first of all, or its first whose path starts so (the
// queueing service, the asset server, a picture).
struct Screen {
    const char* name;
    Offline offline;
    const char* faultedPathPrefix = "";
    std::function<void(UIViewController&, const WholeAppFixture::Addresses&)> open = nullptr;
    std::function<void()> before = nullptr;   // what the app holds before the screen is made
    double lingers = 0;                       // how long it outlives leaving the screen, by design
};

const Screen kScreens[] = {
    {"WebViewController_iPhone", Quiet, "/pages/",
     [](UIViewController& screen, const WholeAppFixture::Addresses& at) {
         dynamic_cast<WebViewController_iPhone&>(screen).setLinkUrl(at.outside + "/pages/spring.html");
     }},
    {"HomeViewController_iPhone", Quiet},
    {"GoodsListViewController_iPhone", Reload},
    {"GoodsDetailViewController_iPhone", Reload, "",
     [](UIViewController& screen, const WholeAppFixture::Addresses&) {
         dynamic_cast<GoodsDetailViewController_iPhone&>(screen).setGoodsId(1001);
     }},
    {"ClassificationViewController_iPhone", Quiet},
    {"CategoriesViewController_iPhone", Reload},
    {"ThemesViewController_iPhone", Reload},
    {"BrandViewController_iPhone", Quiet},
    {"BrandGoodsListViewController_iPhone", Reload},
    {"FavoritesViewController_iPhone", Reload},
    {"AccountViewController_iPhone", Quiet},
    {"AddressViewController_iPhone", Reload},
    {"ShoppingCartViewController_iPhone", Reload},
    {"OrdersViewController_iPhone", Reload},
    {"OrderDetailViewController_iPhone", Reload},
    // With a store chosen, or the tab covers itself with the store chooser.
    {"CouponListViewController_iPhone", Reload, "/v2.1/plumora/coupon/coupon_list", nullptr,
     [] {
         NSUserDefaults::standardUserDefaults()->setPersistentDomain(
             Value::dictionary({{"mall_id", Value("1001")}, {"name", Value("Riverside")}}), "nearest_store");
     }},
    {"StoreListViewController_iPhone", Quiet},
    {"MyCouponListViewController_iPhone", Reload},
    // No empty-state picture at all.
    {"WillInvalidCouponListViewController_iPhone", Quiet},
    {"RefundDetailViewController_iPhone", Quiet, "",
     [](UIViewController& screen, const WholeAppFixture::Addresses&) {
         auto& refund = dynamic_cast<RefundDetailViewController_iPhone&>(screen);
         refund.setOrderId("201612250001234");
         refund.setCouponCode("C-88");
     }},
    {"VipCardsViewController_iPhone", Quiet},
    {"WheelViewController_iPhone", Quiet},
    {"MyPrizesViewController_iPhone", Reload},
    {"MerchantHomeViewController_iPhone", Reload},
    {"GoodTasteListViewController_iPhone", Reload},
    {"MyQueueViewController_iPhone", Reload, "/queue/"},
    {"TavioViewController_iPhone", Quiet, "/v2.1/plumora/merchant/",
     [](UIViewController&, const WholeAppFixture::Addresses&) {
         NSUserDefaults::standardUserDefaults()->setPersistentDomain(
             Value::dictionary({{"province_name", Value("上海市")}, {"province_code", Value("310000")},
                                {"city_name", Value("上海市")}, {"city_code", Value("310100")},
                                {"district_name", Value("浦东新区")}, {"district_code", Value("310115")},
                                {"store_code", Value("2001")}, {"store_name", Value("金桥店")}}),
             "nearest_store");
     }},
    // The chat lives on a while, for a member who comes back to it.
    {"CustomerServiceViewController_iPhone", Quiet, "/chat/", nullptr, nullptr, CustomerServiceViewController_iPhone::kLingerDuration},
    {"SignOnViewController_iPhone", Quiet},
    {"ManageAddressViewController_iPhone", Quiet},
    {"StreetViewController_iPhone", Quiet},
    {"OrderConfirmViewController_iPhone", Quiet},
    {"PickingInfoViewController_iPhone", Quiet},
    {"CouponDetailViewController_iPhone", Quiet},
    {"NearbyCouponDetailViewController_iPhone", Quiet},
    {"InviteViewController_iPhone", Quiet},
    {"PrizeDetailViewController_iPhone", Quiet},
    {"GoodTasteDetailViewController_iPhone", Quiet},
    {"AddressSearchViewController_iPhone", Quiet},
    // The asset server: a coupon's QR text, its pictures; and a picture of the service's data.
    {"CouponDetailViewController_iPhone", Quiet, "/qrcode",
     [](UIViewController& screen, const WholeAppFixture::Addresses&) {
         auto& detail = dynamic_cast<CouponDetailViewController_iPhone&>(screen);
         detail.setCouponId("501");
         detail.setCouponCode("CP501-0001");
     }},
    {"TavioClassificationViewController_iPhone", Quiet, "/images/"},
    {"BrandViewController_iPhone", Quiet, "/pictures/"},
};

struct FaultCase {
    Screen screen;
    Fault fault;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.screen.name << " " << c.fault.name; }

std::vector<FaultCase> faultCases() {
    std::vector<FaultCase> cases;
    for (const Screen& screen : kScreens)
        for (const Fault& fault : everyFault()) cases.push_back({screen, fault});
    return cases;
}

class FaultedScreensTest : public FaultingDemoFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    std::shared_ptr<UIViewController> open(const std::shared_ptr<UINavigationController>& stack, bool settles = true) {
        const Screen& screen = GetParam().screen;
        if (screen.before) screen.before();
        auto controller = NSClassFromString(screen.name)->makeAs<UIViewController>();
        if (screen.open) screen.open(*controller, addresses());
        stack->pushViewController(controller, false);
        // A request held past its time-out ends only by the app's own time-out, in real time: the
        // settling below moves the clock on held answers and would not wait for it.
        if (settles && GetParam().fault.timeOutLimit > 0)
            driver.runUntil([this] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0 && !loadsOnTheirWay(); }, 30);
        if (settles) settle();
        return controller;
    }

    std::shared_ptr<UIView> reloadOnScreen() const {
        const std::string reloadTitle = NSBundle::mainBundle()->localizedStringForKey("Reload", std::string());
        for (const auto& button : driver.findAll<UIButton>())
            if (button->titleForState(UIControlStateNormal) == reloadTitle && driver.isOnScreen(button))
                return button;
        return nullptr;
    }
    bool isPicture() const {
        const std::string prefix = GetParam().screen.faultedPathPrefix;
        return prefix == "/pictures/" || prefix == "/images/";
    }
    std::shared_ptr<UIImage> cachedPicture(const std::string& path) const {
        return KZImageCache::sharedImageCache()->imageFromDiskCacheForKey(outsideBaseURL() + path);
    }
};

// The screen's request fails; the screen lets go of touches and of its loading view, shows the
// no-network state only when the phone is off the network, and works again once the service does.
TEST_P(FaultedScreensTest, FailsAndRecovers) {
    const FaultCase& c = GetParam();
    signIn();
    const auto stack = showShell();
    settle();
    if (c.fault.offline) delegate->setNetworkStatus(0);
    // Off the network nothing gets through; otherwise one request fails.
    arm(c.fault, c.screen.faultedPathPrefix, c.fault.offline);
    NSURLConnection::setTimeoutIntervalLimit(c.fault.timeOutLimit);
    std::shared_ptr<UIViewController> screen;
    if (c.fault.leftWhileWaiting) {
        // Back before the answer: the screen goes at once, and its answer, when it comes, reaches
        // nothing of it.
        std::weak_ptr<UIViewController> gone = open(stack, false);
        ASSERT_TRUE(driver.runUntil([this] { return !faulted().empty() && service.heldReplies() + outside.heldReplies() > 0; }))
            << c.screen.name << " sent nothing to fault";
        stack->popViewControllerAnimated(false);
        driver.pump(kAnswerDelay + 1);
        settle();
        if (c.screen.lingers > 0) driver.pump(c.screen.lingers);
        EXPECT_TRUE(gone.expired()) << c.screen.name << " outlived its going";
    } else {
        screen = open(stack);
    }

    const std::vector<std::string> paths = faulted();
    ASSERT_FALSE(paths.empty()) << c.screen.name << " sent nothing to fault";
    const std::string& path = paths.front();
    EXPECT_FALSE(loadingOnScreen()) << driver.describe();
    EXPECT_FALSE(touchesBlocked());
    const auto reload = reloadOnScreen();
    driver.savePNG(std::string("faulted-") + c.fault.name + "-" + c.screen.name);
    if (c.fault.offline && c.screen.offline == Reload) {
        EXPECT_NE(reload, nullptr) << path << "\n" << driver.describe();
    } else {
        EXPECT_EQ(reload, nullptr) << path << "\n" << driver.describe();
    }
    // A picture that did not come whole is not kept as the picture.
    if (isPicture() && requestsTo(path) == 1) {
        EXPECT_EQ(cachedPicture(path), nullptr) << path;
    }

    // The service works again: the screen's own "Reload", or the screen opened anew. An answer held
    // past the app's time-out is nobody's any more; held on, it would keep every settling from
    // waiting for the pictures that follow.
    disarm();
    service.dropHeldReplies();
    outside.dropHeldReplies();
    NSURLConnection::setTimeoutIntervalLimit(0);
    if (c.fault.offline) delegate->setNetworkStatus(1);
    const size_t asked = requestsTo(paths);
    if (reload) {
        ASSERT_TRUE(driver.tap(reload));
        settle();
    } else {
        if (screen) stack->popViewControllerAnimated(false);
        settle();
        screen = open(stack);
    }
    if (isPicture()) {
        // Another view of the same picture may have had it whole meanwhile; either way it is there now.
        driver.runUntil([&] { return cachedPicture(path) != nullptr; });
        EXPECT_NE(cachedPicture(path), nullptr) << path;
    } else {
        EXPECT_GT(requestsTo(paths), asked) << path << " was not asked again";
    }
    EXPECT_EQ(reloadOnScreen(), nullptr) << driver.describe();
    EXPECT_FALSE(loadingOnScreen()) << driver.describe();
    EXPECT_FALSE(touchesBlocked());
    driver.savePNG(std::string("recovered-") + c.fault.name + "-" + c.screen.name);

    stack->popViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(touchesBlocked());
}

INSTANTIATE_TEST_SUITE_P(EveryAskingScreen, FaultedScreensTest, ::testing::ValuesIn(faultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string name = info.param.screen.name;
                             const std::string prefix = info.param.screen.faultedPathPrefix;
                             if (prefix == "/pictures/" || prefix == "/images/") name += "_Pictures";
                             if (prefix == "/qrcode") name += "_QrText";
                             return name + "_" + info.param.fault.name;
                         });

}  // namespace
