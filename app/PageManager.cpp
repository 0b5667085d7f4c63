#include "app/PageManager.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "KZLibraries/Additions/NSDictionary+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "account/SessionRecord.h"
#include "app/AddToCartSheet.h"
#include "app/AppDelegate.h"
#include "app/BrandGoodsScreen.h"
#include "app/CategoryScreen.h"
#include "app/CouponDetailScreen.h"
#include "app/CouponListTypeScreen.h"
#include "app/LinkedGoodsScreen.h"
#include "app/MerchantHomeScreen.h"
#include "app/OrderDetailScreen.h"
#include "app/OverseasGoodsPage.h"
#include "app/ThemeScreen.h"
#include "app/UITabbarController_iPhone.h"
#include "app/WheelScreen.h"
#include "common/ShownPanels.h"
#include "common/WebViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationControllerDelegate.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr std::string_view kSpecialLinkPath = "downloadPage/view/download.html";
// The tabs a shell can select; a page it has no tab of is answered with a larger index.
constexpr NSInteger kLastTab = 4;
// The start-up steps the pop-up advert sits between.
constexpr NSInteger kPopUpAdvertStep = 4;
constexpr NSInteger kGiftCheckStep = 5;
constexpr NSInteger kRoutingStep = 6;
// What the film service knows the app's requests by.
constexpr NSInteger kFilmRequestType = 2;

// The tab bar shell: the application delegate's window's root screen once start-up has built it.
std::shared_ptr<UITabbarController_iPhone> tabBarShell() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    return window ? std::dynamic_pointer_cast<UITabbarController_iPhone>(window->rootViewController()) : nullptr;
}

// A new screen of the class of that name as a T; nullptr when the program has no such class.
template <class T>
std::shared_ptr<T> makeByName(std::string_view className) {
    const auto named = NSClassFromString(className);
    return named ? named->makeAs<T>() : nullptr;
}

// A text field of the record: texts as they stand, numbers printed, anything else empty.
std::string textOf(const Value& info, std::string_view key) { return info[key].stringValue(); }

bool isMemberSignedIn() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate && delegate->checkIsLoginAndShowLogin(true);
}

// Whether the address is a page of the film service's own host, the one peer that may learn the
// member's phone from the signed block.
bool isFilmServicePage(const std::string& address) {
    const auto url = NSURL::URLWithString(address);
    const std::string filmHost = NSString::lowercaseString(Settings::shared().string("film_service_host"));
    if (!url || filmHost.empty()) return false;
    const std::string scheme = NSString::lowercaseString(url->scheme());
    return (scheme == "http" || scheme == "https") && NSString::lowercaseString(url->host()) == filmHost;
}

// Where one record is shown: the shell, its selected tab's stack, and the stack new screens go onto
// (inside the queueing section when that is on top of the selected tab).
struct RoutingContext {
    std::shared_ptr<UITabbarController_iPhone> shell;
    std::shared_ptr<UINavigationController> selected;
    std::shared_ptr<UINavigationController> working;

    // A new screen onto the working stack, the shell's strip hidden while it shows.
    void push(const std::shared_ptr<UIViewController>& screen) const {
        if (!screen || !working) return;
        screen->setHidesBottomBarWhenPushed(true);
        working->pushViewController(screen, true);
    }

    // A tab page: its tab when the shell has one within reach, else a new screen of the page's class.
    void openTab(NSInteger index, std::string_view className) const {
        if (index >= 0 && index <= kLastTab) {
            if (static_cast<NSInteger>(shell->selectedIndex()) == index) {
                if (selected) selected->popToRootViewControllerAnimated(true);
            } else {
                if (selected) selected->popToRootViewControllerAnimated(false);
                shell->setSelectedIndex(static_cast<NSUInteger>(index));
            }
            return;
        }
        push(makeByName<UIViewController>(className));
    }
};

// A web page screen with the address and, when there is one, a fixed title.
std::shared_ptr<WebViewController_iPhone> webPage(const std::string& address, const std::string& title) {
    const auto page = makeByName<WebViewController_iPhone>("WebViewController_iPhone");
    if (!page) return nullptr;
    page->setLinkUrl(address);
    page->setTitleString(title);
    return page;
}

