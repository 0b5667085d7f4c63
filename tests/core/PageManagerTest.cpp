/*
 * Exercises PageManager by handing it link addresses and records and checking what becomes of the
 * shell: a tab chosen, a screen pushed and filled, a sheet laid, the login asked for, or nothing
 * at all. A typical test builds a shell, routes a record, moves the driver's clock over the
 * transition and then reads the navigation stack. The outcome also depends on shared state that
 * has to be in place before the record is routed: the delegate's signed-in flag, the user and
 * nearest_store defaults domains, and Settings. Later tests cover panels lying over a screen,
 * signed film pages, the queueing section, and the start-up step that the advert's links move on.
 */
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "app/PageManager.h"
#include "common/AreaPickerView_iPhone.h"
#include "common/PopoverView.h"
#include "common/ShareContentView_iPhone.h"
#include "coupons/TakeCouponListView_iPhone.h"
#include "coupons/VIPCardQRCodeView_iPhone.h"
#include "goods/CategoriesFilterView_iPhone.h"
#include "goods/FilterView_iPhone.h"
#include "goods/GoodsDeliveryTipView_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "orders/PickerSheetView.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/uikit/UIButton.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "tests/core/BaseScreenFixture.h"
#include "tests/core/LinkTargets.h"

namespace {

// Counts how often it left the screen, to tell an animated pop (it leaves when the clock has moved)
// from one without animation (it leaves at once).
class CountingScreen : public BaseViewController_iPhone {
public:
    // The base class handles the event first, then the departure is counted. A pop still in
    // progress leaves the count at 0, and a finished one makes it 1.
    void viewDidDisappear(bool animated) override {
        BaseViewController_iPhone::viewDidDisappear(animated);
        ++disappearances;
    }
    int disappearances = 0;
};

// The pop-up advert: a web page screen laid over the shell.
class AdvertPage : public RecordingWebPage {};

// Values keep the type they are given: text, as a parsed address yields it, or numbers, as a
// screen's own record holds them. The tests use both to check that PageManager copes with either.
Value pageRecord(std::initializer_list<std::pair<std::string, Value>> entries) { return Value::dictionary(entries); }

class PageManagerTest : public BaseScreenFixture {
protected:
    void SetUp() override {
        BaseScreenFixture::SetUp();
        // Has to happen before a test routes anything, because opened screens are recognised by
        // class name and many are cast to RecordingLinkTarget to read what they received.
        registerLinkTargets();
    }

    // Does not move the clock itself. A test that needs a finished transition pumps afterwards;
    // one that checks an immediate effect looks straight away.
    static void route(const Value& info) { PageManager::sharedManager()->processSpecialLinkWithInfo(info); }
    static Value homeLink() { return pageRecord({{"type", Value("home")}}); }
    // Runs an address through NSURL and PageManager's own parser, giving a nil Value when the
    // address is no special link. The result can be passed to route() just as an arriving link
    // would be.
    static Value linkInfo(const std::string& address) {
        return PageManager::sharedManager()->specialLinkInfoWithLink(NSURL::URLWithString(address));
    }

    // Three screens deep on the tab's stack; the top one counts its leaving.
    std::shared_ptr<CountingScreen> goDeep(const std::shared_ptr<UINavigationController>& stack) {
        // Expects a stack holding just its root, so that these two pushes make three. A pop to the
        // root removes both screens, but only the upper one was showing, which is why that one
        // does the counting.
        push(stack, make<BaseViewController_iPhone>());
        auto top = make<CountingScreen>();
        push(stack, top);
        return top;
    }

    // A member with a phone, as the session holds one.
    void signIn(const std::string& phone = "13912345678") {
        // Being signed in takes two things here: the delegate's flag and the "user" domain that
        // holds the phone. With an empty phone the member is signed in but has no number, a case
        // the film and queueing tests need. Calling it again rewrites the domain, so a test can go
        // from one state to the other.
        delegate->signedIn = true;
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value(42)}, {"access_token", Value("T0K3N")}, {"phone", Value(phone)}}), "user");
    }

    // A shell whose one tab is a plain screen, so every screen is pushed onto that tab.
    std::shared_ptr<UINavigationController> plainShell() {
        // The returned stack starts with one screen. Tests rely on that count: it is still 1 if a
        // link opened nothing, and 1 + n after n pushes.
        shell = showShell({make<BaseViewController_iPhone>()});
        return stackOf(shell, 0);
    }

    // Routes the pageRecord and lets the push finish.
    std::shared_ptr<UIViewController> openOn(const std::shared_ptr<UINavigationController>& stack, const Value& info) {
        // One full transition is pumped so that the next link starts from a settled stack. If the
        // link opened nothing, the result is the screen that was on top before, so callers check
        // its class or cast it before using it.
        route(info);
        driver.pump(UIViewController::kTransitionDuration);
        return stack->topViewController();
    }

    // Set by plainShell(), or directly by tests that need several tabs. It must be set before a
    // test looks at presented screens or the shell's view.
    std::shared_ptr<UITabbarController_iPhone> shell;
};

// Links

