/*
 * Pushes the screens of the buying roads one at a time, holds the answer to each one's first
 * request, taps the back item and follows the screen through a weak pointer until it is freed. The
 * table gives the path that is held, a factory that sets the ids the screen needs, and the moment
 * the screen must be gone. All cases share one running app and one stack, so each has to end with
 * the stack at its root and the request queue empty before the next begins.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "coupons/CouponDetailViewController_iPhone.h"
#include "coupons/CouponListViewController_iPhone.h"
#include "coupons/MyCouponListViewController_iPhone.h"
#include "coupons/RefundDetailViewController_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "goods/GoodsListViewController_iPhone.h"
#include "orders/OrderDetailViewController_iPhone.h"
#include "orders/OrdersViewController_iPhone.h"
#include "orders/ShoppingCartViewController_iPhone.h"
#include "tests/integration/BuyRoadDriving.h"

namespace {

// Every screen of the buying roads, left by its back item while its first request is on its way: no
// answer reaches a freed screen, the screen is let go (the order detail once its answer has come, as
// its request holds it), and nothing is left blocking or turning. The goods list also cancels its
// search; the others let their request run out to a screen that is gone.
class LeftMidRequestTest : public BuyRoadFixture {};

TEST_F(LeftMidRequestTest, AScreenLeftWhileItAsksIsLetGoAndItsAnswerReachesNothing) {
    signIn(42);
    NSUserDefaults::standardUserDefaults()->setObject(Value::dictionary({{"mall_id", "M100"}, {"name", "Harbour City"}}),
                                                      "lastChooseStoreForCoupon");
    // Freed: gone once the back transition is over, whatever its request does.
    // FreedWithItsRequest: gone as well, and the queue is already empty. FreedAfterTheAnswer:
    // still alive after the transition, gone once the answer is in.
    enum Leaving { Freed, FreedWithItsRequest, FreedAfterTheAnswer };
    const struct {
        const char* path;
        std::function<std::shared_ptr<UIViewController>()> make;
        // Rows that give no third value, such as the cart, take Freed.
        Leaving leaving = Freed;
    } cases[] = {
        {"plumora/searchv11/search",
         [] {
             auto list = make<GoodsListViewController_iPhone>();
             list->setKeyword("boots");
             return list;
         },
         FreedWithItsRequest},
        {"plumora/goods/detail",
         [] {
             auto goods = make<GoodsDetailViewController_iPhone>();
             goods->setGoodsId(1024);
             return goods;
         }},
        {"plumora/cart/list", [] { return make<ShoppingCartViewController_iPhone>(); }},
        {"plumora/order/list",
         [] {
             auto orders = make<OrdersViewController_iPhone>();
             orders->setState(2);
             return orders;
         }},
        {"plumora/order/detail",
         [] {
             auto order = make<OrderDetailViewController_iPhone>();
             order->setOrderId("501");
             return order;
         },
         FreedAfterTheAnswer},
        {"plumora/coupon/coupon_list_v2", [] { return make<CouponListViewController_iPhone>(); }},
        {"plumora/coupon/my_coupon_list_v2", [] { return make<MyCouponListViewController_iPhone>(); }},
        {"plumora/coupon/coupon_detail_v2",
         [] {
             auto coupon = make<CouponDetailViewController_iPhone>();
             coupon->setCouponId("12");
             return coupon;
         }},
        {"plumora/coupon_order/refund_apply_detail",
         [] {
             auto refund = make<RefundDetailViewController_iPhone>();
             refund->setOrderId("CO1001");
             refund->setCouponCode("8800456");
             return refund;
         }},
    };
    // Everything else a screen asks is answered at once, so a count of one held reply points to
    // the case's own path.
    service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
    const auto stack = showShell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The 5 seconds run on the test clock and must outlast the push, the tap and the pop
        // below, or the screen would be left after its answer.
        service.on(c.path, [](const StandInRequest&) { return StandInReply::json(R"({"code":200})").delayedOnClock(5); });
        std::weak_ptr<UIViewController> left;
        {
            // The strong pointer ends with this block and the stack alone is left holding the
            // screen; kept any longer, it would make left.expired() false in every case.
            const auto screen = c.make();
            left = screen;
            stack->pushViewController(screen, true);
        }
        driver.pump(UIViewController::kTransitionDuration);
        ASSERT_TRUE(driver.runUntil([&] { return service.heldReplies() == 1; })) << "its first request is on its way";
        const auto items = stack->topViewController()->navigationItem()->leftBarButtonItems();
        ASSERT_FALSE(items.empty());
        ASSERT_TRUE(driver.tap(items.front()->customView()));
        driver.pump(UIViewController::kTransitionDuration);
        driver.runUntilIdle();
        EXPECT_EQ(stack->viewControllers().size(), 1u);
        // True is expected for all but the order detail, which its running request still keeps
        // alive here.
        EXPECT_EQ(left.expired(), c.leaving != FreedAfterTheAnswer);
        if (c.leaving == FreedWithItsRequest) {
            // The answer is not due yet, so an empty queue means the search was cancelled and not
            // that it finished.
            EXPECT_EQ(KZRequestEngine::sharedRequestQueue().operationCount(), 0u) << "its request went with it";
        }
        // The held answer comes due; whatever else the screen started ends.
        driver.pump(6);
        settle();
        // The 6 seconds pumped exceed the 5 of the hold, so the order detail has its answer too
        // and no case may still be alive.
        EXPECT_TRUE(driver.runUntil([&] { return left.expired(); })) << "let go once its answer is in";
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }))
            << "nothing it asked for is left running";
        EXPECT_FALSE(touchesBlocked());
        EXPECT_FALSE(loadingOnScreen());
        // The handler outlives its case: left delayed, it would add a second held reply when a
        // later screen asks the same path.
        service.on(c.path, [](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
    }
}

}  // namespace
