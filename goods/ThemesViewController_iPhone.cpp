#include "goods/ThemesViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "app/AppDelegate.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "goods/GoodsListBanners.h"
#include "goods/GoodsListCart.h"
#include "common/ListStateView.h"
#include "goods/GoodsTileActions.h"
#include "goods/GoodsTileRow.h"
#include "goods/ThemesInfoTableViewCell_iPhone.h"
#include "home/HomeApi.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<ThemesViewController_iPhone>("ThemesViewController_iPhone");

const std::string kCellIdentifier = "themesCellIdentifier";

std::shared_ptr<UIView> emptyView(CGFloat height) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 1, height));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

NSInteger applicationSourceType() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->goodsSourceType() : 1;
}

}  // namespace

ThemesViewController_iPhone::~ThemesViewController_iPhone() {
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(this);
    paging_.dropRequest();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (bannerView_) {
        bannerView_->setAutoScroll(false);
        bannerView_->setDelegate({});
    }
}

void ThemesViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<ThemesViewController_iPhone>();
    const std::weak_ptr<ThemesViewController_iPhone> weakSelf = self;

    tableView_ = GoodsListPaging::makeTableView(b, std::weak_ptr<UITableViewDataSource>(self), std::weak_ptr<UITableViewDelegate>(self));
    tableView_->registerClass<ThemesInfoTableViewCell_iPhone>(kCellIdentifier);
    view()->addSubview(tableView_);

    bannerView_ = GoodsListBanners::makeBannerView(CGRectMake(0, 0, b.size.width, std::round(b.size.width * 0.4)), std::weak_ptr<KZBannerViewDelegate>(self));
    tableView_->setTableHeaderView(bannerView_);

    sortBar_ = std::make_shared<GoodsSortBar>(
        b.size.width, GoodsSortBar::Style{StyleGuide_iPhone::themeBackgroundColor(), StyleGuide_iPhone::normalFontStyle()}, weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->sortButtonAction(sender);
        });
    paging_.setLoadPage([weakSelf] {
        if (const auto screen = weakSelf.lock()) screen->loadData();
    });
}

void ThemesViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<ThemesViewController_iPhone>();
    const std::weak_ptr<ThemesViewController_iPhone> weakSelf = self;
    const auto item = navigationItem();
    item->setTitle(title().empty() ? NSLocalizedString("Themes") : title());
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->backButtonAction(&sender);
    });
    item->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                     : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    if (applicationSourceType() == 1) {
        GoodsListCart::addCartButton(*item, weakSelf, [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->cartButtonAction(sender);
        });
    }
    showLoading();
    refreshData();
    setViewForScrollingToTop(tableView_);
    NSNotificationCenter::defaultCenter().addObserver(self, userShoppingCartDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification&) {
                                                          if (const auto screen = weakSelf.lock()) screen->updateCartBadge();
                                                      });
    observing_ = true;
}

void ThemesViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    if (applicationSourceType() != 2) {
        updateCartBadge();
        return;
    }
    GoodsListCart::showCartBar(view(), tableView_);
}

void ThemesViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    if (applicationSourceType() != 2) return;
    GoodsListCart::hideCartBar(view(), tableView_);
}

void ThemesViewController_iPhone::updateCartBadge() {
    if (applicationSourceType() != 1 || !isViewLoaded()) return;
    GoodsListCart::updateCartBadge(*navigationItem());
}

void ThemesViewController_iPhone::cartButtonAction(UIControl& /*sender*/) { GoodsListCart::openShoppingCart(*this); }

// Requests.

void ThemesViewController_iPhone::refreshData() { paging_.refresh(); }

void ThemesViewController_iPhone::loadData() {
    const NSInteger page = paging_.beginLoading();
    const std::weak_ptr<ThemesViewController_iPhone> weakSelf = sharedAs<ThemesViewController_iPhone>();
    auto api = std::make_shared<HomeApi>();
    paging_.setRequest(api->themesWithPageIndex(
        page, themeId_, sortBar_->sortKey(),
        [weakSelf, api, page](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleReply(page, reply);
        },
        [weakSelf, api, page](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->handleFailure(page);
        }));
}

