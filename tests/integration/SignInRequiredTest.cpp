#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/UITabbarController_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/CouponDetailBaseViewController_iPhone.h"
#include "coupons/VipCardsViewController_iPhone.h"
#include "coupons/WheelViewController_iPhone.h"
#include "coupons/WillInvalidCouponListViewController_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "orders/OrderDetailViewController_iPhone.h"
#include "orders/ShoppingCartViewController_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "tests/integration/AccountDriving.h"

namespace {

// Shared by all the tests here; it adds one counter to the driving helpers it inherits.
class SignInRequiredTest : public AccountDriving {
protected:
    size_t heard() const { return service.requestCount() + outside.requestCount(); }
};

// Encodes just the colon and the slash, so a:1/b becomes a%3A1%2Fb. Every other character passes
// through unchanged, so an address holding an ampersand or a percent sign would not survive as a
// single link parameter.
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
    // Kept unescaped as well, because the last case puts the escaped form in its link and compares
    // the page's address with this plain form.
    const std::string filmPage = outsideBaseURL() + "/film.html";
    const struct {
        std::string link;
        const char* className;
        // Runs on the opened screen after its class has been asserted; null means the class alone
        // is enough.
        std::function<void(const std::shared_ptr<UIViewController>&)> check;
    } cases[] = {
        {"type=sign", "SignOnViewController_iPhone", nullptr},
        // The card page's first showing lays its guide over the window; a tap anywhere closes it.
        {"type=card", "VipCardsViewController_iPhone",
         [this](const auto&) {
             // The guide is looked for only after settling, since the check is called straight
             // after the link opens.
             settle();
             ASSERT_TRUE(driver.findTag(VipCardsViewController_iPhone::kGuideTag));
             ASSERT_TRUE(driver.tapAt(CGPointMake(160, 400)));
             EXPECT_FALSE(driver.findTag(VipCardsViewController_iPhone::kGuideTag));
         }},
        {"type=lottery&lottery_id=3", "WheelViewController_iPhone",
         // The wheel takes the id its activity reply gives, so the link's id is read off the request.
         [this](const auto&) {
             // The request may not have left yet when the check starts, so this waits for one
             // before back() reads it; back() on an empty list would be undefined.
             ASSERT_TRUE(driver.runUntil([&] { return !service.requestsTo("lottery/activity").empty(); }));
             EXPECT_EQ(service.requestsTo("lottery/activity").back().parameters["lottery_id"], "3");
         }},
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
             // Compares only the beginning: the address must arrive unescaped with data added as
             // its query, while the value after it is left open.
             EXPECT_TRUE(page->linkUrl().starts_with(filmPage + "?data=")) << page->linkUrl();
         }},
    };
    // Using the second tab makes the later stack comparison meaningful: login landing on some
    // other tab would show up as a different stack.
    const auto stack = showShellOnSecondTab();
    // The tab's root screen, held for the whole loop. Each case pops back to it, so the same
    // object must be on top again after every login.
    const auto asking = stack->topViewController();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // Signs out whoever the previous case signed in. The pop then removes that case's screen,
        // and settling lets any request this causes finish before the count is taken.
        NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user");
        stack->popToRootViewControllerAnimated(false);
        settle();
        // Must be read after settling, or a late request from the previous case would be blamed on
        // this link.
        const size_t before = heard();

        ASSERT_TRUE(openLink(c.link));
        settle();
        ASSERT_TRUE(top()->isMemberOfClass("LoginViewController_iPhone")) << top()->className();
        EXPECT_EQ(selectedStack(), stack) << "login comes up on the tab in use";
        EXPECT_EQ(heard(), before) << "nothing is asked for a member nobody is";

        signInWithPassword();
        // Login requests pile up over the cases, so back() picks this case's. Comparing the whole
        // text fixes the order of the parameters as well as their values.
        EXPECT_EQ(service.requestsTo("member/login").back().parameterText, "platform=1&phone=13800138000&password=s3cret");
        // Gives a replayed link time to show its screen before the top is compared.
        settle();
        EXPECT_EQ(top(), asking) << "the router keeps no link to replay: " << top()->className();

        ASSERT_TRUE(openLink(c.link));
        // Checked before any settling, so the screen has to be on top by the time openLink
        // returns.
        ASSERT_TRUE(top()->isMemberOfClass(c.className)) << top()->className();
        // A failed ASSERT inside a check leaves only that lambda, so the loop still goes on with
        // the remaining cases.
        if (c.check) c.check(top());
        settle();
        EXPECT_FALSE(touchesBlocked());
        EXPECT_FALSE(loadingOnScreen());
    }
}