TEST_F(PageManagerTest, ASpecialLinkGivesItsQueryAsARecordAndOnlyTitleAndContentAreDecoded) {
    // The path decides whether a link is special, whatever the host and even without one:
    // goods/view.html with the same query gives nil, while download.html without a query gives an
    // empty record. In the fifth address, content=a=b has two "=" and flag has none, so both drop
    // out, type=image replaces type=link, and "=x" stays under an empty key. In the last two,
    // theme_id keeps its %31%32 because it is not decoded, and title=%FF stays as written because
    // that byte is not valid UTF-8.
    const struct {
        const char* address;
        Value expected;   // nil: no special link
    } cases[] = {
        {"http://api.molvanecn.example/v2.1/downloadPage/view/download.html?type=good&goods_id=12",
         pageRecord({{"type", Value("good")}, {"goods_id", Value("12")}})},
        {"downloadPage/view/download.html?type=add_cart&goods_id=5", pageRecord({{"type", Value("add_cart")}, {"goods_id", Value("5")}})},
        {"http://m.molvanecn.example/downloadPage/view/download.html", pageRecord({})},
        {"http://m.molvanecn.example/goods/view.html?type=good&goods_id=12", Value()},
        // A pair without exactly one "=" is left out; a later pair of a key wins.
        {"downloadPage/view/download.html?type=link&content=a=b&flag&type=image&=x",
         pageRecord({{"type", Value("image")}, {"", Value("x")}})},
        {"downloadPage/view/download.html?type=theme&title=%E6%98%A5%E5%AD%A3&theme_id=%31%32",
         pageRecord({{"type", Value("theme")}, {"title", Value("春季")}, {"theme_id", Value("%31%32")}})},
        {"downloadPage/view/download.html?type=link&content=http%3A%2F%2Fm.molvanecn.example%2Fa.html%3Fx%3D1&title=%FF",
         pageRecord({{"type", Value("link")}, {"content", Value("http://m.molvanecn.example/a.html?x=1")}, {"title", Value("%FF")}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(linkInfo(c.address), c.expected) << linkInfo(c.address).description();
    }
    // No address at all is also nil rather than an empty record, so it counts as no special link.
    EXPECT_TRUE(PageManager::sharedManager()->specialLinkInfoWithLink(std::nullopt).isNil());
}

// Tabs

TEST_F(PageManagerTest, HomeOnTheHomeTabPopsItsStackToTheRootWithAnimation) {
    shell = showShell({make<RecordingHome>(), make<BaseViewController_iPhone>()});
    // The home tab is the selected one, so the link has no tab to change and only the two pushed
    // screens have to go.
    const auto top = goDeep(stackOf(shell, 0));
    route(homeLink());
    // Runs the work that is due without waiting out the transition. The stack already holds only
    // its root, while the top screen has not yet reported leaving; that gap is what proves the pop
    // is animated.
    driver.runUntilIdle();
    EXPECT_EQ(stackOf(shell, 0)->viewControllers().size(), 1u);
    EXPECT_EQ(top->disappearances, 0) << "still sliding away";
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_EQ(top->disappearances, 1);
    EXPECT_EQ(shell->selectedIndex(), 0u);
}

TEST_F(PageManagerTest, ATabLinkFromAnotherTabPopsThatTabAtOnceAndSelectsItsOwn) {
    for (const char* type : {"home", "coupon_list", "my"}) {
        SCOPED_TRACE(type);
        // Each round gets a new shell, since the round before left its tab switched and its stack
        // popped. The tab order here fixes the indexes used below: home 0, coupons 1, cart 2,
        // account 3.
        shell = showShell({make<RecordingHome>(), make<LinkTarget<"CouponListViewController_iPhone">>(),
                           make<RecordingCart>(), make<LinkTarget<"AccountViewController_iPhone">>()});
        // The starting tab must differ from the target. Tab 1 serves for home and my, but it is
        // the coupon list's own tab, so that link starts from the cart at 2.
        const NSUInteger from = std::string(type) == "coupon_list" ? 2 : 1;
        const NSUInteger expected = std::string(type) == "home" ? 0 : std::string(type) == "coupon_list" ? 1 : 3;
        shell->setSelectedIndex(from);
        driver.runUntilIdle();
        const auto top = goDeep(stackOf(shell, from));
        route(pageRecord({{"type", Value(type)}}));
        // The clock is not pumped over a transition here, so a count of 1 below can only come from
        // a pop without animation. Compare the home tab's own pop, where the count is still 0 at
        // this point.
        driver.runUntilIdle();
        EXPECT_EQ(shell->selectedIndex(), expected);
        EXPECT_EQ(stackOf(shell, from)->viewControllers().size(), 1u);
        EXPECT_EQ(top->disappearances, 1) << "popped without animation";
    }
}

TEST_F(PageManagerTest, AShellWithoutTheTabGetsANewScreenOfItPushed) {
    // The only tab holds a plain screen, so none of the three types finds a tab of its own to
    // select.
    const auto stack = plainShell();
    const std::pair<const char*, const char*> cases[] = {
        {"home", "HomeViewController_iPhone"},
        {"coupon_list", "CouponListViewController_iPhone"},
        {"my", "AccountViewController_iPhone"},
    };
    for (const auto& [type, className] : cases) {
        SCOPED_TRACE(type);
        const auto top = openOn(stack, pageRecord({{"type", Value(type)}}));
        EXPECT_TRUE(top->isMemberOfClass(className));
        EXPECT_TRUE(top->hidesBottomBarWhenPushed());
    }
    // The root plus one screen for each of the three links: a later link goes on top of the
    // earlier screens and does not replace them.
    EXPECT_EQ(stack->viewControllers().size(), 4u);
}

TEST_F(PageManagerTest, InsideTheQueueingSectionScreensOpenInItsSelectedTab) {
    const auto stack = plainShell();
    // A tab controller pushed on the outer stack, with a navigation stack of its own, stands where
    // the queueing section would be. Its single tab is the selected one.
    auto section = make<UITabBarController>();
    const auto inner = make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                    std::shared_ptr<UIViewController>(make<BaseViewController_iPhone>()));
    section->setViewControllers({inner});
    push(stack, section);
    // Two links are routed with no pump between them. Both must land on the inner stack in that
    // order, giving root, home, goods, while the outer stack keeps the section on top.
    route(homeLink());
    route(pageRecord({{"type", Value("good")}, {"goods_id", Value("7")}}));
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_EQ(stack->topViewController(), section);
    ASSERT_EQ(inner->viewControllers().size(), 3u);
    EXPECT_TRUE(inner->viewControllers()[1]->isMemberOfClass("HomeViewController_iPhone"));
    EXPECT_TRUE(inner->topViewController()->isMemberOfClass("GoodsDetailViewController_iPhone"));
}

TEST_F(PageManagerTest, TheCartLinkGoesBackToACartOnTheStackElsePushesOne) {
    const auto stack = plainShell();
    // The first link finds no cart on the stack and pushes one, which makes two screens.
    const auto cart = openOn(stack, pageRecord({{"type", Value("cart")}}));
    ASSERT_TRUE(cart->isMemberOfClass("ShoppingCartViewController_iPhone"));
    push(stack, make<BaseViewController_iPhone>());
    push(stack, make<BaseViewController_iPhone>());
    // With two more screens above the cart the stack is four deep. The second link must return the
    // very same cart object and leave two screens, so it pops back rather than pushing another
    // cart.
    EXPECT_EQ(openOn(stack, pageRecord({{"type", Value("cart")}})), cart);
    EXPECT_EQ(stack->viewControllers().size(), 2u);
}

// Screens filled from the pageRecord

TEST_F(PageManagerTest, EveryPushedScreenGetsWhatItsLinkSays) {
    // Several rows, among them order_detail, lottery and message, are screens of a member and
    // would bring up the login instead if nobody were signed in.
    signIn();
    // The lottery row reads this: the number 88 reaches the wheel as the store code "88", in text.
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(Value::dictionary({{"mall_id", Value(88)}}), "nearest_store");
    // received maps setter names to the values they were called with. Numeric ids arrive as
    // numbers even from text ("12" becomes 12), but order and coupon ids stay text, so
    // 201612250001234 is passed on unchanged and a numeric 77 becomes "77". A missing order id
    // becomes "0". For a category, the id, the index flag and the title are taken out, and what is
    // left, type and sort, goes on as the web parameters. The store type matches in three
    // spellings.
    const struct {
        Value link;
        const char* className;
        Value received;
        const char* title;
    } cases[] = {
        {pageRecord({{"type", Value("good")}, {"goods_id", Value("12")}, {"source_id", Value("3")}, {"source", Value("ht")},
                 {"merchant_id", Value("7")}}),
         "GoodsDetailViewController_iPhone",
         pageRecord({{"setGoodsId", Value(12)}, {"setSourceId", Value(3)}, {"setSource", Value("ht")}, {"setMerchantId", Value(7)}}), ""},
        // Records made by screens hold numbers; missing numbers are 0 and a missing source is nothing.
        {pageRecord({{"type", Value("good")}, {"goods_id", Value(99)}}), "GoodsDetailViewController_iPhone",
         pageRecord({{"setGoodsId", Value(99)}, {"setSourceId", Value(0)}, {"setSource", Value::null()}, {"setMerchantId", Value(0)}}), ""},
        {pageRecord({{"type", Value("theme")}, {"theme_id", Value("5")}, {"title", Value("Spring")}}), "ThemesViewController_iPhone",
         pageRecord({{"setThemeId", Value(5)}}), "Spring"},
        {pageRecord({{"type", Value("brand_street")}, {"title", Value("Brands")}}), "BrandViewController_iPhone", pageRecord({}), "Brands"},
        {pageRecord({{"type", Value("category")}, {"category_id", Value("31")}, {"is_index_cate", Value("1")}, {"title", Value("Shoes")},
                 {"sort", Value("price")}}),
         "CategoriesViewController_iPhone",
         pageRecord({{"setCategoryId", Value(31)}, {"setIsIndexCate", Value(1)},
                 {"setWebParams", pageRecord({{"type", Value("category")}, {"sort", Value("price")}})}}),
         "Shoes"},
        {pageRecord({{"type", Value("brand")}, {"brand_id", Value("4")}, {"store_id", Value("9")}, {"title", Value("Acme")}}),
         "BrandGoodsListViewController_iPhone", pageRecord({{"setBrandId", Value(4)}, {"setStoreId", Value(9)}}), "Acme"},
        {pageRecord({{"type", Value("sign")}}), "SignOnViewController_iPhone", pageRecord({}), ""},
        {pageRecord({{"type", Value("card")}}), "VipCardsViewController_iPhone", pageRecord({}), ""},
        {pageRecord({{"type", Value("all_category")}}), "ClassificationViewController_iPhone", pageRecord({}), ""},
        {pageRecord({{"type", Value("store")}}), "TavioViewController_iPhone", Value(), ""},
        {pageRecord({{"type", Value("Store")}}), "TavioViewController_iPhone", Value(), ""},
        {pageRecord({{"type", Value("STORE")}}), "TavioViewController_iPhone", Value(), ""},
        {pageRecord({{"type", Value("coupon")}, {"coupon_source", Value("offline")}, {"cp_id", Value("C-1")}}),
         "CouponDetailViewController_iPhone", pageRecord({{"setCouponId", Value("C-1")}}), ""},
        {pageRecord({{"type", Value("coupon")}, {"coupon_source", Value("shanghu")}, {"cp_id", Value(77)}}),
         "NearbyCouponDetailViewController_iPhone", pageRecord({{"setCouponId", Value("77")}}), ""},
        {pageRecord({{"type", Value("lottery")}, {"lottery_id", Value("3")}}), "WheelViewController_iPhone",
         pageRecord({{"setWheelId", Value(3)}, {"setStoreCode", Value("88")}}), ""},
        {pageRecord({{"type", Value("order_detail")}, {"order_id", Value("201612250001234")}}), "OrderDetailViewController_iPhone",
         pageRecord({{"setOrderId", Value("201612250001234")}}), ""},
        {pageRecord({{"type", Value("order_detail")}}), "OrderDetailViewController_iPhone", pageRecord({{"setOrderId", Value("0")}}), ""},
        {pageRecord({{"type", Value("my_coupon_list")}}), "MyCouponListViewController_iPhone", pageRecord({}), ""},
        {pageRecord({{"type", Value("will_invalid_coupon")}, {"listType", Value(2)}}), "WillInvalidCouponListViewController_iPhone",
         pageRecord({{"setListType", Value(2)}}), ""},
        {pageRecord({{"type", Value("merchant")}, {"merchant_id", Value("15")}}), "MerchantHomeViewController_iPhone",
         pageRecord({{"setMerchantId", Value(15)}}), ""},
        {pageRecord({{"type", Value("message")}}), "MessageListViewController_iPhone", pageRecord({}), ""},
    };
    const auto stack = plainShell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.description());
        // The rows share one stack, so every link here is opened from the screen of the row
        // before.
        const auto top = openOn(stack, c.link);
        ASSERT_TRUE(top->isMemberOfClass(c.className)) << top->className();
        EXPECT_TRUE(top->hidesBottomBarWhenPushed());
        EXPECT_EQ(top->title(), c.title);
        // Only screens that record their setters can be compared this way. For the others, the
        // class, the title and the hidden bottom bar are what is checked.
        if (const auto target = std::dynamic_pointer_cast<RecordingLinkTarget>(top)) {
            EXPECT_EQ(target->received, c.received) << target->received.description();
        }
    }
    // One push for each row, plus the root. A row that went back to an existing screen or pushed
    // two would show up here.
    EXPECT_EQ(stack->viewControllers().size(), std::size(cases) + 1);

    // Without a nearest store the wheel gets no store.
    NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("nearest_store");
    const auto wheel = std::dynamic_pointer_cast<RecordingLinkTarget>(openOn(stack, pageRecord({{"type", Value("lottery")}})));
    ASSERT_NE(wheel, nullptr);
    // Two defaults of different kinds: the missing lottery_id becomes the number 0, the missing
    // store becomes empty text.
    EXPECT_EQ(wheel->received, pageRecord({{"setWheelId", Value(0)}, {"setStoreCode", Value("")}}));
}