// The rows of the routing table. Each takes the record and where to show it.
using Route = std::function<void(PageManager&, const Value&, const RoutingContext&)>;

void routeGoods(PageManager&, const Value& info, const RoutingContext& context) {
    const auto screen = makeByName<UIViewController>("GoodsDetailViewController_iPhone");
    if (auto* goods = dynamic_cast<LinkedGoodsScreen*>(screen.get())) {
        goods->setGoodsId(info["goods_id"].integerValue());
        goods->setSourceId(info["source_id"].integerValue());
        goods->setSource(info["source"]);
        goods->setMerchantId(info["merchant_id"].integerValue());
    }
    context.push(screen);
}

void routeTheme(PageManager&, const Value& info, const RoutingContext& context) {
    const auto screen = makeByName<UIViewController>("ThemesViewController_iPhone");
    if (!screen) return;
    if (auto* theme = dynamic_cast<ThemeScreen*>(screen.get())) theme->setThemeId(info["theme_id"].integerValue());
    screen->setTitle(textOf(info, "title"));
    context.push(screen);
}

void routeBrandStreet(PageManager&, const Value& info, const RoutingContext& context) {
    const auto screen = makeByName<UIViewController>("BrandViewController_iPhone");
    if (!screen) return;
    screen->setTitle(textOf(info, "title"));
    context.push(screen);
}

void routeCategory(PageManager&, const Value& info, const RoutingContext& context) {
    const auto screen = makeByName<UIViewController>("CategoriesViewController_iPhone");
    if (!screen) return;
    if (auto* category = dynamic_cast<CategoryScreen*>(screen.get())) {
        category->setCategoryId(info["category_id"].integerValue());
        category->setIsIndexCate(info["is_index_cate"].integerValue());
        // The screen's own requests carry whatever else the link says, its type included.
        Value webParams = Value::mutableDictionary();
        for (const auto& [key, value] : info.entries()) {
            if (key != "category_id" && key != "is_index_cate" && key != "title") webParams.setObject(value, key);
        }
        category->setWebParams(webParams);
    }
    screen->setTitle(textOf(info, "title"));
    context.push(screen);
}

void routeBrand(PageManager&, const Value& info, const RoutingContext& context) {
    const auto screen = makeByName<UIViewController>("BrandGoodsListViewController_iPhone");
    if (!screen) return;
    if (auto* brand = dynamic_cast<BrandGoodsScreen*>(screen.get())) {
        brand->setBrandId(info["brand_id"].integerValue());
        brand->setStoreId(info["store_id"].integerValue());
    }
    screen->setTitle(textOf(info, "title"));
    context.push(screen);
}

void routeLink(PageManager&, const Value& info, const RoutingContext& context) {
    const std::string content = textOf(info, "content");
    const std::string title = textOf(info, "title");
    if (textOf(info, "position") == "APP_HWG") {
        const auto page = makeByName<WebViewController_iPhone>("HaiTaoViewController_iPhone");
        if (!page) return;
        if (auto* overseas = dynamic_cast<OverseasGoodsPage*>(page.get())) overseas->setLinkString(content);
        page->setTitleString(title);
        context.push(page);
        return;
    }
    context.push(webPage(content, title));
}

void routeImage(PageManager&, const Value& info, const RoutingContext& context) {
    context.push(webPage(textOf(info, "content"), textOf(info, "title")));
}

void routeWifi(PageManager&, const Value&, const RoutingContext& context) {
    context.push(webPage(Settings::shared().string("mobile_site_base_url") + "/wifi.html", std::string()));
}

void routeCart(PageManager&, const Value&, const RoutingContext& context) {
    if (!context.working) return;
    for (const auto& screen : context.working->viewControllers()) {
        if (screen->isKindOfClass("ShoppingCartViewController_iPhone")) {
            context.working->popToViewController(screen, true);
            return;
        }
    }
    context.push(makeByName<UIViewController>("ShoppingCartViewController_iPhone"));
}