// The coupon detail's guarded buttons: taking the coupon and the member's own coupons. Signed out,
// each asks for login and sends nothing; signed in, login goes back to the detail, which shows the
// coupon as the member sees it (it asks again as the member), and the same button does its work.
TEST_F(SignInRequiredTest, TheCouponDetailsGuardedButtonsAskForLoginThenWorkAsTheMember) {
    constexpr const char* kDetail = "coupon/coupon_detail_v2";
    // Being constexpr, this name can be used in the case lambdas below without being captured.
    constexpr const char* kTake = "coupon/receive_coupon_v2";
    // A gold-card coupon (12): everybody may look, a member with a gold card may take it. A coupon
    // sold for cash (13): bought through the order confirmation.
    service.on(kDetail, [](const StandInRequest& r) {
        // The card type in the reply follows the asker: a guest's user_id of 0 gives my_card_type
        // 0, the member's id gives 3, which equals the cp_join_card_type the coupon demands.
        const bool member = r.parameters["user_id"] == std::to_string(kMemberId);
        // Coupon 13 gets cp_type cash and is_need_buy 1; any other id is answered as coupon 12
        // with fullred and 0.
        const bool sold = r.parameters["cp_id"] == "13";
        return StandInReply::json(std::string(R"({"code":200,"cp_id":)") + (sold ? "13" : "12") +
                                  R"(,"cp_type":")" + (sold ? "cash" : "fullred") + R"(","is_need_buy":)" + (sold ? "1" : "0") +
                                  R"(,"cp_title":"Spring treat","amount":20,"cp_totals":100,"cp_geted_number":40,)"
                                  R"("cp_join_card_type":"3","my_card_type":)" + (member ? "3" : "0") + "}");
    });
    const struct {
        const char* name;
        const char* couponId;
        // A getter rather than a button, because the detail screen does not exist until the loop
        // opens it. It is called again for each tap, so the second tap uses whatever button the
        // screen holds by then.
        std::shared_ptr<UIButton> (*button)(CouponDetailBaseViewController_iPhone&);
        std::function<void(const std::shared_ptr<CouponDetailBaseViewController_iPhone>&)> reached;
    } cases[] = {
        {"take", "12", [](CouponDetailBaseViewController_iPhone& s) { return s.takeButton(); },
         [this](const auto&) {
             // The requests are cleared at the start of the case and none of this kind is allowed
             // before the second tap, so the first one found comes from that tap.
             ASSERT_TRUE(driver.runUntil([&] { return !service.requestsTo(kTake).empty(); }));
             EXPECT_EQ(service.requestsTo(kTake).at(0).parameters["user_id"], std::to_string(kMemberId));
         }},
        {"my coupons", "12", [](CouponDetailBaseViewController_iPhone& s) { return s.couponButton(); },
         [this](const auto&) { EXPECT_TRUE(top()->isMemberOfClass("MyCouponListViewController_iPhone")) << top()->className(); }},
        {"purchase", "13", [](CouponDetailBaseViewController_iPhone& s) { return s.takeButton(); },
         [this](const auto&) {
             EXPECT_TRUE(top()->isMemberOfClass("OrderConfirmViewController_iPhone")) << top()->className();
             EXPECT_TRUE(service.requestsTo(kTake).empty()) << "a coupon sold is bought, not taken";
         }},
    };
    const auto stack = showShell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user");
        // Without this, the at(0) lookups and the exact count of two detail requests below would
        // include earlier cases.
        service.clearRequests();
        ASSERT_TRUE(openLink(std::string("type=coupon&coupon_source=offline&cp_id=") + c.couponId));
        settle();
        const auto detail = topAs<CouponDetailBaseViewController_iPhone>();
        ASSERT_TRUE(detail) << top()->className();
        EXPECT_EQ(service.requestsTo(kDetail).at(0).parameters["user_id"], "0");
        const auto table = detail->tableView();
        // Scrolls to the end of the table so its lower part is on screen for the tap. Content 900
        // high in a table 500 high gives an offset of 400; content of 300 would give -200, which
        // the max turns into 0.
        table->setContentOffset(CGPointMake(0, std::max<CGFloat>(table->contentSize().height - table->bounds().size.height, 0)));
        driver.runUntilIdle();
        const size_t before = service.requestCount();

        ASSERT_TRUE(driver.tap(c.button(*detail)));
        // Plays the push animation to its end before settling, so the top screen is read after the
        // transition.
        driver.pump(UIViewController::kTransitionDuration);
        settle();
        ASSERT_TRUE(top()->isMemberOfClass("LoginViewController_iPhone")) << top()->className();
        EXPECT_EQ(service.requestCount(), before) << "nothing is asked for a member nobody is";

        signInWithPassword();
        settle();
        // Compares the object, not the class: login must uncover the same detail screen rather
        // than build another.
        ASSERT_EQ(top(), detail);
        const auto asked = service.requestsTo(kDetail);
        // Exactly two: the guest's request when the link opened and the member's after login. The
        // assertion also protects the index that follows.
        ASSERT_EQ(asked.size(), 2u) << "the detail shows the coupon as the member sees it";
        EXPECT_EQ(asked[1].parameters["user_id"], std::to_string(kMemberId));
        EXPECT_EQ(detail->couponState(), 0);
        EXPECT_TRUE(service.requestsTo(kTake).empty()) << "the take waits for the member's own tap";

        // Worked out afresh, since the member's reply may have changed the height of the content.
        table->setContentOffset(CGPointMake(0, std::max<CGFloat>(table->contentSize().height - table->bounds().size.height, 0)));
        driver.runUntilIdle();
        ASSERT_TRUE(driver.tap(c.button(*detail)));
        driver.pump(UIViewController::kTransitionDuration);
        c.reached(detail);
        settle();
        EXPECT_FALSE(touchesBlocked());
        // Leaves the root on top for the next case, and settling lets outstanding requests end
        // before they are cleared.
        stack->popToRootViewControllerAnimated(false);
        settle();
    }
}

