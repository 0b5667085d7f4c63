#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/AccountViewController_iPhone.h"
#include "account/SettingsViewController_iPhone.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponListViewController_iPhone.h"
#include "coupons/MyCouponListViewController_iPhone.h"
#include "coupons/SearchCouponViewController_iPhone.h"
#include "coupons/TakeCouponListView_iPhone.h"
#include "coupons/TakeCouponTableViewCell_iPhone.h"
#include "goods/GoodsCouponInfoView_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "home/HomeViewController_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "quick_delivery/TavioShoppingCartListView_iPhone.h"
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"
#include "quick_delivery/TavioViewController_iPhone.h"
#include "stores/MerchantHomeViewController_iPhone.h"
#include "tests/integration/AccountDriving.h"
#include "tests/orders/CartRecords.h"
#include "tests/support/StandInParameters.h"

namespace {

// Declared ahead because the two types need each other: the callbacks below take the fixture by
// reference, while the fixture derives from an interface that is parameterised with the record.
class SignInActionsTest;

// One button or row that only a member may use, on the screen that holds it.
struct GuardedAction {
    // Serves three uses: the test's name suffix, part of the screenshot names, and the key by
    // which the long-road test looks a record up. It is a plain pointer, so it has to point at
    // text that outlives the record, as a literal does.
    const char* name;
    // Sets up what the service answers, opens the screen on the tab in use and gives it back.
    std::function<std::shared_ptr<UIViewController>(SignInActionsTest&)> open;
    // The member's tap, as a person makes it.
    std::function<void(SignInActionsTest&, UIViewController&)> act;
    // What else the tap leaves behind when nobody is signed in, beyond the login screen.
    std::function<void(SignInActionsTest&, UIViewController&)> turnedAway;
    // How the screen that asked shows the member once login has closed back to it.
    std::function<void(SignInActionsTest&, UIViewController&)> showsMember;
    // Where the same tap leads once signed in.
    std::function<void(SignInActionsTest&, UIViewController&)> reached;
    // The request the tap sends, when it sends one: it waits for the member's own tap.
    const char* sends = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GuardedAction. Without it a failing case would be described by the raw bytes of the record
// instead of its name.
void PrintTo(const GuardedAction& action, std::ostream* out) { *out << action.name; }

// The callbacks are lambdas written inside static members of this class, which is what lets them
// use its protected helpers through a reference to the fixture. Moved out to free functions they
// would lose that access.
class SignInActionsTest : public AccountDriving, public ::testing::WithParamInterface<GuardedAction> {
public:
    // Static and public because the suite is instantiated from outside the class, before a fixture
    // exists. The records therefore hold no fixture; they receive the running one as an argument.
    static std::vector<GuardedAction> actions();

protected:
    // The member's id as the requests carry it.
    static inline const std::string kMember = std::to_string(kMemberId);

    // The cart bar is reached through a static accessor, so it does not belong to one fixture. It
    // is reset on the way in as well as on the way out, so that a case does not depend on what ran
    // before it.
    void SetUp() override {
        AccountDriving::SetUp();
        TavioShoppingCartOperationView_iPhone::resetForTesting();
    }
    // The base goes first here too: the bar is reset after the base has taken its own things down,
    // not while they may still be in use.
    void TearDown() override {
        AccountDriving::TearDown();
        TavioShoppingCartOperationView_iPhone::resetForTesting();
    }

    size_t heard() const { return service.requestCount() + outside.requestCount(); }

    // The screen pushed on the tab in use, as another screen of the app pushes it.
    template <class Screen>
    std::shared_ptr<Screen> push(const std::shared_ptr<Screen>& screen) {
        // Set before the push, since the stack reads it when the screen goes on. The push is
        // animated, so the clock is moved on by one transition before settling; otherwise a tap
        // could meet a screen still on its way in.
        screen->setHidesBottomBarWhenPushed(true);
        selectedStack()->pushViewController(screen, true);
        driver.pump(UIViewController::kTransitionDuration);
        settle();
        return screen;
    }
    // Null when the link is refused. Otherwise it gives back whatever is on top after settling,
    // without checking its type; the callbacks that cast it find out if it is another screen.
    std::shared_ptr<UIViewController> open(const std::string& link) {
        if (!openLink(link)) return nullptr;
        settle();
        return top();
    }

