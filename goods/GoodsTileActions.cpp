/*
 * Carries out the two touches on a goods tile: opening the goods' detail and putting up the size
 * sheet for the cart. Both read "goods_id" from the record, check everything they need first, and
 * return without a trace if a part is missing. The detail goes on the navigation stack of the
 * calling screen, while the sheet goes over the whole tab shell.
 */
#include "goods/GoodsTileActions.h"

#include "app/AppDelegate.h"
#include "app/LinkedGoodsScreen.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"

namespace GoodsTileActions {

namespace {

// The sheet covers the tab bar too: it goes on the shell the screen is in, else the window's.
std::shared_ptr<UITabBarController> shellOf(UIViewController& screen) {
    // May be null, when neither the screen nor the window's root gives a tab bar controller; the
    // caller checks for it.
    if (auto shell = screen.tabBarController()) return shell;
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    return window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
}

}  // namespace

void openGoodsDetail(UIViewController& from, const Value& goodsData) {
    // A record that is not a dictionary counts as id 0 and so opens nothing.
    const int64_t goodsId = goodsData.isDictionary() ? goodsData["goods_id"].longLongValue() : 0;
    const auto navigation = from.navigationController();
    if (goodsId <= 0 || !navigation) return;
    const auto named = NSClassFromString("GoodsDetailViewController_iPhone");
    const auto detail = named ? named->makeAs<UIViewController>() : nullptr;
    if (!detail) return;
    // The id goes in before the push, so the detail has it when its view loads.
    if (auto* goods = dynamic_cast<LinkedGoodsScreen*>(detail.get())) goods->setGoodsId(goodsId);
    detail->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(detail, true);
}

void showAddToCartSheet(UIViewController& from, const Value& list, NSInteger position) {
    // The sign is checked before the cast, as a negative position would turn into a huge unsigned
    // one.
    if (!list || position < 0 || static_cast<NSUInteger>(position) >= list.count()) return;
    const int64_t goodsId = list[static_cast<NSUInteger>(position)]["goods_id"].longLongValue();
    const auto shell = shellOf(from);
    const auto navigation = from.navigationController();
    if (goodsId <= 0 || !shell || !navigation) return;
    auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, navigation->view()->bounds());
    sheet->setGoodsId(goodsId);
    sheet->setIsAddToShoppingCart(true);
    // From here the shell's view keeps the sheet alive; the local pointer ends with this function.
    // The sheet gets its goods and its purpose before it is shown.
    shell->view()->addSubview(sheet);
    sheet->show();
}

}  // namespace GoodsTileActions