void routeAddToCart(PageManager&, const Value& info, const RoutingContext& context) {
    const auto sheetClass = NSClassFromString("GoodsSKUView_iPhone");
    const auto sheet = sheetClass ? sheetClass->allocAs<UIView>() : nullptr;
    auto* addToCart = dynamic_cast<AddToCartSheet*>(sheet.get());
    if (!addToCart || !context.working) return;
    sheet->initWithFrame(context.working->view()->bounds());
    context.shell->view()->addSubview(sheet);
    addToCart->setIsAddToShoppingCart(true);
    addToCart->setGoodsId(info["goods_id"].integerValue());
    addToCart->show();
}

void routeCoupon(PageManager&, const Value& info, const RoutingContext& context) {
    const std::string source = textOf(info, "coupon_source");
    const char* className = source == "offline"   ? "CouponDetailViewController_iPhone"
                            : source == "shanghu" ? "NearbyCouponDetailViewController_iPhone"
                                                  : nullptr;
    if (!className) return;
    const auto screen = makeByName<UIViewController>(className);
    if (auto* coupon = dynamic_cast<CouponDetailScreen*>(screen.get())) coupon->setCouponId(textOf(info, "cp_id"));
    context.push(screen);
}

void routeLottery(PageManager&, const Value& info, const RoutingContext& context) {
    if (!isMemberSignedIn()) return;
    const auto screen = makeByName<UIViewController>("WheelViewController_iPhone");
    if (auto* wheel = dynamic_cast<WheelScreen*>(screen.get())) {
        wheel->setWheelId(info["lottery_id"].integerValue());
        const Value nearestStore = NSUserDefaults::standardUserDefaults()->persistentDomainForName("nearest_store");
        wheel->setStoreCode(nearestStore.isDictionary() ? textOf(nearestStore, "mall_id") : std::string());
    }
    context.push(screen);
}

void routeOrderDetail(PageManager&, const Value& info, const RoutingContext& context) {
    if (!isMemberSignedIn()) return;
    const auto screen = makeByName<UIViewController>("OrderDetailViewController_iPhone");
    if (auto* order = dynamic_cast<OrderDetailScreen*>(screen.get()))
        order->setOrderId(NSString::stringWithFormat("%lld", info["order_id"].longLongValue()));
    context.push(screen);
}

void routeWillInvalidCoupons(PageManager&, const Value& info, const RoutingContext& context) {
    if (!isMemberSignedIn()) return;
    const auto screen = makeByName<UIViewController>("WillInvalidCouponListViewController_iPhone");
    if (auto* list = dynamic_cast<CouponListTypeScreen*>(screen.get())) list->setListType(info["listType"].integerValue());
    context.push(screen);
}

void routeMerchant(PageManager&, const Value& info, const RoutingContext& context) {
    const auto screen = makeByName<UIViewController>("MerchantHomeViewController_iPhone");
    if (auto* merchant = dynamic_cast<MerchantHomeScreen*>(screen.get()))
        merchant->setMerchantId(info["merchant_id"].integerValue());
    context.push(screen);
}

void routeInterface(PageManager& router, const Value& info, const RoutingContext&) {
    switch (info["source"].integerValue()) {
    case 1: router.enterFilmsTicketsSystem(textOf(info, "content")); break;
    case 2: router.enterQueueSystem(); break;
    default: break;
    }
}

// The pop-up advert's own close link: the start-up chain goes on from the advert.
void routeClose(PageManager&, const Value&, const RoutingContext&) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || delegate->pageTransitionIndex() != kPopUpAdvertStep) return;
    delegate->setPageTransitionIndex(delegate->pageTransitionInfo() ? kRoutingStep : kGiftCheckStep);
}

// A screen without fields, pushed after the sign-in question when it needs a member.
Route plainScreen(std::string className, bool needsMember) {
    return [className = std::move(className), needsMember](PageManager&, const Value&, const RoutingContext& context) {
        if (needsMember && !isMemberSignedIn()) return;
        context.push(makeByName<UIViewController>(className));
    };
}

