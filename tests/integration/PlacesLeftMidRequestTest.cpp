#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/PageManager.h"
#include "coupons/CouponListViewController_iPhone.h"
#include "coupons/MyPrizesViewController_iPhone.h"
#include "coupons/PrizeDetailViewController_iPhone.h"
#include "stores/GoodTasteDetailViewController_iPhone.h"
#include "stores/MyQueueViewController_iPhone.h"
#include "platform/uikit/UITextField.h"
#include "quick_delivery/AddressSearchViewController_iPhone.h"
#include "stores/StoreListViewController_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"
#include "tests/integration/PlacesDriving.h"
#include "tests/support/StandInReply.h"

namespace {

// The table's lambdas reach these two through a reference to this class, from a test body that
// belongs to a class derived from it. Protected access does not allow that, so both are made
// public here.
class PlacesLeftMidRequestTest : public PlacesDriving {
public:
    using PlacesDriving::driver;
    using PlacesDriving::stack;

protected:
    void SetUp() override {
        PlacesDriving::SetUp();
        // Reset through a static call, as this state is not the fixture's own; the same reset in
        // TearDown keeps it from passing to the next test.
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        outside.setFallback([](const StandInRequest&) { return StandInReply::text("", "text/plain"); });
        signIn();
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(Value::dictionary({{"mall_id", Value(88)}}), "nearest_store");
    }
    void TearDown() override {
        PlacesDriving::TearDown();
        TavioShoppingCartOperationView_iPhone::resetForTesting();
    }
};

// Each screen of these roads popped off its stack while its first request is still out: the screen
// goes at once, its request goes with it, and the late answer reaches nothing.
TEST_F(PlacesLeftMidRequestTest, AScreenLeftWhileItsFirstRequestRunsIsFreedAndItsRequestEnds) {
    // A screen opened by its link, or pushed as the screen before it pushes it.
    const auto link = [](Value info) {
        // The info is captured by value because the opener runs later, in the loop, when the
        // argument it came from is gone.
        return [info](PlacesLeftMidRequestTest&) { PageManager::sharedManager()->processSpecialLinkWithInfo(info); };
    };
    // Takes a factory, not a finished screen: a screen held by the table would stay alive after
    // the pop, and the check that it is freed would fail.
    const auto pushed = [](std::function<std::shared_ptr<UIViewController>()> makeScreen) {
        return [makeScreen](PlacesLeftMidRequestTest& test) {
            auto screen = makeScreen();
            screen->setHidesBottomBarWhenPushed(true);
            test.stack->pushViewController(screen, true);
        };
    };
    const struct {
        const char* name;
        std::function<void(PlacesLeftMidRequestTest&)> open;
        bool outside;      // the request goes to the queueing service
        const char* path;  // the request held
    } cases[] = {
        {"card", link(Value::dictionary({{"type", Value("card")}})), false, "member/fetch/cardinfo"},
        {"wheel", link(Value::dictionary({{"type", Value("lottery")}, {"lottery_id", Value("77")}})), false, "lottery/activity"},
        {"prizes", pushed([] { return make<MyPrizesViewController_iPhone>(); }), false, "lottery/myaward"},
        {"prize", pushed([] {
             auto prize = make<PrizeDetailViewController_iPhone>();
             // One more than 2 to the 32nd, so an id cut to 32 bits anywhere would turn into 1.
             prize->setLogId(4294967297);
             return prize;
         }),
         false, "lottery/award_detail"},
        {"coupon tab", pushed([] { return make<CouponListViewController_iPhone>(); }), false, "coupon/coupon_list_v2"},
        {"store chooser", pushed([] { return make<StoreListViewController_iPhone>(); }), false, "mall/list"},
        {"merchant", link(Value::dictionary({{"type", Value("merchant")}, {"merchant_id", Value("15")}})), false, "plumora/merchant"},
        {"quick delivery", link(Value::dictionary({{"type", Value("store")}})), false, "merchant/rang/all"},
        {"restaurants", link(Value::dictionary({{"type", Value("interface")}, {"source", Value("2")}})), true, "/queue/queue/near/"},
        {"restaurant", pushed([] {
             auto restaurant = make<GoodTasteDetailViewController_iPhone>();
             restaurant->setShopQueueInfo(Value::dictionary({{"sid", Value("8801")}, {"name", Value("Yang's")}}));
             return restaurant;
         }),
         true, "/queue/queue/detail/"},
        {"my numbers", pushed([] { return make<MyQueueViewController_iPhone>(); }), true, "/queue/queue/user/"},
        // A request the user starts by typing. (A card binding is left to finish: its answer tells the
        // member the outcome and takes the shared wait box down, whether the form is still there or not.)
        {"address search",
         [](PlacesLeftMidRequestTest& test) {
             auto search = make<AddressSearchViewController_iPhone>();
             search->setAvailableCities(Value::JSONObjectWithData(R"([{"city":"上海市","city_code":"310100","province_code":"31"}])"));
             search->setSelectedIndex(0);
             test.stack->pushViewController(search, false);
             test.driver.pump(1);
             test.driver.tap(search->searchTextField());
             // The typed character ends the expected path as its percent-encoded UTF-8 bytes,
             // %E5%BC%A0, after the province code 31 and city code 310100 of the city selected
             // above.
             test.driver.type("张");
         },
         false, "plumora/match/merchant/rang/31/310100/%E5%BC%A0"},
    };
    NSUserDefaults::standardUserDefaults()->setObject(Value::dictionary({{"mall_id", Value("M-7")}, {"name", Value("Furong")}}),
                                                      "lastChooseStoreForCoupon");
    stack = showShell();
    const auto root = stack->topViewController();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceStandIn& holder = c.outside ? outside : service;
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
        // Thirty seconds on the clock outlast the wait for the request, whose steps below add up
        // to 2 seconds at most.
        holder.on(c.path, [](const StandInRequest&) { return StandInReply::json(R"({"code":200})").delayedOnClock(30); });

        c.open(*this);
        driver.pump(UIViewController::kTransitionDuration);
        // Some screens ask once their page or the shell has settled: a little time on the clock.
        for (int step = 0; step < 20 && holder.heldReplies() == 0; ++step) {
            driver.pump(0.1);
            driver.runUntilQuiet();
        }
        // Exactly one: with none held, the pop would prove nothing about a request in flight.
        ASSERT_EQ(holder.heldReplies(), 1u) << "the first request is out";
        // Weak, so that the test itself does not keep the screen alive; the lock below lasts for
        // its own statement only. Differing from the root shows that a screen was really opened.
        std::weak_ptr<UIViewController> screen = stack->topViewController();
        ASSERT_NE(screen.lock(), root);

        stack->popToRootViewControllerAnimated(true);
        driver.pump(1);
        // The queue is checked before the long pump below, so that pump's late answer cannot be
        // what empties it.
        driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
        EXPECT_EQ(KZRequestEngine::sharedRequestQueue().operationCount(), 0u) << "the request ends with its screen";
        EXPECT_TRUE(screen.expired()) << "nothing keeps the screen";
        // The answer, late, reaches nothing.
        driver.pump(31);
        // By now at least 32 seconds have passed since the request was held, 1 after the pop and
        // 31 more, which is beyond the 30 of the delay.
        expectCalm();
        holder.removeHandler(c.path);
        EXPECT_EQ(topScreen(), root);
    }
}

}  // namespace
