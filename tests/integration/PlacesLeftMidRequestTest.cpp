#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/PageManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"
#include "tests/integration/PlacesDriving.h"
#include "tests/support/StandInReply.h"

namespace {

class PlacesLeftMidRequestTest : public PlacesDriving {
protected:
    void SetUp() override {
        PlacesDriving::SetUp();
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

// Each screen of these roads left by its back button while its first request is still out: the screen
// goes at once, its request goes with it, and the late answer reaches nothing.
TEST_F(PlacesLeftMidRequestTest, AScreenLeftWhileItsFirstRequestRunsIsFreedAndItsRequestEnds) {
    const struct {
        Value link;
        bool outside;      // the request goes to the queueing service
        const char* path;  // the request held
    } cases[] = {
        {Value::dictionary({{"type", Value("card")}}), false, "member/fetch/cardinfo"},
        {Value::dictionary({{"type", Value("lottery")}, {"lottery_id", Value("77")}}), false, "lottery/activity"},
        {Value::dictionary({{"type", Value("merchant")}, {"merchant_id", Value("15")}}), false, "plumora/merchant"},
        {Value::dictionary({{"type", Value("store")}}), false, "merchant/rang/all"},
        {Value::dictionary({{"type", Value("interface")}, {"source", Value("2")}}), true, "/queue/queue/near/"},
    };
    stack = showShell();
    const auto root = stack->topViewController();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.description());
        ServiceStandIn& holder = c.outside ? outside : service;
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
        holder.on(c.path, [](const StandInRequest&) { return StandInReply::json(R"({"code":200})").delayedOnClock(30); });

        PageManager::sharedManager()->processSpecialLinkWithInfo(c.link);
        driver.pump(UIViewController::kTransitionDuration);
        // Some screens ask once their page or the shell has settled: a little time on the clock.
        for (int step = 0; step < 20 && holder.heldReplies() == 0; ++step) {
            driver.pump(0.1);
            holder.waitForHeldReplies(1, 0.25);
        }
        ASSERT_EQ(holder.heldReplies(), 1u) << "the first request is out";
        std::weak_ptr<UIViewController> screen = stack->topViewController();
        ASSERT_NE(screen.lock(), root);

        stack->popToRootViewControllerAnimated(true);
        driver.pump(1);
        driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }, 2.0);
        EXPECT_EQ(KZRequestEngine::sharedRequestQueue().operationCount(), 0u) << "the request ends with its screen";
        EXPECT_TRUE(screen.expired()) << "nothing keeps the screen";
        // The answer, late, reaches nothing.
        driver.pump(31);
        expectCalm();
        holder.removeHandler(c.path);
        EXPECT_EQ(topScreen(), root);
    }
}

}  // namespace