Route tabPage(NSInteger (UITabbarController_iPhone::*index)() const, std::string className) {
    return [index, className = std::move(className)](PageManager&, const Value&, const RoutingContext& context) {
        context.openTab(((*context.shell).*index)(), className);
    };
}

// The routing table, in the order types are compared.
const std::vector<std::pair<std::string, Route>>& routingTable() {
    static const std::vector<std::pair<std::string, Route>> table = {
        {"home", tabPage(&UITabbarController_iPhone::tabbarIndexHome, "HomeViewController_iPhone")},
        {"coupon_list", tabPage(&UITabbarController_iPhone::tabbarIndexCoupon, "CouponListViewController_iPhone")},
        {"cart", routeCart},
        {"my", tabPage(&UITabbarController_iPhone::tabbarIndexMy, "AccountViewController_iPhone")},
        {"good", routeGoods},
        {"theme", routeTheme},
        {"brand_street", routeBrandStreet},
        {"category", routeCategory},
        {"brand", routeBrand},
        {"link", routeLink},
        {"image", routeImage},
        {"sign", plainScreen("SignOnViewController_iPhone", true)},
        {"card", plainScreen("VipCardsViewController_iPhone", true)},
        {"all_category", plainScreen("ClassificationViewController_iPhone", false)},
        {"store", plainScreen("TavioViewController_iPhone", false)},
        {"add_cart", routeAddToCart},
        {"coupon", routeCoupon},
        {"lottery", routeLottery},
        {"wifi", routeWifi},
        {"order_detail", routeOrderDetail},
        {"my_coupon_list", plainScreen("MyCouponListViewController_iPhone", true)},
        {"will_invalid_coupon", routeWillInvalidCoupons},
        {"merchant", routeMerchant},
        {"interface", routeInterface},
        {"message", plainScreen("MessageListViewController_iPhone", true)},
        {"close", routeClose},
    };
    return table;
}

}  // namespace

const std::shared_ptr<PageManager>& PageManager::sharedManager() {
    static const auto shared = std::make_shared<PageManager>();
    return shared;
}

Value PageManager::specialLinkInfoWithLink(const std::optional<NSURL>& link) const {
    if (!link || link->absoluteString().find(kSpecialLinkPath) == std::string::npos) return Value();
    Value info = Value::mutableDictionary();
    if (!link->query()) return info;
    for (const std::string& pair : NSString::componentsSeparatedByString(*link->query(), "&")) {
        const std::vector<std::string> pieces = NSString::componentsSeparatedByString(pair, "=");
        if (pieces.size() != 2) continue;
        const std::string& key = pieces[0];
        std::string value = pieces[1];
        // Only the texts a person reads come escaped; every other value reaches its screen as written.
        if (key == "title" || key == "content") {
            if (auto decoded = KZLibraries::stringURIDecoding(value)) value = std::move(*decoded);
        }
        info.setObject(Value(value), key);
    }
    return info;
}

void PageManager::processSpecialLinkWithInfo(const Value& info) {
    RoutingContext context;
    context.shell = tabBarShell();
    if (!context.shell) return;
    context.selected = std::dynamic_pointer_cast<UINavigationController>(context.shell->selectedViewController());

    // A web page laid over the shell (the pop-up advert) goes first, whatever the record opens.
    const auto delegate = AppDelegate::sharedAppDelegate();
    bool closedAdvert = false;
    if (const auto presented = context.shell->presentedViewController();
        presented && presented->isKindOfClass("WebViewController_iPhone")) {
        closedAdvert = delegate && delegate->pageTransitionIndex() == kPopUpAdvertStep;
        context.shell->dismissViewControllerAnimated(false);
    }

    const Value typeValue = info["type"];
    const std::string type = typeValue.isString() ? typeValue.stringValue() : std::string();
    // Inside the queueing section (a tab bar of its own on top of the stack) screens open in its tab.
    context.working = context.selected;
    if (context.selected) {
        if (const auto inner = std::dynamic_pointer_cast<UITabBarController>(context.selected->topViewController())) {
            if (auto innerStack = std::dynamic_pointer_cast<UINavigationController>(inner->selectedViewController()))
                context.working = std::move(innerStack);
        }
    }

    const std::string lowerType = NSString::lowercaseString(type);
    for (const auto& [rowType, route] : routingTable()) {
        if (rowType == type || (rowType == "store" && lowerType == rowType)) {
            // A panel a screen laid over itself would stay over whatever the link opens.
            ShownPanels::dismissAll();
            route(*this, info, context);
            break;
        }
    }

    // The advert page left by any other link than its close link: the start-up chain goes on as
    // that link would have made it, so later pushes and links are not held until the next launch.
    if (closedAdvert && delegate->pageTransitionIndex() == kPopUpAdvertStep)
        delegate->setPageTransitionIndex(delegate->pageTransitionInfo() ? kRoutingStep : kGiftCheckStep);
}