// The goods favourite: signed out, login and nothing sent; signed in, the goods comes back as the
// member sees it (already a favourite), and the same button takes it off the favourites rather than
// adding it a second time.
TEST_F(SignInRequiredTest, TheGoodsFavouriteAsksForLoginThenActsOnTheMembersOwnState) {
    // Only the favourite flag differs between the two askers, so a changed label after login can
    // be traced to the member's reply.
    service.on("goods/detail", [](const StandInRequest& r) {
        const bool member = r.parameters["user_id"] == std::to_string(kMemberId);
        return StandInReply::json(std::string(R"({"code":200,"goods":{"goods_id":12,"goods_name":"Linen shirt",)") +
                                  R"("sale_price":"199.00","sku":[{"sku_num":3,"sale_price":"199.00"}],"is_favorited":)" +
                                  (member ? "1" : "0") + "}}");
    });
    // Looks both views up again on every call, so views replaced by a reload are not read stale. A
    // missing label yields empty text, which makes the comparison fail instead of dereferencing
    // null.
    const auto favourite = [this] {
        const auto button = driver.findTag(GoodsDetailViewController_iPhone::kFavoritesItemTag);
        const auto label = std::dynamic_pointer_cast<UILabel>(driver.findTag(GoodsDetailViewController_iPhone::kFavoritesLabelTag));
        return std::make_pair(button, label ? label->text() : std::string());
    };
    // Takes the expected words from the app's own strings, so the comparison does not depend on
    // the language in use.
    const auto localized = [](const char* key) { return NSBundle::mainBundle()->localizedStringForKey(key, ""); };
    showShell();
    ASSERT_TRUE(openLink("type=good&goods_id=12"));
    settle();
    const auto goods = topAs<GoodsDetailViewController_iPhone>();
    ASSERT_TRUE(goods) << top()->className();
    ASSERT_TRUE(favourite().first);
    EXPECT_EQ(favourite().second, localized("Favorites"));
    const size_t before = service.requestCount();

    ASSERT_TRUE(driver.tap(favourite().first));
    driver.pump(UIViewController::kTransitionDuration);
    settle();
    ASSERT_TRUE(top()->isMemberOfClass("LoginViewController_iPhone")) << top()->className();
    EXPECT_EQ(service.requestCount(), before) << "nothing is asked for a member nobody is";

    signInWithPassword();
    settle();
    ASSERT_EQ(top(), goods);
    const auto asked = service.requestsTo("goods/detail");
    ASSERT_EQ(asked.size(), 2u) << "the goods shows itself as the member sees it";
    EXPECT_EQ(asked[1].parameters["user_id"], std::to_string(kMemberId));
    EXPECT_EQ(favourite().second, localized("Cancel")) << "already one of the member's favourites";

    ASSERT_TRUE(driver.tap(favourite().first));
    // Waits for either request. A mistaken add therefore ends the wait at once and is reported by
    // the next line, not as a timeout.
    ASSERT_TRUE(waitFor([&] { return !service.requestsTo("favorite/add").empty() || !service.requestsTo("favorite/cancel").empty(); }));
    EXPECT_TRUE(service.requestsTo("favorite/add").empty());
    const auto taken = service.requestsTo("favorite/cancel");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].parameters["goods_id"], "12");
    EXPECT_EQ(taken[0].parameters["user_id"], std::to_string(kMemberId));
    settle();
    EXPECT_FALSE(touchesBlocked());
}

