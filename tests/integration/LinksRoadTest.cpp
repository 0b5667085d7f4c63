#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/AlertView_iPhone.h"
#include "common/AreaPickerView_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ShareContentView_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/CouponDetailBaseViewController_iPhone.h"
#include "coupons/VipCardsViewController_iPhone.h"
#include "coupons/WheelViewController_iPhone.h"
#include "coupons/WillInvalidCouponListViewController_iPhone.h"
#include "goods/BrandGoodsListViewController_iPhone.h"
#include "goods/CategoriesViewController_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "goods/HaiTaoViewController_iPhone.h"
#include "goods/ThemesViewController_iPhone.h"
#include "home/HomeViewController_iPhone.h"
#include "home/FourImageTextModuleView_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "orders/OrderDetailViewController_iPhone.h"
#include "orders/ShoppingCartViewController_iPhone.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "service/BaseModel.h"
#include "stores/MerchantHomeViewController_iPhone.h"
#include "tests/integration/LaunchDriving.h"
#include "tests/orders/CartRecords.h"

namespace {

// Gives a check typed access to the screen on top; a base class will do, as for the two coupon
// screens.
template <class Screen>
const Screen& screenAs(const UIViewController& screen) {
    // Throws std::bad_cast if the screen is of another class, so callers establish the class
    // first.
    return dynamic_cast<const Screen&>(screen);
}

// How a link reaches the app.
enum class Arrival { URL, WebPage, HomeModule };
// Names the way in for the failure trace, since the same query runs once for each Arrival.
const char* nameOf(Arrival arrival) {
    switch (arrival) {
        case Arrival::URL: return "an opened URL";
        case Arrival::WebPage: return "a link in a web page";
        case Arrival::HomeModule: return "a home module's picture";
    }
    // Reached only by a value outside the enum. With no default in the switch, a compiler can warn
    // when a new Arrival has no name.
    return "?";
}

// Where a link must end: a screen on top of the selected tab's stack, a tab selected at its root, the
// add-to-cart sheet over the shell, or nothing opened at all.
enum class Ends { Screen, Tab, Sheet, Nothing };

// Starts each test with the app idle at the home tab, a member signed in and a store known, so
// that a link meets neither the login nor a start-up step still waiting.
class LinksRoadTest : public LaunchedAppFixture {
protected:
    void SetUp() override {
        // The base sets its own goods/detail answer, which the one below replaces; called later,
        // it would put the plain answer back and the cart sheet would have no specifications.
        LaunchedAppFixture::SetUp();
        // The handler reads homeLink when the request comes, so a pull-down after a change brings
        // the new link. The text goes into the JSON as it is, so a query must not contain a quote
        // or a backslash.
        service.on("wap/page/fetch", [this](const StandInRequest&) {
            // The home page: a banner under the bar, then one module whose one picture carries the link
            // of the case.
            return StandInReply::json(R"({"code":200,"pageinfo":{"modules":[{"type":"pic:2","data":{"pictures":[{"pic_name":"banner"}]}},)"
                                      R"({"type":"pic:4","data":{"pictures":[{"pic_name":"link","urlParam":")" + homeLink + R"("}]}}]}})");
        });
        // pageLink is read when the page is loaded, not when the handler is set, so it has to be
        // assigned before the web view asks for the page.
        outside.on("/links.html", [this](const StandInRequest&) {
            return StandInReply::text(R"(<html><head><title>Links</title></head><body><a href=")" + serviceLink(pageLink) +
                                          R"(">Go</a></body></html>)",
                                      "text/html");
        });
        // The wheel takes its id from the activity that comes back.
        service.on("lottery/activity", [](const StandInRequest& r) {
            // The id is written as a JSON number: lottery_id=3 gives "lottery_id":3. There is no
            // substitute for an empty id, unlike in the goods answer, so a lottery link needs one.
            return StandInReply::json(R"({"code":200,"lottery_id":)" + std::string(r.parameters["lottery_id"]) + "}");
        });
        // A sheet to add a goods to the cart shows only for goods with specifications to choose.
        service.on("goods/detail", [](const StandInRequest& r) {
            // The asked id is echoed as a number, with 0 for a request that has none. The single
            // sku, red in size S, is the specification the sheet needs.
            const std::string id = r.parameters["goods_id"];
            return StandInReply::json(R"({"code":200,"goods":{"goods_id":)" + (id.empty() ? "0" : id) +
                                      R"(,"goods_name":"Linen shirt","sku":[{"sku_code":"R-S","sku_num":3,"sale_price":"59.9",)"
                                      R"("skuspec_data":"color:red;size:S;"}]}})");
        });
        // Comes before the launch, so that the app starts with the session, the chosen store and
        // the card guide's flag in place.
        memberWithStore();
        // Ends with the recorded steps cleared and the transition index at 0, the idle state the
        // table test expects again after a link that opens nothing.
        launchToIdle();
        // Located near that store once started.
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(store(), "nearest_store");
    }

    // The link arrives the given way, from the home tab's root; the page it is in (a web page) stays
    // under whatever it opens.
    void arrive(Arrival arrival, const std::string& query) {
        // The ASSERTs in here leave only this method, so a caller has to look at HasFatalFailure()
        // before it goes on.
        switch (arrival) {
            case Arrival::URL:
                // Goes the way of a link from another application, through the delegate and the
                // last start-up step, and not straight to the router.
                ASSERT_TRUE(openAppURL(query));
                break;
            case Arrival::WebPage: {
                pageLink = query;
                auto page = make<WebViewController_iPhone>();
                page->setLinkUrl(outsideBaseURL() + "/links.html");
                page->setHidesBottomBarWhenPushed(true);
                // Pushed without animation on the selected tab, so the page is the top screen at
                // once and the link starts from there.
                selectedStack()->pushViewController(page, false);
                // The page must have loaded before its link can be found by its text.
                settle();
                ASSERT_TRUE(page->webView()->clickLinkWithText("Go")) << "the page loaded with its link";
                break;
            }
            case Arrival::HomeModule: {
                // Set before the drag, because the reload that the drag starts is what brings the
                // link onto the home page.
                homeLink = query;
                // Works only from the home tab's root: with another screen on top the cast gives
                // null and the case stops here.
                const auto home = std::dynamic_pointer_cast<HomeViewController_iPhone>(topScreen());
                ASSERT_TRUE(home);
                // Pulled down, the home page comes again with the case's module.
                driver.drag(home->tableView(), CGPointMake(0, 150), 6);
                driver.pump(0.5);
                settle();
                // More time passes after the reload before the module is looked up and tapped.
                driver.pump(1.6);
                const auto module = driver.find<FourImageTextModuleView_iPhone>();
                ASSERT_TRUE(module) << driver.describe();
                // One button means that front() is the picture with the case's link.
                ASSERT_EQ(module->imageButtonList().size(), 1u);
                ASSERT_TRUE(driver.tap(module->imageButtonList().front())) << driver.describe();
                break;
            }
        }
        // Lets a push started by the link finish, whichever way it came, before the caller looks
        // at the stack.
        driver.pump(UIViewController::kTransitionDuration);
    }

    // The query the home module's picture carries; empty until a test sets it, so a home page
    // fetched during the launch has a picture with an empty urlParam.
    std::string homeLink;
    // The query behind the link in links.html, completed to an address on the service's host by
    // serviceLink.
    std::string pageLink;
};