TEST_F(PageManagerTest, ScreensOfAMemberShowTheLoginInsteadAndTheLinkIsDropped) {
    const auto stack = plainShell();
    const char* memberTypes[] = {"order_detail", "lottery", "sign", "card", "message", "my_coupon_list", "will_invalid_coupon"};
    // Nobody is signed in yet. All the types are routed in a row without pumping, and each has to
    // ask for the login on its own, so the delegate ends up with one true per type.
    for (const char* type : memberTypes) route(pageRecord({{"type", Value(type)}}));
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_EQ(delegate->loginQuestions, std::vector<bool>(std::size(memberTypes), true));
    EXPECT_EQ(stack->viewControllers().size(), 1u);

    // Once signed in, nothing of them comes back.
    signIn();
    // Gives a link that had been kept for after the sign-in time to open. The count staying at 1
    // shows that none was.
    driver.pump(1);
    EXPECT_EQ(stack->viewControllers().size(), 1u);
}

TEST_F(PageManagerTest, WebLinksOpenAWebPageOrTheOverseasPage) {
    // Only the wifi link below depends on this base address; the link and image records carry a
    // full address in their content.
    Settings::shared().set("mobile_site_base_url", Value("http://m.example"));
    const auto stack = plainShell();

    auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(openOn(
        stack, pageRecord({{"type", Value("link")}, {"content", Value("http://m.example/sale.html")}, {"title", Value("Sale")}})));
    ASSERT_NE(page, nullptr);
    // An exact class check: the cast above would also accept a subclass, and this record must get
    // the plain web page.
    EXPECT_TRUE(page->isMemberOfClass("WebViewController_iPhone"));
    EXPECT_EQ(page->linkUrl(), "http://m.example/sale.html");
    EXPECT_EQ(page->titleString(), "Sale");
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());

    // The type is still "link"; the position APP_HWG is what sends it to the overseas page instead
    // of the plain web page.
    const auto overseas = std::dynamic_pointer_cast<RecordingOverseasPage>(
        openOn(stack, pageRecord({{"type", Value("link")}, {"content", Value("http://m.example/hw.html")}, {"title", Value("Overseas")},
                              {"position", Value("APP_HWG")}})));
    ASSERT_NE(overseas, nullptr);
    EXPECT_EQ(overseas->linkString(), "http://m.example/hw.html");
    EXPECT_EQ(overseas->linkUrl(), "") << "the overseas page takes its address its own way";
    EXPECT_EQ(overseas->titleString(), "Overseas");

    page = std::dynamic_pointer_cast<WebViewController_iPhone>(
        openOn(stack, pageRecord({{"type", Value("image")}, {"content", Value("http://m.example/p.jpg")}, {"title", Value("Pic")}})));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->linkUrl(), "http://m.example/p.jpg");
    EXPECT_EQ(page->titleString(), "Pic");

    page = std::dynamic_pointer_cast<WebViewController_iPhone>(openOn(stack, pageRecord({{"type", Value("wifi")}, {"title", Value("x")}})));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->linkUrl(), "http://m.example/wifi.html");
    EXPECT_EQ(page->titleString(), "");
    EXPECT_FALSE(page->isFilmPages());
}