    // The one request of that path the service has heard, by its parameters.
    StandInParameters onlyRequestTo(const std::string& path) {
        // Uses EXPECT because an ASSERT can't be used in a function that returns a value. With no
        // request it returns empty parameters, so the caller's comparisons fail one by one instead
        // of reading the back of an empty list. With several, the count fails and the latest is
        // returned.
        const auto asked = service.requestsTo(path);
        EXPECT_EQ(asked.size(), 1u) << path;
        return asked.empty() ? StandInParameters() : asked.back().parameters;
    }
    // Waits for the request of that path, then for what it leads to.
    void waitForRequestTo(const std::string& path) {
        // A failed ASSERT leaves just this helper, not the test that called it, so the caller's
        // next lines still run. The settle comes after the wait because the reply and the screen
        // it opens follow the request.
        ASSERT_TRUE(waitFor([&] { return !service.requestsTo(path).empty(); })) << path;
        settle();
    }
    void expectOnTop(const char* className) { EXPECT_TRUE(top()->isMemberOfClass(className)) << top()->className(); }

    // Scrolls without animation and lets the layout run before asking for the cell, because a row
    // outside the visible part may have no cell yet. A row without a cell gives false, which the
    // caller's ASSERT reports.
    bool tapRow(UITableView& table, NSInteger row, NSInteger section) {
        const auto path = NSIndexPath::indexPathForRow(row, section);
        table.scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
        driver.runUntilIdle();
        const auto cell = table.cellForRowAtIndexPath(path);
        return cell && driver.tap(cell);
    }
    // Looks in section 0. The cast turns a missing cell and a cell of another class alike into
    // null, and the result is then null too.
    static std::shared_ptr<UIButton> operateButton(UITableView& table, NSInteger row) {
        const auto cell = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(
            table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        return cell ? cell->existingOperateButton() : nullptr;
    }

    // The store's coupons: one to take and one sold for cash.
    void answerStoreCoupons() {
        // The order of the two coupons matters, as the tests pick them by row. Row 0 is cpid 12,
        // free to take, and ends in a request with cp_id 12; row 1 is cpid 13, which carries
        // is_need_buy 1 and a price of 19.9, and ends on the order screen.
        answer("plumora/coupon/coupon_list_v2",
               R"({"code":200,"has_next":0,"couponlist":[)"
               R"({"cpid":12,"type":"fullred","cp_title":"Spring treat","amount":20,"cp_totals":100,"getstatus":"canget","cp_geted_number":30},)"
               R"({"cpid":13,"type":"cash","cp_title":"Tea voucher","amount":50,"cp_totals":100,"getstatus":"canget","cp_geted_number":10,)"
               R"("is_need_buy":1,"sell_price":19.9}]})");
    }
    // A goods of one kind, and the shop's coupons beside it.
    void answerGoods() {
        // These values come back in the checks: goods_id 12 and sku_code L make the goods_code
        // 12_L_1 that the purchase sends.
        answer("goods/detail", R"({"code":200,"goods":{"goods_id":12,"goods_name":"Linen shirt","sale_price":"199.00",)"
                               R"("sku":[{"sku_code":"L","sku_name":"Linen","sku_num":3,"sale_price":"199.00"}]}})");
        // merchantId 301 and templateId 9001 are what the take request has to carry as merchant_id
        // and template_id. With no coupon here the goods page would have no strip to tap.
        answer("goods/area_promotion",
               R"({"code":200,"message":"In stock","promotion":{"coupons":[)"
               R"({"coupon_content":"Over 199, 20 off","key_no":20,"getstatus":"canget","type":"fullred","merchantId":301,"templateId":9001}]},"area":{}})");
    }
    // The coupon the goods detail's strip offers, taken from its sheet.
    void takeFromTheGoodsCouponSheet(GoodsDetailViewController_iPhone& goods) {
        // The strip is looked for inside the goods view, the sheet further down in the whole
        // window, because the sheet is laid over the screen rather than in it.
        const auto strip = driver.find<GoodsCouponInfoView_iPhone>(ViewQuery().within(goods.view()));
        ASSERT_TRUE(strip) << "the goods shows its shop's coupons";
        const auto offered = strip->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
        ASSERT_TRUE(offered);
        ASSERT_TRUE(driver.tap(offered));
        // Gives the sheet half a second of clock to come up before it is searched for and its
        // button tapped.
        driver.pump(0.5);
        const auto sheet = driver.find<TakeCouponListView_iPhone>();
        ASSERT_TRUE(sheet);
        const auto row = std::dynamic_pointer_cast<TakeCouponTableViewCell_iPhone>(
            sheet->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
        ASSERT_TRUE(row);
        ASSERT_TRUE(driver.tap(row->existingOperateButton()));
    }

    // Forgets the member by dropping the whole "user" domain, without going through the settings
    // screen and so without sending anything. Called before the action's screen opens, so that the
    // screen is made for nobody.
    void signOut() { NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user"); }

    // The account tab's rows and buttons all ask through one check: the card and invitation rows, my
    // coupons by row and by button, and the message button, each reaching its own screen.
    static GuardedAction accountAction(const char* name, std::function<void(SignInActionsTest&, AccountViewController_iPhone&)> tap,
                                       const char* target, std::function<void(SignInActionsTest&)> check = nullptr);
};

// Every guarded action: signed out, the login screen comes up on the tab in use and nothing is asked
// of the service; signed in through it, login closes back to the screen that asked, which shows the
// member, and the same tap now does its work as the member.
TEST_P(SignInActionsTest, AsksForLoginSendsNothingThenWorksAsTheMember) {
    const GuardedAction& action = GetParam();
    const auto stack = showShellOnSecondTab();
    signOut();
    // Opening includes settling, so the requests the screen makes for itself are over when the
    // count below is taken. A callback that can't prepare its screen returns null and stops the
    // case here.
    const auto asking = action.open(*this);
    ASSERT_TRUE(asking);
    ASSERT_EQ(top(), asking) << top()->className();
    // Taken after the opening and before the tap: what is measured is the tap alone. Taken
    // earlier, the screen's own loading would count as something the tap had sent.
    const size_t before = heard();

    action.act(*this, *asking);
    driver.pump(UIViewController::kTransitionDuration);
    settle();
    ASSERT_TRUE(top()->isMemberOfClass("LoginViewController_iPhone")) << top()->className();
    EXPECT_EQ(selectedStack(), stack) << "login comes up on the tab in use";
    EXPECT_EQ(heard(), before) << "nothing is asked for a member nobody is";
    if (action.turnedAway) action.turnedAway(*this, *asking);
    EXPECT_FALSE(touchesBlocked());
    driver.savePNG(std::string("signin-action-login-") + action.name);

    signInWithPassword();
    settle();
    // Compares the instance, not the class: login has to uncover the very screen that asked, so a
    // fresh copy of it would fail.
    ASSERT_EQ(top(), asking) << "login closes back to the screen that asked: " << top()->className();
    if (action.showsMember) action.showsMember(*this, *asking);
    // Actions whose tap sends no request of its own leave this null and skip the check. Where it
    // is set, the request must still be unheard after login and appear with the second tap.
    if (action.sends) {
        EXPECT_TRUE(service.requestsTo(action.sends).empty()) << "the tap is not replayed by itself";
    }

    // The same callback runs a second time, so an action has to be repeatable on the same screen:
    // it can't rely on a state that its first, refused tap used up.
    action.act(*this, *asking);
    driver.pump(UIViewController::kTransitionDuration);
    // Runs after one transition but before a full settle. Some of these callbacks still have to
    // install a reply, wait for a particular request or let an animation run, so each does its own
    // waiting.
    action.reached(*this, *asking);
    driver.savePNG(std::string("signin-action-") + action.name);
    settle();
    EXPECT_FALSE(touchesBlocked());
    EXPECT_FALSE(loadingOnScreen());
}

std::vector<GuardedAction> SignInActionsTest::actions() {
    using Test = SignInActionsTest;
    // The replies are installed before the link is opened, since the goods page asks for them as
    // it loads.
    const auto goodsDetail = [](Test& t) {
        t.answerGoods();
        return t.open("type=good&goods_id=12");
    };
    // The goods asks again as the member, who may see it otherwise.
    const auto goodsAskedAsMember = [](Test& t, UIViewController&) {
        // The size is checked before front and back are read. Two requests are the least that can
        // show the change: the first from the signed-out opening, with an empty user_id, and the
        // last from after login, with the member's.
        const auto asked = t.service.requestsTo("goods/detail");
        ASSERT_GE(asked.size(), 2u);
        EXPECT_EQ(asked.front().parameters["user_id"], "") << "nobody's goods";
        EXPECT_EQ(asked.back().parameters["user_id"], kMember);
    };
    const auto couponTab = [](Test& t) {
        t.answerStoreCoupons();
        const auto defaults = NSUserDefaults::standardUserDefaults();
        // Stored before the push, so that the coupon screen finds its store chosen when it loads.
        defaults->setObject(Value::dictionary({{"mall_id", "M100"}, {"name", "Harbour City"}}), "lastChooseStoreForCoupon");
        // Unknown until a member's counts say so.
        defaults->removeObjectForKey("has_coupon_in_my_coupons");
        t.answer("coupon/my_coupon_count", R"({"code":200,"offline":2,"shanghu":0,"online":0})");
        return std::static_pointer_cast<UIViewController>(t.push(make<CouponListViewController_iPhone>()));
    };
    // The tab's my-coupons button lights up once the member's counts show coupons.
    const auto couponTabShowsMember = [](Test& t, UIViewController& screen) {
        // Exactly one count request proves two things at once: the signed-out opening asked for
        // none, and the return from login asked once. The offline count of 2 in its reply is what
        // lights the button.
        const auto counts = t.service.requestsTo("coupon/my_coupon_count");
        ASSERT_EQ(counts.size(), 1u) << "counted for the member only";
        EXPECT_EQ(counts[0].parameters["user_id"], kMember);
        EXPECT_EQ(dynamic_cast<CouponListViewController_iPhone&>(screen).myCouponButton()->imageForState(UIControlStateNormal),
                  UIImage::imageNamed("icon_mycoupon_selected"));
    };
    // Returns a closure that holds the row by value, because the record outlives this call. A
    // reference to the parameter would dangle by the time the tap is made.
    const auto tapCouponRow = [](NSInteger row) {
        return [row](Test& t, UIViewController& screen) {
            ASSERT_TRUE(t.driver.tap(Test::operateButton(*dynamic_cast<CouponListViewController_iPhone&>(screen).tableView(), row)));
        };
    };

    // The entries are positional: name, open, act, turnedAway, showsMember, reached, sends. The
    // test checks turnedAway, showsMember and sends before using them, so those may be null; open,
    // act and reached are called unchecked and have to be given.
    std::vector<GuardedAction> all = {
        {"GoodsBuyNow", goodsDetail,
         [](Test& t, UIViewController& screen) {
             ASSERT_TRUE(t.driver.tap(dynamic_cast<GoodsDetailViewController_iPhone&>(screen).purchaseButton()));
         },
         [](Test& t, UIViewController&) { EXPECT_FALSE(t.driver.find<GoodsSKUView_iPhone>()) << "no sheet for nobody"; },
         goodsAskedAsMember,
         [](Test& t, UIViewController&) {
             // Installed no sooner than the signed-in tap, and before the sheet is confirmed,
             // which is what sends the request. The settle then lets the sheet finish coming up.
             t.answer("order/split_parcel", R"({"code":200,"result":[{"merchant_id":7}],"tips":"One parcel"})");
             t.settle();
             const auto sheet = t.driver.find<GoodsSKUView_iPhone>();
             ASSERT_TRUE(sheet);
             EXPECT_TRUE(sheet->isPurchaseNow());
             ASSERT_TRUE(t.driver.tap(sheet->confirmButton()));
             t.waitForRequestTo("order/split_parcel");
             const auto split = t.onlyRequestTo("order/split_parcel");
             EXPECT_EQ(split["user_id"], kMember);
             // Goods 12, kind L, one piece. The last figure is not the sku_num of 3 that
             // answerGoods gives.
             EXPECT_EQ(split["goods_code"], "12_L_1");
             t.expectOnTop("OrderConfirmViewController_iPhone");
         }, "order/split_parcel"},
        {"TakeCouponSheet", goodsDetail,
         [](Test& t, UIViewController& screen) { t.takeFromTheGoodsCouponSheet(dynamic_cast<GoodsDetailViewController_iPhone&>(screen)); },
         [](Test& t, UIViewController&) {
             // Walks the window's own subviews because the sheet has to be still there and hidden.
             // A sheet that had been removed fails the first check, one left showing over login
             // fails the second.
             const auto& shown = t.driver.window()->subviews();
             const auto sheet = std::find_if(shown.begin(), shown.end(), [](const auto& v) { return std::dynamic_pointer_cast<TakeCouponListView_iPhone>(v) != nullptr; });
             ASSERT_NE(sheet, shown.end());
             EXPECT_TRUE((*sheet)->isHidden()) << "the sheet makes way for login";
         },
         goodsAskedAsMember,
         [](Test& t, UIViewController&) {
             t.waitForRequestTo("coupon/online/receive");
             const auto take = t.onlyRequestTo("coupon/online/receive");
             // This path names the member member_id, whereas coupon/receive_coupon_v2 and the
             // split_parcel paths say user_id. The checks follow the path, so they can't be copied
             // from one action to another.
             EXPECT_EQ(take["member_id"], kMember);
             EXPECT_EQ(take["merchant_id"], "301");
             EXPECT_EQ(take["template_id"], "9001");
         }, "coupon/online/receive"},
        {"MerchantHomeCouponTake",
         [](Test& t) {
             // The templateId 9000000001 is larger than 32 bits can hold: cut down to them it
             // would become 410065409. The check on template_id therefore also shows that the id
             // passes through the screen whole.
             t.answer("plumora/merchant",
                      R"({"code":200,"merchant_info":{"merchant_logo":"","merchant_name":"Lumen Linen"},)"
                      R"("coupons":[{"coupon_content":"Over 99","key_no":10,"getstatus":"canget","merchantId":15,"templateId":9000000001}],)"
                      R"("goodses":[],"pagination":{"page_index":0,"has_next":0}})");
             const auto home = make<MerchantHomeViewController_iPhone>();
             // Set before the push, as the screen needs to know its merchant when it loads.
             home->setMerchantId(15);
             return std::static_pointer_cast<UIViewController>(t.push(home));
         },
         [](Test& t, UIViewController& screen) {
             const auto coupons = dynamic_cast<MerchantHomeViewController_iPhone&>(screen).goodsCouponView()->collectionView();
             ASSERT_TRUE(t.driver.tap(coupons->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0))));
         },
         nullptr, nullptr,
         [](Test& t, UIViewController&) {
             t.waitForRequestTo("coupon/online/receive");
             const auto take = t.onlyRequestTo("coupon/online/receive");
             EXPECT_EQ(take["member_id"], kMember);
             EXPECT_EQ(take["access_token"], kMemberToken);
             EXPECT_EQ(take["template_id"], "9000000001");
         }, "coupon/online/receive"},
        {"CouponListTake", couponTab, tapCouponRow(0), nullptr, couponTabShowsMember,
         [](Test& t, UIViewController&) {
             // Compares the whole parameter text, so the order of the parameters and the absence
             // of others count as well as the values.
             t.waitForRequestTo("coupon/receive_coupon_v2");
             EXPECT_EQ(t.service.requestsTo("coupon/receive_coupon_v2").at(0).parameterText,
                       "user_id=" + kMember + "&access_token=" + kMemberToken + "&cp_id=12&source=offline");
             // Time for the animation to end, so that the closing checks for blocked touches don't
             // run in the middle of it.
             t.driver.pump(3);   // the coupon's flight
         }, "coupon/receive_coupon_v2"},
        {"CouponListPurchase", couponTab, tapCouponRow(1), nullptr, couponTabShowsMember,
         [](Test& t, UIViewController&) {
             // Has no sends, since this tap opens the order screen instead of taking the coupon.
             // The empty list of take requests below is what tells it apart from row 0.
             t.settle();
             t.expectOnTop("OrderConfirmViewController_iPhone");
             EXPECT_TRUE(t.service.requestsTo("coupon/receive_coupon_v2").empty()) << "a coupon sold is bought, not taken";
         }},
        {"CouponListMyCoupons", couponTab,
         [](Test& t, UIViewController& screen) {
             ASSERT_TRUE(t.driver.tap(dynamic_cast<CouponListViewController_iPhone&>(screen).myCouponButton()));
         },
         nullptr, couponTabShowsMember,
         [](Test& t, UIViewController&) {
             t.settle();
             t.expectOnTop("MyCouponListViewController_iPhone");
             EXPECT_EQ(t.service.requestsTo("coupon/my_coupon_list_v2").at(0).parameters["user_id"], kMember);
         }},
        {"CouponSearchTake",
         [](Test& t) {
             t.answerStoreCoupons();
             // Type and store are set before the push. The reply is the same two coupons whatever
             // word is typed, so row 0 is again cpid 12.
             auto search = make<SearchCouponViewController_iPhone>();
             search->setSearchCouponType(1);
             search->setStoreCode("M100");
             t.push(search);
             // Returns an empty pointer of the base type so that both returns of the lambda deduce
             // the same type. The test's check on the opened screen then reports the failure.
             if (!t.typeInto(search->searchTextField(), "treat") || !t.driver.pressReturn()) return std::shared_ptr<UIViewController>();
             t.settle();
             return std::static_pointer_cast<UIViewController>(search);
         },
         [](Test& t, UIViewController& screen) {
             ASSERT_TRUE(t.driver.tap(Test::operateButton(*dynamic_cast<SearchCouponViewController_iPhone&>(screen).tableView(), 0)));
         },
         nullptr, nullptr,
         [](Test& t, UIViewController&) {
             t.waitForRequestTo("coupon/receive_coupon_v2");
             const auto take = t.onlyRequestTo("coupon/receive_coupon_v2");
             EXPECT_EQ(take["user_id"], kMember);
             EXPECT_EQ(take["cp_id"], "12");
             t.driver.pump(3);
         }, "coupon/receive_coupon_v2"},
        {"QuickDeliverySettle",
         [](Test& t) {
             // Written before the screen is made, so that it opens with a store. Code 3001 is used
             // again as the merchant of the cart and of the split reply, and comes back as the
             // store_code of the request checked at the end.
             NSUserDefaults::standardUserDefaults()->setPersistentDomain(
                 Value::dictionary({{"province_name", "上海市"}, {"province_code", "310000"}, {"city_name", "上海市"},
                                    {"city_code", "310100"}, {"district_name", "浦东新区"}, {"district_code", "310115"},
                                    {"store_code", "3001"}, {"store_name", "金桥店"}}),
                 "nearest_store");
             // The device's cart, the same before and after signing in.
             t.service.on("plumora/cart/list", [](const StandInRequest&) {
                 // Built afresh for each request, so one reply's mutable values are not shared
                 // with the next. Goods 2101 of kind E10, one piece, is what later reads
                 // 2101_E10_1.
                 Value reply = Value::mutableDictionary({{"code", 200}});
                 reply.setObject(Value::mutableArray({Value::mutableDictionary(
                                     {{"merchant_id", 3001}, {"merchant_name", "金桥店"},
                                      {"goods", Value::mutableArray({CartRecords::goods(2101, CartRecords::sku("E10", 50, "12.80"), 1)})}})}),
                                 "cart");
                 return StandInReply::json(reply.JSONString());
             });
             t.answer("plumora/order/split_parcel", R"({"code":200,"tips":"Within the hour","result":[{"merchant_id":3001,"merchant_code":"3001"}]})");
             const auto store = t.push(make<TavioViewController_iPhone>());
             const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
             // The cart is opened here, as part of preparing the screen, because the settle button
             // tapped by the action belongs to the shared bar. No bar, or a cart button that can't
             // be tapped, ends the case through the null return.
             if (!bar || !t.driver.tap(bar->shoppingCartButton())) return std::shared_ptr<UIViewController>();
             t.driver.pump(0.6);
             t.settle();
             return std::static_pointer_cast<UIViewController>(store);
         },
         [](Test& t, UIViewController&) {
             ASSERT_TRUE(t.driver.tap(TavioShoppingCartOperationView_iPhone::shareShoppingCart()->settleButton()));
         },
         nullptr,
         // The cart comes back as the member's.
         [](Test& t, UIViewController&) {
             // Takes the last request: the list was also asked for while nobody was signed in, so
             // earlier ones need not carry the member.
             EXPECT_EQ(t.service.requestsTo("plumora/cart/list").back().parameters["user_id"], kMember);
         },
         [](Test& t, UIViewController&) {
             t.waitForRequestTo("plumora/order/split_parcel");
             const auto split = t.onlyRequestTo("plumora/order/split_parcel");
             EXPECT_EQ(split["user_id"], kMember);
             EXPECT_EQ(split["goods_code"], "2101_E10_1");
             EXPECT_EQ(split["store_code"], "3001");
             t.expectOnTop("OrderConfirmViewController_iPhone");
         }, "plumora/order/split_parcel"},
        {"HomeMessages",
         [](Test& t) {
             t.answer("message_count_v2", R"({"code":200,"num":3})");
             return std::static_pointer_cast<UIViewController>(t.push(make<HomeViewController_iPhone>()));
         },
         [](Test& t, UIViewController& screen) {
             ASSERT_TRUE(t.driver.tap(dynamic_cast<HomeViewController_iPhone&>(screen).messageButton()));
         },
         nullptr,
         // The badge counts the member's unread messages.
         [](Test& t, UIViewController& screen) {
             const auto& home = dynamic_cast<HomeViewController_iPhone&>(screen);
             const auto counted = t.service.requestsTo("message_count_v2");
             ASSERT_FALSE(counted.empty());
             // Takes the first request on purpose. A count asked for before login would stand at
             // the front without the member's id and fail here.
             EXPECT_EQ(counted.front().parameters["user_id"], kMember);
             EXPECT_FALSE(home.messageCountContainer()->isHidden());
             EXPECT_EQ(home.messageCountLabel()->text(), "3");
         },
         [](Test& t, UIViewController&) {
             t.settle();
             t.expectOnTop("MessageListViewController_iPhone");
         }},
        accountAction("AccountCardRow", [](Test& t, AccountViewController_iPhone& a) { ASSERT_TRUE(t.tapRow(*a.tableView(), 0, 2)); },
                      "VipCardsViewController_iPhone"),
        accountAction("AccountInvitationRow", [](Test& t, AccountViewController_iPhone& a) { ASSERT_TRUE(t.tapRow(*a.tableView(), 3, 2)); },
                      "InviteViewController_iPhone"),
        accountAction("AccountMyCouponsRow", [](Test& t, AccountViewController_iPhone& a) { ASSERT_TRUE(t.tapRow(*a.tableView(), 0, 1)); },
                      "MyCouponListViewController_iPhone"),
        accountAction("AccountOnlineCouponsButton",
                      [](Test& t, AccountViewController_iPhone& a) {
                          // Brings the row that holds the coupon buttons into view first, as the
                          // button is tapped directly and not through tapRow. Index 2 is the
                          // button that shows the online count of 4, and it opens the list with
                          // type 2.
                          a.tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1), UITableViewScrollPosition::Middle, false);
                          t.driver.runUntilIdle();
                          ASSERT_TRUE(t.driver.tap(a.couponButtons().at(2)));
                      },
                      "MyCouponListViewController_iPhone",
                      [](Test& t) { EXPECT_EQ(dynamic_cast<MyCouponListViewController_iPhone&>(*t.top()).listType(), 2); }),
        accountAction("AccountMessageButton", [](Test& t, AccountViewController_iPhone& a) { ASSERT_TRUE(t.driver.tap(a.messageButton())); },
                      "MessageListViewController_iPhone"),
        {"SettingsPushSwitch",
         [](Test& t) {
             t.answer("member/modify/push", R"({"code":200,"message":"Saved"})");
             return std::static_pointer_cast<UIViewController>(t.push(make<SettingsViewController_iPhone>()));
         },
         [](Test& t, UIViewController& screen) {
             const auto& settings = dynamic_cast<SettingsViewController_iPhone&>(screen);
             // Holds for both taps: the first finds the switch off as the screen opened, the
             // second finds it off because the refused tap was undone. If it had stayed on, the
             // second tap would switch it off and send the wrong value.
             ASSERT_FALSE(settings.pushSwitch()->isOn());
             ASSERT_TRUE(t.driver.tap(settings.pushSwitch()));
         },
         [](Test&, UIViewController& screen) {
             EXPECT_FALSE(dynamic_cast<SettingsViewController_iPhone&>(screen).pushSwitch()->isOn()) << "turned back off";
         },
         [](Test& t, UIViewController& screen) {
             // The logout button stands for the member here: it is on screen once somebody is
             // signed in.
             EXPECT_TRUE(t.driver.isOnScreen(dynamic_cast<SettingsViewController_iPhone&>(screen).logoutButton()));
         },
         [](Test& t, UIViewController& screen) {
             t.waitForRequestTo("member/modify/push");
             const auto asked = t.onlyRequestTo("member/modify/push");
             EXPECT_EQ(asked["member_id"], kMember);
             EXPECT_EQ(asked["enable_app_push"], "1");
             // With the request answered by code 200 the switch keeps its new position, in
             // contrast to the refused tap, after which it was off again.
             EXPECT_TRUE(dynamic_cast<SettingsViewController_iPhone&>(screen).pushSwitch()->isOn());
         }, "member/modify/push"},
    };
    return all;
}

GuardedAction SignInActionsTest::accountAction(const char* name, std::function<void(SignInActionsTest&, AccountViewController_iPhone&)> tap,
                                               const char* target, std::function<void(SignInActionsTest&)> check) {
    using Test = SignInActionsTest;
    // The closures copy tap, target and check, since the record lives on after this call. The
    // target is copied as a pointer and so has to be a literal. The last field is left out and
    // stays null, which skips the replay check for these rows.
    return {name,
            [](Test& t) {
                t.answer("member/fetch/profile", R"({"code":200,"member":{"phone":"13800138000"},"profile":{"nickname":"Lin"}})");
                t.answer("coupon/my_coupon_count", R"({"code":200,"offline":1,"shanghu":0,"online":4})");
                const auto account = t.push(make<AccountViewController_iPhone>());
                // Makes sure that the screen opened for nobody; the same button has to be gone
                // once login has closed back to it.
                EXPECT_TRUE(t.driver.isOnScreen(account->loginButton()));
                return std::static_pointer_cast<UIViewController>(account);
            },
            [tap](Test& t, UIViewController& screen) { tap(t, dynamic_cast<AccountViewController_iPhone&>(screen)); },
            nullptr,
            // The member's name, and the member's coupons counted on the buttons.
            [](Test& t, UIViewController& screen) {
                const auto& account = dynamic_cast<AccountViewController_iPhone&>(screen);
                EXPECT_FALSE(t.driver.isOnScreen(account.loginButton()));
                EXPECT_EQ(account.nickNameLabel()->text(), "Lin");
                // Checks the requests that were made and would pass with none, so it is the
                // nickname "Lin" above, found just in that reply, that shows the profile was
                // fetched.
                for (const auto& asked : t.service.requestsTo("member/fetch/profile")) EXPECT_EQ(asked.parameters["member_id"], kMember);
                // The title is optional, so a button without one compares as empty text and fails
                // instead of throwing. The 4 is the online count of the reply, distinct from the
                // offline 1 and the shanghu 0.
                EXPECT_EQ(account.couponButtons().at(2)->titleForState(UIControlStateNormal).value_or(""), "4");
            },
            [target, check](Test& t, UIViewController&) {
                t.settle();
                t.expectOnTop(target);
                if (check) check(t);
            }};
}

// The longest way through login: an SMS code for a member with neither a password nor a store. The
// password is skipped and a store chosen on the way; login still closes back to the screen that asked,
// with nothing of the way left on the stack, and the action works as the member.
class SignInActionsLongRoadTest : public SignInActionsTest {
protected:
    // Returns a copy, because the list is a temporary that goes when the loop ends. An unknown
    // name records a failure and gives a record with empty callbacks; calling one of those throws.
    static GuardedAction actionNamed(const std::string& name) {
        for (const auto& action : actions())
            if (action.name == name) return action;
        ADD_FAILURE() << name;
        return {};
    }
};

TEST_F(SignInActionsLongRoadTest, APasswordSkippedAndAStoreChosenOnTheWayStillEndOnTheScreenThatAsked) {
    std::string reply = loginReply("");
    // The 12 is the length of the text being replaced: ten characters for the quoted key, one for
    // the colon and one for the digit. If the reply no longer held that text, find would give npos
    // and replace would throw.
    reply.replace(reply.find(R"("isSetPwd":0)"), 12, R"("isSetPwd":1)");
    answer("member/fast/login", reply);
    answer("member/sms/captcha", R"({"code":200})");
    // Two stores, of which the test picks the second, so that a flow that simply took the first
    // one would send S-11 and be caught.
    answer("mall/list", R"({"code":200,"hotmalles":[{"mall_id":"S-11","name":"Riverside"},{"mall_id":"S-12","name":"Harbour"}]})");
    answer("member/bind/storecode", R"({"code":200})");
    const GuardedAction action = actionNamed("CouponListTake");
    const auto stack = showShellOnSecondTab();
    signOut();
    const auto asking = action.open(*this);
    ASSERT_TRUE(asking);
    action.act(*this, *asking);
    driver.pump(UIViewController::kTransitionDuration);
    settle();
    const auto login = topAs<LoginViewController_iPhone>();
    ASSERT_TRUE(login) << top()->className();

    ASSERT_TRUE(typeInto(login->userNameTextField(), kPhone));
    ASSERT_TRUE(driver.tap(login->codeButton()));
    ASSERT_TRUE(waitFor([&] { return !service.requestsTo("member/sms/captcha").empty(); }));
    ASSERT_TRUE(typeInto(login->codeTextField(), "135790"));
    ASSERT_TRUE(driver.tap(login->loginButton()));
    ASSERT_TRUE(waitFor([&] { return top()->isMemberOfClass("SettingPasswordViewController_iPhone"); })) << top()->className();
    // The password screen counts as top as soon as its push begins. The extra transition lets it
    // arrive before its skip text is tapped.
    driver.pump(UIViewController::kTransitionDuration);
    ASSERT_TRUE(driver.tapText(NSBundle::mainBundle()->localizedStringForKey("Skip", "") + "~"));
    ASSERT_TRUE(waitFor([&] { return top()->isMemberOfClass("StoreListViewController_iPhone"); })) << top()->className();
    // The store list has to be answered and laid out before the name can be found on it.
    settle();
    ASSERT_TRUE(driver.tapText("Harbour"));
    ASSERT_TRUE(waitFor([&] { return top() == asking; })) << top()->className();
    EXPECT_EQ(service.requestsTo("member/bind/storecode").at(0).parameterText, "member_id=4711&store_code=S-12");
    // The two are the tab's root and the coupon screen pushed on it. The login, password and store
    // screens, all opened after those, have to be gone.
    EXPECT_EQ(stack->viewControllers().size(), 2u) << "nothing of the way in is left";
    settle();
    // Called without a null check, unlike in the test above, which holds because the record chosen
    // by name gives this callback.
    action.showsMember(*this, *asking);

    action.act(*this, *asking);
    action.reached(*this, *asking);
    settle();
    EXPECT_FALSE(touchesBlocked());
    EXPECT_FALSE(loadingOnScreen());
}

// The suffix is the record's name, which GoogleTest requires to be unique and made of letters,
// digits and underscores. A new action with a space or a repeated name would stop the whole
// program from running its tests.
INSTANTIATE_TEST_SUITE_P(EveryGuardedAction, SignInActionsTest, ::testing::ValuesIn(SignInActionsTest::actions()),
                         [](const ::testing::TestParamInfo<GuardedAction>& info) { return std::string(info.param.name); });

}  // namespace