// Settling the cart: the cart a device keeps before anybody signs in is settled only by a member.
// Signed out, login and nothing sent; signed in, the cart shows the member's, and settling sends its
// goods and opens the order confirmation.
TEST_F(SignInRequiredTest, SettlingTheCartAsksForLoginThenSettlesTheMembersCart) {
    constexpr const char* kList = "cart/list";
    constexpr const char* kSplit = "order/split_parcel";
    // Guest and member get the same cart, so only the request's parameters can tell whose cart was
    // asked for.
    service.on(kList, [](const StandInRequest&) {
        return StandInReply::json(
            R"({"code":200,"cart":[{"merchant_id":7,"merchant_name":"Dorvinth","goods":[{"goods_id":11,"selected_sku_code":"A",)"
            R"("sku":[{"sku_code":"A","sku_num":3,"sale_price":"2","sku_name":"Goods A","images":[]}],"quantity":2,)"
            R"("limit_buy_min_number":0,"limit_buy_max_number":0,"marketable":1,"is_deleted":0}]}]})");
    });
    answer(kSplit, R"({"code":200,"result":[{"merchant_id":7}],"tips":"One parcel"})");
    showShell();
    ASSERT_TRUE(openLink("type=cart"));
    settle();
    const auto cart = topAs<ShoppingCartViewController_iPhone>();
    ASSERT_TRUE(cart) << top()->className();
    // The guest's request carries user_id 0 and no access token.
    EXPECT_EQ(service.requestsTo(kList).at(0).parameterText, "user_id=0&cartType=mall");
    // The button has to be enabled while signed out too, otherwise the tap could not lead to
    // login.
    ASSERT_TRUE(cart->settleButton()->isEnabled());
    const size_t before = service.requestCount();

    ASSERT_TRUE(driver.tap(cart->settleButton()));
    driver.pump(UIViewController::kTransitionDuration);
    settle();
    ASSERT_TRUE(top()->isMemberOfClass("LoginViewController_iPhone")) << top()->className();
    EXPECT_EQ(service.requestCount(), before) << "nothing is asked for a member nobody is";

    signInWithPassword();
    settle();
    ASSERT_EQ(top(), cart);
    const auto listed = service.requestsTo(kList);
    // A lower bound, since the cart may list more than once; the latest request is the one that
    // must carry the member's id and token.
    ASSERT_GE(listed.size(), 2u) << "the cart shows the member's own";
    EXPECT_EQ(listed.back().parameterText, std::string("user_id=4711&access_token=") + kMemberToken + "&cartType=mall");
    EXPECT_TRUE(service.requestsTo(kSplit).empty()) << "settling waits for the member's own tap";

    ASSERT_TRUE(cart->settleButton()->isEnabled());
    ASSERT_TRUE(driver.tap(cart->settleButton()));
    ASSERT_TRUE(waitFor([&] { return top()->isMemberOfClass("OrderConfirmViewController_iPhone"); })) << top()->className();
    const auto split = service.requestsTo(kSplit);
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0].parameters["user_id"], std::to_string(kMemberId));
    // Goods id, SKU code and quantity joined by underscores: 11, A and 2 from the cart reply.
    EXPECT_EQ(split[0].parameters["goods_code"], "11_A_2");
    settle();
    EXPECT_FALSE(touchesBlocked());
}