TEST_F(PageManagerTest, AddToCartRaisesTheChooserOverTheWholeShell) {
    const auto stack = plainShell();
    route(pageRecord({{"type", Value("add_cart")}, {"goods_id", Value("321")}}));
    // Looked at without pumping, so the sheet has to be laid during the routing itself. It goes on
    // the shell's view, not on the tab's stack, and the last subview is the one in front.
    const auto& laidOver = shell->view()->subviews();
    ASSERT_FALSE(laidOver.empty());
    const auto sheet = std::dynamic_pointer_cast<RecordingSKUSheet>(laidOver.back());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->initialisations, 1);
    // The sheet takes its size from the stack's view although it lies on the shell's. The goods id
    // arrives as the number 321 from the text in the record.
    EXPECT_EQ(sheet->frame(), stack->view()->bounds());
    EXPECT_EQ(sheet->goodsId_, 321);
    EXPECT_TRUE(sheet->isAddToShoppingCart_);
    EXPECT_EQ(sheet->shows, 1);
    // The chooser is laid over the current screen, so nothing may be pushed.
    EXPECT_EQ(stack->viewControllers().size(), 1u);
}

TEST_F(PageManagerTest, RecordsThatOpenNothing) {
    // With a member signed in, an empty result cannot be put down to a login standing in the way.
    signIn();
    const auto stack = plainShell();
    // Unlike the store type, "home" matches in lower case only. The rest covers a numeric type, an
    // empty record, text or nil in place of a record, a coupon whose source is neither offline nor
    // shanghu or is absent, an interface source other than 1 or 2, and the close link, which opens
    // no screen.
    for (const Value& info : {pageRecord({{"type", Value("Home")}}), pageRecord({{"type", Value("HOME")}}), pageRecord({{"type", Value(7)}}),
                              pageRecord({}), Value("home"), Value(), pageRecord({{"type", Value("coupon")}, {"coupon_source", Value("online")}}),
                              pageRecord({{"type", Value("coupon")}, {"cp_id", Value("1")}}),
                              pageRecord({{"type", Value("interface")}, {"source", Value("3")}, {"content", Value("http://x")}}),
                              pageRecord({{"type", Value("close")}})}) {
        SCOPED_TRACE(info.description());
        route(info);
        driver.pump(UIViewController::kTransitionDuration);
        EXPECT_EQ(stack->viewControllers().size(), 1u);
        EXPECT_EQ(shell->presentedViewController(), nullptr);
    }
    // The close record is in the list too, and away from the advert's step it must leave start-up
    // where it was.
    EXPECT_EQ(delegate->pageTransitionIndex(), 0);
}