// Every type of link, by each of the three ways links come in, opens its real target with the link's
// fields; types that lead nowhere open nothing.
TEST_F(LinksRoadTest, EveryLinkTypeReachesItsTargetByEveryWayIn) {
    const std::string sale = outsideBaseURL() + "/sale.html";
    // The address is escaped by hand so that it travels as one value of the query: for port 8080
    // it is http%3A%2F%2Flocalhost%3A8080%2Fsale.html. Decoded, it has to equal sale exactly, so
    // the outside base address must be plain http on localhost.
    const std::string saleEscaped = "http%3A%2F%2Flocalhost%3A" + std::to_string(outside.port()) + "%2Fsale.html";
    const std::string film = outsideBaseURL() + "/film.html";
    const std::string filmEscaped = "http%3A%2F%2Flocalhost%3A" + std::to_string(outside.port()) + "%2Ffilm.html";
    // Kept for the sheet case, which compares the sheet's superview with this shell's view.
    const auto shell = appShell();
    // Letter case matters in places: type=STORE opens its screen, while type=Home opens nothing. A
    // cart link pushes a cart screen although the shell has a cart tab, whereas home, coupon_list
    // and my select their tab.
    const struct {
        std::string query;
        // Decides which of the branches in the loop checks the case, and so whether className is
        // used.
        Ends ends;
        const char* className;   // the screen on top, or the tab's root screen
        std::function<void(const UIViewController&)> check;
        // The service path the target asks first, and the parameters it sends.
        const char* asks = nullptr;
        // Compared as the whole text, so the order of the parameters counts too. An empty string
        // stands for a request without parameters; it must not stay null where asks is given.
        const char* parameters = nullptr;
    } cases[] = {
        {"type=home", Ends::Tab, "HomeViewController_iPhone", nullptr},
        {"type=coupon_list", Ends::Tab, "CouponListViewController_iPhone", nullptr},
        {"type=cart", Ends::Screen, "ShoppingCartViewController_iPhone", nullptr},
        {"type=my", Ends::Tab, "AccountViewController_iPhone", nullptr},
        {"type=good&goods_id=12&source_id=3&source=ht&merchant_id=7", Ends::Screen, "GoodsDetailViewController_iPhone",
         [](const UIViewController& s) {
             // The screen keeps the source fields, yet its request names only the goods: with an
             // id of 12 they are not sent.
             const auto& goods = screenAs<GoodsDetailViewController_iPhone>(s);
             EXPECT_EQ(goods.goodsId(), 12);
             EXPECT_EQ(goods.sourceId(), 3);
             EXPECT_EQ(goods.source(), "ht");
             EXPECT_EQ(goods.merchantId(), 7);
         },
         "goods/detail", "goods_id=12&user_id=42&access_token=T0K3N-of-the-member"},
        {"type=theme&theme_id=5&title=%E6%98%A5%E5%AD%A3", Ends::Screen, "ThemesViewController_iPhone",
         [](const UIViewController& s) {
             // themeId is also the theme_id of the first request, which starts at page_index 0.
             EXPECT_EQ(screenAs<ThemesViewController_iPhone>(s).themeId(), 5);
             // The escaped bytes E6 98 A5 and E5 AD A3 are the UTF-8 forms of the two characters
             // expected here.
             EXPECT_EQ(s.title(), "春季") << "titles are decoded";
         }, "plumora/themes", "page_index=0&theme_id=5&sort=sort_totalsales_desc"},
        {"type=brand_street&title=Brands", Ends::Screen, "BrandViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(s.title(), "Brands"); }, "brandstreet/list", ""},
        {"type=category&category_id=31&is_index_cate=1&title=Shoes&sort=new", Ends::Screen, "CategoriesViewController_iPhone",
         [](const UIViewController& s) {
             // The link's sort=new does not reach the first request, which asks with
             // sort_totalsales_desc; is_index_cate and the type do go along.
             EXPECT_EQ(screenAs<CategoriesViewController_iPhone>(s).categoryId(), 31);
             EXPECT_EQ(s.title(), "Shoes");
         }, "plumora/categories", "page_index=0&category_id=31&is_index_cate=1&sort=sort_totalsales_desc&type=category"},
        {"type=brand&brand_id=4&store_id=9&title=Acme", Ends::Screen, "BrandGoodsListViewController_iPhone",
         [](const UIViewController& s) {
             EXPECT_EQ(screenAs<BrandGoodsListViewController_iPhone>(s).brandId(), 4);
             // The store id is held by the screen but is not among the parameters of its first
             // request, which has only the brand.
             EXPECT_EQ(screenAs<BrandGoodsListViewController_iPhone>(s).storeId(), 9);
         }, "brandstreet/goodslist", "brand_id=4&page_index=0&sort=sort_totalsales_desc"},
        {"type=link&content=" + saleEscaped + "&title=Sale", Ends::Screen, "WebViewController_iPhone",
         [sale](const UIViewController& s) {
             // Equal to the unescaped address, so the content was decoded exactly once on its way
             // here.
             EXPECT_EQ(screenAs<WebViewController_iPhone>(s).linkUrl(), sale);
             EXPECT_EQ(screenAs<WebViewController_iPhone>(s).titleString(), "Sale");
         }},
        {"type=link&content=" + saleEscaped + "&title=Overseas&position=APP_HWG", Ends::Screen, "HaiTaoViewController_iPhone",
         [sale](const UIViewController& s) { EXPECT_EQ(screenAs<HaiTaoViewController_iPhone>(s).linkString(), sale); }},
        {"type=image&content=" + saleEscaped + "&title=Poster", Ends::Screen, "WebViewController_iPhone",
         [sale](const UIViewController& s) {
             // An image link ends in the same web screen as a plain link, with the content as its
             // address.
             EXPECT_EQ(screenAs<WebViewController_iPhone>(s).linkUrl(), sale);
             EXPECT_EQ(screenAs<WebViewController_iPhone>(s).titleString(), "Poster");
         }},
        {"type=sign", Ends::Screen, "SignOnViewController_iPhone", nullptr, "customer/signin/history/today", "user_id=42&access_token=T0K3N-of-the-member"},
        {"type=card", Ends::Screen, "VipCardsViewController_iPhone", nullptr, "member/fetch/cardinfo", "member_id=42"},
        {"type=all_category", Ends::Screen, "ClassificationViewController_iPhone", nullptr, "goods_category/toplist", ""},
        {"type=STORE", Ends::Screen, "TavioViewController_iPhone", nullptr, "merchant/rang/all", ""},
        {"type=add_cart&goods_id=31", Ends::Sheet, "GoodsSKUView_iPhone", nullptr, "goods/detail", "goods_id=31&user_id=42&access_token=T0K3N-of-the-member"},
        {"type=coupon&coupon_source=offline&cp_id=C-1", Ends::Screen, "CouponDetailViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(screenAs<CouponDetailBaseViewController_iPhone>(s).couponId(), "C-1"); }, "coupon/coupon_detail_v2", "user_id=42&cp_id=C-1&order_id=&cp_code=&coupon_source=offline"},
        {"type=coupon&coupon_source=shanghu&cp_id=77", Ends::Screen, "NearbyCouponDetailViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(screenAs<CouponDetailBaseViewController_iPhone>(s).couponId(), "77"); }, "coupon/coupon_detail_v2", "user_id=42&cp_id=77&order_id=&cp_code=&coupon_source=shanghu"},
        {"type=coupon&coupon_source=online&cp_id=78", Ends::Nothing, nullptr, nullptr},
        {"type=lottery&lottery_id=3", Ends::Screen, "WheelViewController_iPhone",
         [](const UIViewController& s) {
             EXPECT_EQ(screenAs<WheelViewController_iPhone>(s).wheelId(), 3);
             // The link has no store; the 88 comes from the nearest_store record written after the
             // launch, and goes out again as mall_id=88.
             EXPECT_EQ(screenAs<WheelViewController_iPhone>(s).storeCode(), "88");
         }, "lottery/activity", "user_id=42&access_token=T0K3N-of-the-member&lottery_id=3&mall_id=88"},
        {"type=wifi", Ends::Screen, "WebViewController_iPhone",
         [this](const UIViewController& s) {
             // The link carries no address of its own, so the app has to supply this one.
             EXPECT_EQ(screenAs<WebViewController_iPhone>(s).linkUrl(), outsideBaseURL() + "/wifi.html");
         }},
        {"type=order_detail&order_id=201612250001234", Ends::Screen, "OrderDetailViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(screenAs<OrderDetailViewController_iPhone>(s).orderId(), "201612250001234"); }, "order/detail", "user_id=42&access_token=T0K3N-of-the-member&order_id=201612250001234"},
        {"type=my_coupon_list", Ends::Screen, "MyCouponListViewController_iPhone", nullptr, "coupon/my_coupon_list_v2", "user_id=42&access_token=T0K3N-of-the-member&list_type=all&coupon_source=offline&page_index=0"},
        {"type=will_invalid_coupon&listType=2", Ends::Screen, "WillInvalidCouponListViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(screenAs<WillInvalidCouponListViewController_iPhone>(s).listType(), 2); }, "coupon/my_coupon_list_v2", "user_id=42&access_token=T0K3N-of-the-member&list_type=timeouting&coupon_source=online&page_index=0"},
        {"type=merchant&merchant_id=15", Ends::Screen, "MerchantHomeViewController_iPhone",
         [](const UIViewController& s) { EXPECT_EQ(screenAs<MerchantHomeViewController_iPhone>(s).merchantId(), 15); }, "plumora/merchant", "merchant_id=15&page_index=0&sort=sort_totalsales_desc&keyword="},
        {"type=interface&source=1&content=" + filmEscaped, Ends::Screen, "WebViewController_iPhone",
         [film](const UIViewController& s) {
             // The page's address is the link's content with a data parameter added.
             const auto& page = screenAs<WebViewController_iPhone>(s);
             EXPECT_TRUE(page.isFilmPages());
             // Only the beginning is fixed; the whole address is printed on failure because the
             // data behind it is not compared in full.
             EXPECT_TRUE(page.linkUrl().starts_with(film + "?data=")) << page.linkUrl();
             EXPECT_NE(page.linkUrl().find("13800138000"), std::string::npos) << "the member's phone goes along";
         }},
        {"type=interface&source=2", Ends::Screen, "UITabbarController_iPhone",
         [](const UIViewController& s) {
             const auto& queue = screenAs<UITabbarController_iPhone>(s);
             // Fatal only within this lambda, where it protects the index below; the loop sees it
             // at its next HasFatalFailure().
             ASSERT_EQ(queue.viewControllers().size(), 2u);
             const auto first = std::dynamic_pointer_cast<UINavigationController>(queue.viewControllers()[0]);
             ASSERT_TRUE(first);
             // The section is itself a tab controller pushed as a screen, and its first tab's
             // stack has the list at its root.
             EXPECT_TRUE(first->viewControllers().front()->isMemberOfClass("GoodTasteListViewController_iPhone"));
         }},
        {"type=interface&source=3", Ends::Nothing, nullptr, nullptr},
        {"type=message", Ends::Screen, "MessageListViewController_iPhone", nullptr, "message_list_v2",
         "user_id=42&access_token=T0K3N-of-the-member&page_index=0&page_size=10"},
        {"type=close", Ends::Nothing, nullptr, nullptr},
        {"type=Home", Ends::Nothing, nullptr, nullptr},
        {"type=no_such_type&goods_id=1", Ends::Nothing, nullptr, nullptr},
    };
    for (const Arrival arrival : {Arrival::URL, Arrival::WebPage, Arrival::HomeModule}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameOf(arrival)) + ": " + c.query);
            // Drops what earlier cases asked, so that the first request found for a path belongs
            // to this case.
            service.clearRequests();
            // Taken before the link arrives, to tell later whether the selected tab changed.
            const auto startStack = selectedStack();
            arrive(arrival, c.query);
            // Returns from the whole test: after a failed arrival the app is in no known state for
            // the cases that follow.
            if (HasFatalFailure()) return;
            const auto before = startStack->viewControllers();
            settle();
            switch (c.ends) {
                case Ends::Screen: {
                    const auto top = topScreen();
                    // Must be the exact class; fatal, since the check casts to it.
                    ASSERT_TRUE(top->isMemberOfClass(c.className)) << top->className();
                    // A pushed target covers the tab bar, whichever way its link came.
                    EXPECT_TRUE(top->hidesBottomBarWhenPushed());
                    EXPECT_EQ(selectedStack(), startStack) << "pushed on the tab it came from";
                    if (c.check) c.check(*top);
                    break;
                }
                case Ends::Tab:
                    // A depth of 1 also means that a web page which carried the link is gone: for
                    // type=home it lay on this very stack, which would otherwise count 2.
                    EXPECT_EQ(selectedStack()->viewControllers().size(), 1u);
                    EXPECT_TRUE(topScreen()->isMemberOfClass(c.className)) << topScreen()->className();
                    break;
                // The id is fixed at 31 because the table has a single sheet case, add_cart with
                // goods_id=31.
                case Ends::Sheet: {
                    const auto sku = driver.find<GoodsSKUView_iPhone>();
                    ASSERT_TRUE(sku);
                    EXPECT_EQ(sku->goodsId(), 31);
                    EXPECT_TRUE(sku->isAddToShoppingCart());
                    // The sheet lies on the shell's view and not on the top screen's, so it covers
                    // the tab bar's area as well.
                    EXPECT_EQ(sku->superview(), shell->view());
                    // Removed by the test itself, so that later cases neither find this sheet nor
                    // have their taps caught by it.
                    sku->removeFromSuperview();
                    break;
                }
                case Ends::Nothing:
                    EXPECT_EQ(selectedStack(), startStack);
                    EXPECT_EQ(selectedStack()->viewControllers(), before) << "nothing opened";
                    // An opened URL passes through the start-up steps even when it leads nowhere,
                    // and they must be back at idle.
                    EXPECT_EQ(steps->pageTransitionIndex(), 0);
                    break;
            }
            if (c.asks) {
                const auto asked = service.requestsTo(c.asks);
                ASSERT_FALSE(asked.empty());
                // Only the first request is compared, as a target may ask the same path again.
                EXPECT_EQ(asked.front().parameterText, c.parameters);
            }
            EXPECT_FALSE(touchesBlocked());
            EXPECT_FALSE(loadingOnScreen());
            // Puts the home screen back on top, which the home module's arrival requires, and
            // removes any web page left under the target.
            backHome();
        }
    }
}

// A goods opened before any area was chosen lays the area chooser over the window by itself; a link
// that opens another screen meanwhile takes the chooser away, so that it never covers that screen.
TEST_F(LinksRoadTest, TheGoodsAreaChooserGoesWhenALinkOpensAnotherScreen) {
    // One province with one district, so that the chooser has something to show. The fixture
    // stores no area, which is what makes the chooser open.
    service.on("get_province_list", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"data":[{"name":"上海市","children":[{"name":"浦东新区"}]}]})");
    });
    ASSERT_TRUE(openAppURL("type=good&goods_id=7"));
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<GoodsDetailViewController_iPhone>(topScreen()));
    // The chooser has to be seen first, or its absence below would prove nothing.
    ASSERT_TRUE(driver.find<AreaPickerView_iPhone>()) << "the chooser opened by itself";

    // Nobody closes the chooser: the second link arrives while it is up and has to remove it by
    // itself.
    ASSERT_TRUE(openAppURL("type=merchant&merchant_id=15"));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<MerchantHomeViewController_iPhone>(topScreen())) << topScreen()->className();
    // Searches off the screen as well, so a chooser that has merely slid out of view still counts
    // as present.
    EXPECT_FALSE(driver.find<AreaPickerView_iPhone>(ViewQuery().includingOffscreen()));
    EXPECT_FALSE(touchesBlocked());
}

