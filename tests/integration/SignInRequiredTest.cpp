#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/UITabbarController_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/VipCardsViewController_iPhone.h"
#include "coupons/WheelViewController_iPhone.h"
#include "coupons/WillInvalidCouponListViewController_iPhone.h"
#include "orders/OrderDetailViewController_iPhone.h"
#include "tests/integration/AccountDriving.h"

namespace {

class SignInRequiredTest : public AccountDriving {
protected:
    size_t heard() const { return service.requestCount() + outside.requestCount(); }
};

std::string escaped(const std::string& address) {
    std::string out;
    for (const char c : address) {
        if (c == ':') out += "%3A";
        else if (c == '/') out += "%2F";
        else out += c;
    }
    return out;
}

// Every link that needs a member: signed out, the login screen comes up on the selected tab and no
// request leaves; signed in through it, login goes back to where the member was, the link is not
// followed by itself, and the same link now opens its screen.
TEST_F(SignInRequiredTest, EachMembersLinkAsksForLoginSendsNothingAndOpensOnceSignedIn) {
    const std::string filmPage = outsideBaseURL() + "/film.html";
    const struct {
        std::string link;
        const char* className;
        std::function<void(const std::shared_ptr<UIViewController>&)> check;
    } cases[] = {
        {"type=sign", "SignOnViewController_iPhone", nullptr},
        // The card page's first showing lays its guide over the window; a tap anywhere closes it.
        {"type=card", "VipCardsViewController_iPhone",
         [this](const auto&) {
             settle();
             ASSERT_TRUE(driver.findTag(VipCardsViewController_iPhone::kGuideTag));
             ASSERT_TRUE(driver.tapAt(CGPointMake(160, 400)));
             EXPECT_FALSE(driver.findTag(VipCardsViewController_iPhone::kGuideTag));
         }},
        {"type=lottery&lottery_id=3", "WheelViewController_iPhone",
         [](const auto& s) { EXPECT_EQ(std::dynamic_pointer_cast<WheelViewController_iPhone>(s)->wheelId(), 3); }},
        {"type=order_detail&order_id=201612250001234", "OrderDetailViewController_iPhone",
         [](const auto& s) { EXPECT_EQ(std::dynamic_pointer_cast<OrderDetailViewController_iPhone>(s)->orderId(), "201612250001234"); }},
        {"type=my_coupon_list", "MyCouponListViewController_iPhone", nullptr},
        {"type=will_invalid_coupon&listType=2", "WillInvalidCouponListViewController_iPhone",
         [](const auto& s) { EXPECT_EQ(std::dynamic_pointer_cast<WillInvalidCouponListViewController_iPhone>(s)->listType(), 2); }},
        {"type=message", "MessageListViewController_iPhone", nullptr},
        // The queueing section: its own tab bar, the restaurants first.
        {"type=interface&source=2", "UITabbarController_iPhone",
         [](const auto& s) {
             const auto section = std::dynamic_pointer_cast<UITabbarController_iPhone>(s);
             const auto first = std::dynamic_pointer_cast<UINavigationController>(section->selectedViewController());
             ASSERT_TRUE(first);
             EXPECT_TRUE(first->topViewController()->isMemberOfClass("GoodTasteListViewController_iPhone"));
         }},
        // The film pages, handed the member's phone.
        {"type=interface&source=1&content=" + escaped(filmPage), "WebViewController_iPhone",
         [filmPage](const auto& s) {
             const auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(s);
             EXPECT_TRUE(page->isFilmPages());
             EXPECT_TRUE(page->linkUrl().starts_with(filmPage + "?data=")) << page->linkUrl();
         }},
    };
    const auto stack = showShell();
    const auto asking = stack->topViewController();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user");
        stack->popToRootViewControllerAnimated(false);
        settle();
        const size_t before = heard();

        ASSERT_TRUE(openLink(c.link));
        settle();
        ASSERT_TRUE(top()->isMemberOfClass("LoginViewController_iPhone")) << top()->className();
        EXPECT_EQ(selectedStack(), stack);
        EXPECT_EQ(heard(), before) << "nothing is asked for a member nobody is";

        signInWithPassword();
        EXPECT_EQ(service.requestsTo("member/login").back().parameterText, "platform=1&phone=13800138000&password=s3cret");
        settle();
        EXPECT_EQ(top(), asking) << "the router keeps no link to replay: " << top()->className();

        ASSERT_TRUE(openLink(c.link));
        ASSERT_TRUE(top()->isMemberOfClass(c.className)) << top()->className();
        if (c.check) c.check(top());
        settle();
        EXPECT_FALSE(touchesBlocked());
        EXPECT_FALSE(loadingOnScreen());
    }
}

}  // namespace