// An expired session in the middle of a road: the screen stays two seconds with touches held, then
// every tab goes back to its root and login comes up; once signed in again, the road goes on.
TEST_F(SignInRequiredTest, AnExpiredSessionEndsInLoginAfterTwoSecondsAndTheRoadGoesOnAfterSigningIn) {
    constexpr const char* kMine = "coupon/my_coupon_list_v2";
    // The session counts as expired for any user_id but the member's: account 42 receives code
    // 10003, while the member receives an empty list.
    service.on(kMine, [](const StandInRequest& r) {
        return StandInReply::json(r.parameters["user_id"] == std::to_string(kMemberId) ? R"({"code":200,"coupons":[]})"
                                                                                        : R"({"code":10003,"message":"Expired"})");
    });
    // A different id and token from those used at the later login, so the two list requests can be
    // told apart.
    signIn(42, "0LD-T0K3N");
    const auto stack = showShell();
    const auto root = stack->topViewController();
    ASSERT_TRUE(openLink("type=my_coupon_list"));
    const auto list = top();
    ASSERT_TRUE(list->isMemberOfClass("MyCouponListViewController_iPhone")) << list->className();
    ASSERT_TRUE(driver.runUntil([&] { return !service.requestsTo(kMine).empty(); }));
    // An empty queue means the refusal has been received, so the two seconds are measured from
    // about here and not from the opening of the link.
    driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });

    driver.pump(1.9);
    EXPECT_EQ(top(), list) << "the member sees the screen they were on for a while";
    EXPECT_TRUE(touchesBlocked());
    // 1.9 and 0.2 make 2.1 seconds, just past the limit; the added transition time lets login
    // finish sliding in.
    driver.pump(0.2 + UIViewController::kTransitionDuration);
    ASSERT_TRUE(top()->isMemberOfClass("LoginViewController_iPhone")) << top()->className();
    // The root and login make two; a list screen still on the stack would make three.
    EXPECT_EQ(stack->viewControllers().size(), 2u) << "the tab went back to its root first";
    EXPECT_FALSE(SessionRecord::isSignedIn());
    EXPECT_FALSE(touchesBlocked());

    signInWithPassword();
    settle();
    EXPECT_EQ(top(), root);
    ASSERT_TRUE(openLink("type=my_coupon_list"));
    ASSERT_TRUE(top()->isMemberOfClass("MyCouponListViewController_iPhone")) << top()->className();
    settle();
    const auto asked = service.requestsTo(kMine);
    // One request per opening: the refused one is not repeated after login, and only the second
    // link asks again with the new token.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].parameters["access_token"], "0LD-T0K3N");
    EXPECT_EQ(asked[1].parameters["access_token"], kMemberToken);
    EXPECT_FALSE(touchesBlocked());
    EXPECT_FALSE(loadingOnScreen());
    // Read after settling, so a delayed reaction to the old refusal would have had time to replace
    // the screen.
    EXPECT_TRUE(top()->isMemberOfClass("MyCouponListViewController_iPhone")) << "no second logout: " << top()->className();
}

}  // namespace