// A panel or an alert a screen laid over itself is up when a push is opened, another application opens
// a link or the service ends the member's session: it goes, and the screen opened then (the link's, or
// the login) takes the person's taps.
TEST_F(LinksRoadTest, APanelOverAScreenGoesWhenALinkOrTheLoginOpensAnotherScreen) {
    // WeChat is reported as installed and able to share before the goods screen's share button is
    // tapped.
    LocalWeChat::setInstalled(true);
    LocalWeChat::setSupportsApi(true);
    // lay brings the app from the home root to a state with the panel up. find returns the panel,
    // or null when it is gone, and is asked both before and after the arrival.
    const struct {
        const char* panel;
        std::function<void()> lay;
        std::function<std::shared_ptr<UIView>()> find;
    } panels[] = {
        {"the goods' share panel",
         [this] {
             ASSERT_TRUE(openAppURL("type=good&goods_id=7"));
             settle();
             const auto goods = std::dynamic_pointer_cast<GoodsDetailViewController_iPhone>(topScreen());
             ASSERT_TRUE(goods);
             // The share button is the last of the items on the right of the bar.
             ASSERT_TRUE(driver.tap(goods->navigationItem()->rightBarButtonItems().back()->customView())) << driver.describe();
             driver.pump(0.5);
         },
         [this] { return driver.find<ShareContentView_iPhone>(ViewQuery().includingOffscreen()); }},
        {"the card page's first guide",
         [this] {
             // memberWithStore sets this flag to true, so the guide has to be switched on again
             // here; the next round's call switches it off for the other panels.
             NSUserDefaults::standardUserDefaults()->setBool(false, "hasGuideShowed");
             ASSERT_TRUE(openAppURL("type=card"));
             settle();
         },
         [this] { return driver.find(ViewQuery::tag(VipCardsViewController_iPhone::kGuideTag).includingOffscreen()); }},
        // Asked for by a link of its own, still fetching its goods, whose answer comes only after.
        {"the goods chooser still fetching its goods",
         [this] {
             // The answer is due after 5 seconds. The 1 second pumped here and the 3 in the loop
             // make 4, so the first look after the arrival comes while the goods are still on
             // their way.
             service.on("goods/detail", [](const StandInRequest&) {
                 return StandInReply::json(R"({"code":200,"goods":{"goods_id":31,"goods_name":"Linen shirt","sku":[{"sku_code":"R-S",)"
                                           R"("sku_num":3,"sale_price":"59.9","skuspec_data":"color:red;size:S;"}]}})")
                     .delayedOnClock(5);
             });
             ASSERT_TRUE(openAppURL("type=add_cart&goods_id=31"));
             driver.pump(1);
             ASSERT_TRUE(driver.runUntil([this] { return service.heldReplies() == 1; }));
         },
         // Or its wait box, whose clear mask would take the taps of the screen opened.
         [this]() -> std::shared_ptr<UIView> {
             // The sheet or the wait box counts as the panel, whichever is found. The return type
             // is written out because the two returns give pointers to different classes.
             if (auto sheet = driver.find<GoodsSKUView_iPhone>(ViewQuery().includingOffscreen())) return sheet;
             const auto wait = ProgressHUD_iPhone::sharedHUD();
             // The shared wait box can exist without being shown; it counts only while it is in a
             // window.
             return wait->window() ? wait : nullptr;
         }},
        // An alert of a screen: the cart's question before it deletes the goods chosen.
        {"the cart's delete confirmation",
         [this] {
             // One merchant with one goods is enough for the cart to have something to delete.
             service.on("plumora/cart/list", [](const StandInRequest&) {
                 Value reply = Value::mutableDictionary({{"code", 200}});
                 reply.setObject(Value::mutableArray({Value::mutableDictionary(
                                     {{"merchant_id", 7}, {"merchant_name", "Dorvinth"},
                                      {"goods", Value::mutableArray({CartRecords::goods(1, CartRecords::sku("A", 9, "2"), 1)})}})}),
                                 "cart");
                 return StandInReply::json(reply.JSONString());
             });
             // Selects the cart tab instead of opening a cart link, so every round meets the same
             // cart screen with the mode it had before.
             appShell()->setSelectedIndex(static_cast<NSUInteger>(appShell()->tabbarIndexShoppingCart()));
             settle();
             const auto cart = std::dynamic_pointer_cast<ShoppingCartViewController_iPhone>(topScreen());
             ASSERT_TRUE(cart);
             // The cart tab's cart stays, in the edit mode it was left in.
             if (!cart->isEditAllMode()) cart->editAllButtonAction(*cart->settleButton());
             // In edit mode this button asks whether to delete, and that question is the alert
             // under test.
             ASSERT_TRUE(driver.tap(cart->settleButton()));
             driver.pump(0.5);
         },
         [this] { return driver.find<AlertView_iPhone>(ViewQuery().includingOffscreen()); }},
    };
    // arrive brings the other screen and opens names its class. The push is delivered in the
    // inactive state, which is how one the user opened reaches the app.
    const struct {
        const char* way;
        std::function<void()> arrive;
        const char* opens;
    } arrivals[] = {
        {"a push opened", [this] { receivePush(R"({"type":6,"message":"Messages"})", UIApplicationState::Inactive); },
         "MessageListViewController_iPhone"},
        {"a link from another application", [this] { ASSERT_TRUE(openAppURL("type=cart")); }, "ShoppingCartViewController_iPhone"},
        {"the member's session ended by the service",
         [this] {
             // Any request will do: the service's answer to it, set below the table, is what ends
             // the session.
             const auto request = std::make_shared<BaseModel>();
             request->requestWithUrl(request->urlStringWithPath("session/ended"), Value(), [](const Value&) {}, [](const NSError&) {});
             // The login follows two seconds after the answer.
             ASSERT_TRUE(driver.runUntil([] { return BaseModel::isSessionExpiryPending(); }));
         },
         "LoginViewController_iPhone"},
    };
    // Set after the lambdas but before the loop that runs them, so the answer is ready when the
    // first request goes out.
    service.on("session/ended", [](const StandInRequest&) { return StandInReply::json(R"({"code":10003,"message":"Expired"})"); });
    // Four panels and three arrivals give twelve rounds in one running app; each round has to
    // clear its panel for the next to start clean.
    for (const auto& laid : panels) {
        for (const auto& arrival : arrivals) {
            SCOPED_TRACE(std::string(laid.panel) + ", " + arrival.way);
            // Signed in again after an ended session.
            memberWithStore();
            // The ways to lay a panel start from the home root, and the screen opened in the last
            // round must be gone before its class is looked for again.
            backHome();
            laid.lay();
            // Without this, a panel that never came up would pass the checks for its absence.
            ASSERT_TRUE(laid.find()) << driver.describe();

            arrival.arrive();
            // Gone by the time the screen opened is up (the chooser's goods still to come), and for good.
            driver.pump(3);
            // The 3 seconds pumped also cover the 2 seconds the login waits after the session's
            // end, so all three arrivals have opened their screen by now.
            EXPECT_FALSE(laid.find()) << "as the screen opens";
            settle();
            // Asked again after the outstanding work, because goods that arrive late must not
            // bring the chooser back.
            EXPECT_FALSE(laid.find());
            ASSERT_TRUE(topScreen()->isMemberOfClass(arrival.opens)) << topScreen()->className();
            // The tap has to reach the opened screen's own view, which an overlay left in the
            // window would prevent.
            EXPECT_TRUE(driver.tap(topScreen()->view())) << driver.describe();
            EXPECT_FALSE(touchesBlocked());
        }
    }
}