void ThemesViewController_iPhone::handleReply(NSInteger page, const Value& reply) {
    hideLoading();
    GoodsListPaging::completeLoading(*tableView_, page);
    if (reply["code"].integerValue() != 200) {
        paging_.pageDidFail();
        updateFooter();
        return;
    }
    const Value banners = reply["banners"];
    bannerList_ = GoodsListBanners::bannersWithRecords(banners.isArray() ? banners : Value());
    bannerView_->setDataSource(bannerList_);
    tableView_->setTableHeaderView(bannerList_.empty() ? emptyView(0.01) : std::static_pointer_cast<UIView>(bannerView_));
    if (!themesList_) themesList_ = Value::mutableArray();
    if (page == 0) themesList_.removeAllObjects();
    const Value goods = reply["goodses"];
    if (goods.isArray()) themesList_.addObjectsFromArray(goods);
    const Value pagination = reply["pagination"];
    paging_.takePageIndex(pagination);
    const bool hasNext = pagination["has_next"].integerValue() != 0;
    tableView_->reloadData();
    GoodsListPaging::setHasNextPage(*tableView_, hasNext);
    if (!hasNext && hasGoods()) tableView_->setTableFooterView(noMoreView());
    if (!hasGoods()) updateFooter();
    paging_.endLoading();
}

void ThemesViewController_iPhone::handleFailure(NSInteger page) {
    hideLoading();
    GoodsListPaging::completeLoading(*tableView_, page);
    paging_.pageDidFail();
    updateFooter();
}

// The empty list offline offers to load again.
void ThemesViewController_iPhone::updateFooter() {
    if (hasGoods()) return;
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (delegate && delegate->networkStatus() != 0) {
        tableView_->setTableFooterView(emptyView(0.01));
        return;
    }
    const std::weak_ptr<ThemesViewController_iPhone> weakSelf = sharedAs<ThemesViewController_iPhone>();
    tableView_->setTableFooterView(ListStateView::noNetworkView(tableView_->bounds().size, weakSelf, [weakSelf](UIControl&) {
        if (const auto screen = weakSelf.lock()) screen->refreshData();
    }));
}

// Sorting, goods and banners.

void ThemesViewController_iPhone::sortButtonAction(UIControl& sender) {
    if (sortBar_->sortButtonTouched(sender)) refreshData();
}

void ThemesViewController_iPhone::didSelectGoodsWithData(ThemesInfoTableViewCell_iPhone& /*cell*/, const Value& goodsData) {
    GoodsTileActions::openGoodsDetail(*this, goodsData);
}

void ThemesViewController_iPhone::addToCartButtonAction(UIControl& sender) {
    GoodsTileActions::showAddToCartSheet(*this, themesList_, sender.tag());
}

void ThemesViewController_iPhone::didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) {
    GoodsListBanners::openBannerAtIndex(bannerView, index);
}

// Table.

NSInteger ThemesViewController_iPhone::numberOfRowsInSection(UITableView&, NSInteger) {
    return themesList_ ? static_cast<NSInteger>((themesList_.count() + 1) / 2) : 0;
}

std::shared_ptr<UITableViewCell> ThemesViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ThemesInfoTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) return cell;
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setDelegate(std::weak_ptr<ThemesInfoTableViewCell_iPhoneDelegate>(sharedAs<ThemesViewController_iPhone>()));
    const std::weak_ptr<ThemesViewController_iPhone> weakSelf = sharedAs<ThemesViewController_iPhone>();
    GoodsTileRow::showGoods({cell->leftGoodsView(), cell->rightGoodsView()}, themesList_,
                            static_cast<NSUInteger>(std::max<NSInteger>(indexPath.row(), 0)) * 2, weakSelf, [weakSelf](UIControl& sender) {
                                if (const auto screen = weakSelf.lock()) screen->addToCartButtonAction(sender);
                            });
    return cell;
}

std::optional<CGFloat> ThemesViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath&) {
    return (tableView.bounds().size.width - 24) / 2 + 85 + 8;
}

std::optional<CGFloat> ThemesViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) {
    return hasGoods() ? kSortBarHeight : 0.01;
}

std::shared_ptr<UIView> ThemesViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) {
    return hasGoods() ? sortBar_->view() : emptyView(0.01);
}

// Scrolling.

void ThemesViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { paging_.scrollViewDidScroll(scrollView); }

void ThemesViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool) { KZLibraries::detectDragging(scrollView); }

void ThemesViewController_iPhone::scrollViewDidRefresh(UIScrollView&) { refreshData(); }

void ThemesViewController_iPhone::scrollViewDidShowMore(UIScrollView&) { paging_.showMore(); }