void PageManager::enterFilmsTicketsSystem(const std::string& filmPageAddress) {
    // A page elsewhere is no film page: it opens nothing, and asks nobody to sign in for it.
    if (filmPageAddress.empty() || !isFilmServicePage(filmPageAddress) || !isMemberSignedIn()) return;
    const std::string phone = SessionRecord::phone();
    if (phone.empty()) return;

    const std::string filmName;
    const std::string appId = Settings::shared().string("film_service_app_id");
    Value data = Value::mutableDictionary({{"filmName", Value(filmName)},
                                           {"mobile", Value(phone)},
                                           {"appId", Value(appId)},
                                           {"type", Value(kFilmRequestType)}});
    data.setObject(Value(KZLibraries::MD5String(NSString::stringWithFormat(
                       "%@|%@|%@|%ld|%@", filmName, appId, phone, kFilmRequestType,
                       Settings::shared().string("film_service_signing_key")))),
                   "sign");
    const auto json = KZLibraries::jsonString(data);
    const auto encoded = json ? KZLibraries::stringURIEncoding(*json) : std::nullopt;
    if (!encoded) return;

    const auto shell = tabBarShell();
    const auto selected = shell ? std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController()) : nullptr;
    const auto page = makeByName<WebViewController_iPhone>("WebViewController_iPhone");
    if (!selected || !page) return;
    page->setIsFilmPages(true);
    page->setLinkUrl(NSString::stringWithFormat("%@?data=%@", filmPageAddress, *encoded));
    page->setCanSwipeToBack(false);
    page->setHidesBottomBarWhenPushed(true);
    selected->pushViewController(page, true);
}

void PageManager::enterQueueSystem() {
    if (!isMemberSignedIn() || SessionRecord::phone().empty()) return;
    const auto shell = tabBarShell();
    const auto selected = shell ? std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController()) : nullptr;
    const auto restaurants = makeByName<UIViewController>("GoodTasteListViewController_iPhone");
    const auto myQueues = makeByName<UIViewController>("MyQueueViewController_iPhone");
    if (!selected || !restaurants || !myQueues) return;

    const auto navigationDelegate = std::dynamic_pointer_cast<UINavigationControllerDelegate>(AppDelegate::sharedAppDelegate());
    std::vector<std::shared_ptr<UIViewController>> stacks;
    for (const auto& root : {restaurants, myQueues}) {
        auto stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        stack->setDelegate(navigationDelegate);
        // Systems before 7 lay the bar under the status bar unless it is moved down by hand.
        if (NSString::floatValue(UIDevice::currentDevice()->systemVersion()) < 7.0f) {
            CGRect frame = stack->navigationBar()->frame();
            frame.origin.y = 20;
            stack->navigationBar()->setFrame(frame);
        }
        stacks.push_back(std::move(stack));
    }

    auto section = make<UITabbarController_iPhone>();
    section->setViewControllers(stacks);
    section->setTitleList({NSLocalizedString("Queue"), NSLocalizedString("Mine")});
    section->setIconList({UIImage::imageNamed("icon_queuing_default"), UIImage::imageNamed("icon_queuing_my_default")});
    section->setSelectedIconList({UIImage::imageNamed("icon_queuing_selected"), UIImage::imageNamed("icon_queuing_my_selected")});
    section->setSelectedIndex(0);
    section->setHidesBottomBarWhenPushed(true);
    selected->pushViewController(section, true);
}