// While the queueing section is on top, a link in one of its pages opens its screen inside the
// section's selected tab. (A URL or a push goes through the last start-up step, which first takes
// every tab back to its root, the section with it.)
TEST_F(LinksRoadTest, ALinkWhileTheQueueingSectionIsOnTopPushesInsideIt) {
    // The section has to come first, since this is the only way in that starts from the home root
    // here; the second link is then followed inside it.
    ASSERT_TRUE(openAppURL("type=interface&source=2"));
    settle();
    const auto queue = std::dynamic_pointer_cast<UITabbarController_iPhone>(topScreen());
    ASSERT_TRUE(queue);
    // The section has stacks of its own; the one of its selected tab is where the link's screen
    // must land.
    const auto inner = std::dynamic_pointer_cast<UINavigationController>(queue->selectedViewController());
    ASSERT_TRUE(inner);
    // Measured with the section already on top, so the depth includes it and must not change
    // afterwards.
    const size_t outerDepth = selectedStack()->viewControllers().size();

    pageLink = "type=merchant&merchant_id=15";
    auto page = make<WebViewController_iPhone>();
    page->setLinkUrl(outsideBaseURL() + "/links.html");
    // Pushed on the inner stack by hand: arrive() would put the page on the app's own stack, over
    // the section.
    inner->pushViewController(page, false);
    settle();
    ASSERT_TRUE(page->webView()->clickLinkWithText("Go"));
    settle();
    EXPECT_EQ(selectedStack()->viewControllers().size(), outerDepth) << "the app's own stack keeps the section on top";
    // An equal depth alone would not show that the section was not replaced, so the top screen is
    // compared too.
    EXPECT_EQ(selectedStack()->topViewController(), queue);
    const auto merchant = std::dynamic_pointer_cast<MerchantHomeViewController_iPhone>(inner->topViewController());
    ASSERT_TRUE(merchant) << inner->topViewController()->className();
    EXPECT_EQ(merchant->merchantId(), 15);
    // The tab's root list, the web page with the link and the merchant's screen.
    EXPECT_EQ(inner->viewControllers().size(), 3u);
    EXPECT_FALSE(touchesBlocked());
}

}  // namespace