// A chooser a screen laid over the window goes when a link opens something over that screen, shown or
// still growing; a record that opens nothing leaves it.
TEST_F(PageManagerTest, AChooserOverTheWindowGoesWhenALinkOpensSomethingOverItsScreen) {
    const auto stack = plainShell();
    // A single region without children is enough data for the picker to be shown.
    const Value regions = Value::array({Value::dictionary({{"name", Value("上海市")}, {"children", Value::array({})}})});
    // A time of 0.1 s catches the picker while it is still growing, and 1 s finds it fully shown.
    // Nobody is signed in, so the "sign" row raises the login rather than a screen, and the picker
    // has to go for that as well. "nothing" is a type that PageManager does not know.
    const struct {
        const char* link;
        double shownFor;   // the chooser grows for 0.53 s
        bool goes;
    } cases[] = {
        {"all_category", 1, true},
        {"all_category", 0.1, true},
        {"home", 1, true},
        {"sign", 1, true},
        {"nothing", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " after " + std::to_string(c.shownFor) + " s");
        auto picker = make<AreaPickerView_iPhone>(&AreaPickerView_iPhone::initWithFrame, CGRectZero);
        picker->setDataSource(regions);
        picker->show();
        driver.pump(c.shownFor);
        route(pageRecord({{"type", Value(c.link)}}));
        driver.pump(1);
        EXPECT_EQ(picker->superview() == nullptr, c.goes);
        // Showing and dismissing are animated, and a link can cut the growing short. Touches must
        // be accepted again afterwards, or the whole application would stay deaf to taps.
        EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
        // Clears away the picker that the "nothing" row leaves up; in the other rows it is already
        // off the window. Popping to the root without animation then gives the next row a
        // one-screen stack.
        picker->dismiss();
        driver.pump(1);
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// The goods' own chooser (size and colour, over the screen that opened it) goes the same way.
TEST_F(PageManagerTest, TheGoodsChooserGoesWhenALinkOpensSomethingOverItsScreen) {
    const auto stack = plainShell();
    for (const char* link : {"all_category", "nothing"}) {
        SCOPED_TRACE(link);
        // Laid on the stack's own view, not on the window like the area picker, so this covers a
        // chooser that sits in a different part of the view tree.
        auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, stack->view()->bounds());
        sheet->setGoodsInfo(Value::dictionary({{"goods_id", Value(1)}, {"goods_name", Value("Coat")}}));
        stack->view()->addSubview(sheet);
        sheet->show();
        driver.pump(1);
        route(pageRecord({{"type", Value(link)}}));
        driver.pump(1);
        // Gone after the link that opens a screen, still in place after the unknown type.
        EXPECT_EQ(sheet->superview() == nullptr, std::string(link) != "nothing");
        EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
        // Matters for the "nothing" round, where the sheet is still up and would otherwise lie
        // under the next round's sheet.
        sheet->dismiss();
        driver.pump(1);
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// What a screen lays over itself, on the window or on the shell's view, as the screens lay each.
struct LaidPanel {
    const char* name;
    // Lays the panel and returns it for the checks. Each entry uses the window, the shell's view,
    // or neither when the panel's own show call finds its place.
    std::function<std::shared_ptr<UIView>(UIView& window, UIView& shell)> lay;
};

// Each panel goes when a link opens a screen over the one that laid it: the opened screen takes the
// next tap, and nothing is left holding the application's touches.
TEST_F(PageManagerTest, EveryPanelOverAScreenGoesWhenALinkOpensAnother) {
    const auto stack = plainShell();
    // Each entry gives its panel the data it needs before showing it and returns the panel itself,
    // so that the test can follow that one object after the link. Those added to a view by hand
    // are added before show is called.
    const LaidPanel panels[] = {
        {"the share panel",
         [](UIView&, UIView& shell) {
             // showOver is not asked for the panel here, so it is read back as the last subview of
             // the shell, which holds because nothing else is laid in between.
             ShareContentView_iPhone::showOver(shell, {});
             return shell.subviews().back();
         }},
        {"the popover menu",
         [](UIView&, UIView&) {
             auto popover = make<PopoverView>(&PopoverView::initWithFrame, CGRectZero);
             popover->showWithRect(CGRectMake(260, 20, 40, 30));
             return popover;
         }},
        {"the delivery ways",
         [](UIView&, UIView& shell) {
             auto tip = make<GoodsDeliveryTipView_iPhone>(&GoodsDeliveryTipView_iPhone::initWithFrame, CGRectZero);
             tip->setDataSource(Value::array({Value::dictionary({{"deliverTypeTitle", Value("Express")}})}));
             shell.addSubview(tip);
             tip->show();
             return tip;
         }},
        {"the delivery time wheel",
         [](UIView&, UIView&) {
             auto sheet = make<PickerSheetView>(&PickerSheetView::initWithFrame, CGRectZero);
             sheet->setFirstDataSource(Value::array({Value("Today")}));
             // The times are a list of lists, with one inner list here beside the single day in
             // the first column.
             sheet->setSecondDataSource(Value::array({Value::array({Value("09:00-11:00")})}));
             sheet->show();
             return sheet;
         }},
        {"the card's QR code",
         [](UIView&, UIView&) {
             auto card = make<VIPCardQRCodeView_iPhone>(&UIView::initWithFrame, CGRectZero);
             card->setVIPCardNo("8812345");
             card->show();
             return card;
         }},
        {"a shop's coupons to take",
         [](UIView& window, UIView&) {
             auto list = make<TakeCouponListView_iPhone>(&TakeCouponListView_iPhone::initWithFrame, window.bounds());
             window.addSubview(list);
             list->setDataSource(Value::array({Value::dictionary({{"cp_title", Value("Treat")}})}));
             list->show();
             return list;
         }},
        {"a list's filter",
         [](UIView& window, UIView&) {
             auto filter = make<FilterView_iPhone>(&FilterView_iPhone::initWithFrame, window.bounds());
             filter->setCategoryList({"Coats", "Shirts"});
             filter->setTouchPointY(108);
             window.addSubview(filter);
             filter->show();
             return filter;
         }},
        {"a category's sub-categories",
         [](UIView& window, UIView&) {
             auto filter = make<CategoriesFilterView_iPhone>(&CategoriesFilterView_iPhone::initWithFrame, window.bounds());
             filter->setSubCateList(Value::array({Value::dictionary({{"catename", Value("Tea")}, {"category_id", Value(3)}})}));
             filter->setTouchPointY(108);
             window.addSubview(filter);
             filter->show();
             return filter;
         }},
    };
    for (const LaidPanel& laid : panels) {
        SCOPED_TRACE(laid.name);
        const auto panel = laid.lay(*driver.window(), *shell->view());
        driver.pump(1);
        // Makes sure the panel is really up first; without this, a panel that was never shown
        // would pass the check for having gone.
        ASSERT_TRUE(panel && panel->superview() && !panel->isHidden());

        route(pageRecord({{"type", Value("all_category")}}));
        driver.pump(1);
        // Being taken out of the view tree and being hidden both count as gone, since the panels
        // may leave in either way.
        EXPECT_TRUE(!panel->superview() || panel->isHidden());
        const auto opened = stack->topViewController();
        ASSERT_TRUE(opened->isKindOfClass("ClassificationViewController_iPhone"));
        // Checks more than the panel's absence: a leftover transparent layer over the new screen
        // would catch this tap.
        EXPECT_TRUE(driver.tap(opened->view())) << driver.describe();
        EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
        // Every panel needs the same starting point, the root alone on the stack, before the next
        // one is laid.
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// A share target touched as the link opens its screen shares nothing: the sheet is already on its way
// out, and its delegate never hears of it.
TEST_F(PageManagerTest, TheSharePanelUnderALinkSharesNothing) {
    // Notes the index of each share target it is told of, so an empty list means that the delegate
    // was never called.
    class Sharing : public ShareContentView_iPhoneDelegate {
    public:
        void didSelectItemWithIndex(ShareContentView_iPhone&, NSInteger index) override { picked.push_back(index); }
        std::vector<NSInteger> picked;
    };
    // Set before the panel is built, because the test needs the WeChat button to be in it.
    LocalWeChat::setInstalled(true);
    LocalWeChat::setSupportsApi(true);
    const auto stack = plainShell();
    const auto sharing = std::make_shared<Sharing>();
    ShareContentView_iPhone::showOver(*shell->view(), sharing);
    driver.pump(1);
    const auto panel = driver.find<ShareContentView_iPhone>();
    ASSERT_TRUE(panel);
    // Held by the test from before the link is routed, so the button can still be touched while
    // its sheet is leaving.
    const auto weChat = std::dynamic_pointer_cast<UIButton>(panel->contentView()->viewWithTag(ShareContentView_iPhone::WechatFriends));
    ASSERT_TRUE(weChat);

    route(pageRecord({{"type", Value("cart")}}));
    // No pump comes between the link and this touch, so it falls while the sheet is on its way
    // out. Whether the tap lands is not checked; what counts is that the delegate hears nothing.
    driver.tap(weChat);
    driver.pump(1);
    EXPECT_TRUE(sharing->picked.empty());
    // Off-screen views are included so that a sheet merely slid out of sight would still be found.
    // It has to be gone from the view tree.
    EXPECT_FALSE(driver.find<ShareContentView_iPhone>(ViewQuery().includingOffscreen()));
    EXPECT_TRUE(stack->topViewController()->isKindOfClass("ShoppingCartViewController_iPhone"));
}

// Film tickets and restaurant queueing

TEST_F(PageManagerTest, FilmPagesOfTheFilmServiceGetTheMembersSignedData) {
    // Written with capitals while the link says film.example, so the page opens only if the two
    // hosts are compared without regard to case.
    Settings::shared().set("film_service_host", Value("Film.Example"));
    Settings::shared().set("film_service_signing_key", Value("0123456789abcdef0123456789abcdef"));
    signIn("13912345678");
    const auto stack = plainShell();
    // Goes through the address parser instead of a hand-made record, so the source arrives as the
    // text "1" and the content has to be percent-decoded before its host can be compared.
    const auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(openOn(
        stack, linkInfo("downloadPage/view/download.html?type=interface&source=1&content=https%3A%2F%2Ffilm.example%2Findex.html")));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isFilmPages());
    EXPECT_FALSE(page->canSwipeToBack());
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());

    const std::string prefix = "https://film.example/index.html?data=";
    ASSERT_TRUE(page->linkUrl().starts_with(prefix)) << page->linkUrl();
    // Undoes the wrapping step by step: the member's data is JSON, percent-encoded, and appended
    // to the page's address as the data parameter.
    const auto json = KZLibraries::stringURIDecoding(page->linkUrl().substr(prefix.size()));
    ASSERT_TRUE(json);
    const Value data = KZLibraries::jsonObject(*json);
    EXPECT_EQ(data["filmName"], Value(""));
    EXPECT_EQ(data["mobile"], Value("13912345678"));
    EXPECT_EQ(data["appId"], Value("10001"));
    EXPECT_EQ(data["type"], Value(2));
    // The signature is the MD5 of film name, app id, phone, type and key joined by "|". The film
    // name is empty, so the text starts with a bare "|", followed by 10001, the phone, 2 and the
    // key. Changing the order or dropping the empty field gives a different sum.
    EXPECT_EQ(data["sign"], Value(KZLibraries::MD5String("|10001|13912345678|2|0123456789abcdef0123456789abcdef")));
}

TEST_F(PageManagerTest, TheMembersPhoneGoesToNoOtherHostAndNeedsAMember) {
    Settings::shared().set("film_service_host", Value("film.example"));
    const auto stack = plainShell();
    // Builds a film record around an address, so that only the address differs between the calls
    // below.
    const auto film = [](const char* address) {
        return pageRecord({{"type", Value("interface")}, {"source", Value("1")}, {"content", Value(address)}});
    };

    // Order matters here: the host is checked before the sign-in. Nobody is signed in, yet an
    // address on another host raises no login, while the film host right after it does.
    route(film("https://evil.example/film.html"));
    EXPECT_TRUE(delegate->loginQuestions.empty()) << "no film page, so no sign-in for it";
    route(film("https://film.example/index.html"));
    EXPECT_EQ(delegate->loginQuestions, std::vector<bool>{true}) << "signed out: the login instead";

    signIn();
    // The member is now signed in with a phone, so only the address can stop the page. The
    // configured host must be the address's own host: as the start of a longer host name, inside a
    // path or inside a query it does not count, and neither does an empty address.
    for (const char* address : {"https://evil.example/film.html", "https://film.example.evil.example/", "javascript:alert(1)",
                                "file:///film.example/x", "", "https://evil.example/?u=https://film.example/"}) {
        SCOPED_TRACE(address);
        route(film(address));
    }
    // A member without a phone cannot be signed for either.
    signIn("");
    route(film("https://film.example/index.html"));
    driver.pump(UIViewController::kTransitionDuration);
    // One count covers everything routed above, since any page that had opened would still be on
    // the stack.
    EXPECT_EQ(stack->viewControllers().size(), 1u);
}

TEST_F(PageManagerTest, TheQueueingSectionIsATitledShellOfItsOwnOnTheSelectedTab) {
    const auto stack = plainShell();
    // The source is a number here and text in the film records; both forms are accepted.
    const auto queue = pageRecord({{"type", Value("interface")}, {"source", Value(2)}});
    // Routed once with nobody signed in and once by a member without a phone. Either way no
    // section may appear, because queueing needs the phone as well as the sign-in.
    route(queue);
    signIn("");
    route(queue);
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_EQ(stack->viewControllers().size(), 1u) << "signed out, then without a phone: nothing";

    signIn();
    const auto section = std::dynamic_pointer_cast<UITabbarController_iPhone>(openOn(stack, queue));
    ASSERT_NE(section, nullptr);
    // The section has the same class as the main shell, so it is compared with it to show that a
    // new one was pushed.
    EXPECT_NE(section, shell);
    EXPECT_TRUE(section->hidesBottomBarWhenPushed());
    EXPECT_EQ(section->selectedIndex(), 0u);
    ASSERT_EQ(section->viewControllers().size(), 2u);
    const char* roots[] = {"GoodTasteListViewController_iPhone", "MyQueueViewController_iPhone"};
    for (size_t i = 0; i < 2; ++i) {
        // Each tab wraps its root screen in a navigation stack of its own. That is what lets later
        // links open inside the section.
        const auto tab = std::dynamic_pointer_cast<UINavigationController>(section->viewControllers()[i]);
        ASSERT_NE(tab, nullptr);
        EXPECT_TRUE(tab->viewControllers().front()->isMemberOfClass(roots[i]));
    }
    EXPECT_EQ(section->titleList(), (std::vector<std::string>{"Queue", "Mine"}));
    ASSERT_EQ(section->iconList().size(), 2u);
    EXPECT_EQ(section->iconList()[0], UIImage::imageNamed("icon_queuing_default"));
    EXPECT_NE(section->selectedIconList()[1], nullptr);
    // Saves a picture to look at; no check depends on it.
    driver.savePNG("core-queueing-section");

    // A link now opens inside the section's selected tab.
    route(pageRecord({{"type", Value("merchant")}, {"merchant_id", Value("3")}}));
    driver.pump(UIViewController::kTransitionDuration);
    // The outer stack does not change: the merchant screen goes onto the section's first tab,
    // which is the selected one.
    EXPECT_EQ(stack->topViewController(), section);
    const auto restaurants = std::dynamic_pointer_cast<UINavigationController>(section->viewControllers()[0]);
    EXPECT_TRUE(restaurants->topViewController()->isMemberOfClass("MerchantHomeViewController_iPhone"));
}

// The pop-up advert and start-up

TEST_F(PageManagerTest, AWebPageOverTheShellGoesFirstWhateverTheRecordOpens) {
    const auto stack = plainShell();
    // The first record opens nothing and the second pushes a screen, but the advert has to go in
    // both cases. Only the second adds to the stack, hence two screens after the loop.
    for (const Value& info : {pageRecord({{"type", Value("nothing")}}), pageRecord({{"type", Value("all_category")}})}) {
        shell->presentViewController(make<AdvertPage>(), false);
        driver.runUntilIdle();
        route(info);
        driver.pump(UIViewController::kTransitionDuration);
        EXPECT_EQ(shell->presentedViewController(), nullptr);
    }
    EXPECT_EQ(stack->viewControllers().size(), 2u);

    // Another screen laid over the shell stays.
    shell->presentViewController(make<BaseViewController_iPhone>(), false);
    // This one is a plain screen, not a web page, and so it must still be presented after the
    // link.
    driver.runUntilIdle();
    route(pageRecord({{"type", Value("store")}}));
    EXPECT_NE(shell->presentedViewController(), nullptr);
}

TEST_F(PageManagerTest, TheAdvertsLinksMoveStartUpOnFromTheAdvert) {
    const auto stack = plainShell();
    // Start-up moves on only from step 4: to 5 when no record is pending, to 6 when one is. So
    // close at 4 with a pending record gives 6, while close at 3 stays at 3 even with one pending,
    // and at 0 nothing changes. The type makes no difference to this, and even an unknown one
    // counts as leaving the advert.
    const struct {
        const char* type;
        NSInteger step;
        bool pending;
        NSInteger next;
    } cases[] = {
        {"close", 4, false, 5},
        {"close", 4, true, 6},
        {"close", 3, true, 3},
        {"close", 0, false, 0},
        // Any other link of the advert page leaves it too, and start-up goes on the same way.
        {"all_category", 4, false, 5},
        {"all_category", 4, true, 6},
        {"unknown", 4, false, 5},
        {"all_category", 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " at step " + std::to_string(c.step) + (c.pending ? " pending" : ""));
        // Presented again in every round, because each link takes the advert down.
        shell->presentViewController(make<AdvertPage>(), false);
        driver.runUntilIdle();
        delegate->setPageTransitionIndex(c.step);
        // A pending start-up record is stood for by the home link, and nil means that there is
        // none. Both values are set before routing because the next step is worked out from them.
        delegate->setPageTransitionInfo(c.pending ? homeLink() : Value());
        route(pageRecord({{"type", Value(c.type)}}));
        // Checked without pumping: the step and the advert's removal have to be settled by the
        // time the routing returns.
        EXPECT_EQ(delegate->pageTransitionIndex(), c.next);
        EXPECT_EQ(shell->presentedViewController(), nullptr);
    }
    // Without the advert over the shell, only its close link moves start-up on.
    delegate->setPageTransitionIndex(4);
    // Step 4 with nothing pending would become 5 if the advert were up. It stays at 4 here,
    // although the link itself still opens its screen.
    delegate->setPageTransitionInfo(Value());
    route(pageRecord({{"type", Value("all_category")}}));
    EXPECT_EQ(delegate->pageTransitionIndex(), 4);
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_GT(stack->viewControllers().size(), 1u);
}

}  // namespace
