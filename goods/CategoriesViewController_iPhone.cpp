#include "goods/CategoriesViewController_iPhone.h"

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
#include "goods/CategoriesFilterView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "home/HomeApi.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<CategoriesViewController_iPhone>("CategoriesViewController_iPhone");

const std::string kCellIdentifier = "categoryCellIdentifier";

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

CategoriesViewController_iPhone::~CategoriesViewController_iPhone() {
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
    if (filterView_) {
        filterView_->setDelegate({});
        filterView_->removeFromSuperview();
    }
}

void CategoriesViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<CategoriesViewController_iPhone>();
    const std::weak_ptr<CategoriesViewController_iPhone> weakSelf = self;

    tableView_ = GoodsListPaging::makeTableView(b, std::weak_ptr<UITableViewDataSource>(self), std::weak_ptr<UITableViewDelegate>(self));
    tableView_->registerClass<GoodsInfoTableViewCell_iPhone>(kCellIdentifier);
    view()->addSubview(tableView_);

    bannerView_ = GoodsListBanners::makeBannerView(CGRectMake(0, 0, b.size.width, std::round(b.size.width * 0.4)), std::weak_ptr<KZBannerViewDelegate>(self));

    sortBar_ = std::make_shared<GoodsSortBar>(
        b.size.width, GoodsSortBar::Style{StyleGuide_iPhone::themeBackgroundColor(), StyleGuide_iPhone::normalFontStyle()}, weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->sortButtonAction(sender);
        });
    sortBar_->addFilterButton(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->filterButtonAction(sender);
    });
    sortBar_->view()->setHidden(true);
    paging_.setLoadPage([weakSelf] {
        if (const auto screen = weakSelf.lock()) screen->loadData();
    });
}

void CategoriesViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<CategoriesViewController_iPhone>();
    const std::weak_ptr<CategoriesViewController_iPhone> weakSelf = self;
    const auto item = navigationItem();
    item->setTitle(title().empty() ? NSLocalizedString("Categories") : title());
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
    subCategoryId_ = categoryId_;
    showLoading();
    refreshData();
    setViewForScrollingToTop(tableView_);
    NSNotificationCenter::defaultCenter().addObserver(self, userShoppingCartDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification&) {
                                                          if (const auto screen = weakSelf.lock()) screen->updateCartBadge();
                                                      });
    observing_ = true;
}

void CategoriesViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    if (applicationSourceType() != 2) {
        updateCartBadge();
        return;
    }
    GoodsListCart::showCartBar(view(), tableView_);
}

void CategoriesViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    if (filterView_ && !filterView_->isHidden()) filterView_->dismiss();
    if (applicationSourceType() != 2) return;
    GoodsListCart::hideCartBar(view(), tableView_);
}

void CategoriesViewController_iPhone::updateCartBadge() {
    if (applicationSourceType() != 1 || !isViewLoaded()) return;
    GoodsListCart::updateCartBadge(*navigationItem());
}

void CategoriesViewController_iPhone::cartButtonAction(UIControl& /*sender*/) { GoodsListCart::openShoppingCart(*this); }

// Requests.

void CategoriesViewController_iPhone::refreshData() { paging_.refresh(); }

void CategoriesViewController_iPhone::loadData() {
    const NSInteger page = paging_.beginLoading();
    const std::weak_ptr<CategoriesViewController_iPhone> weakSelf = sharedAs<CategoriesViewController_iPhone>();
    auto api = std::make_shared<HomeApi>();
    const bool sub = subCategoryId_ != categoryId_;
    paging_.setRequest(api->categoriesWithPageIndex(
        page, sub ? subCategoryId_ : categoryId_, sortBar_->sortKey(), sub ? 0 : isIndexCate_, isClassificationType_,
        webParams_,
        [weakSelf, api, page](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleReply(page, reply);
        },
        [weakSelf, api, page](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->handleFailure(page);
        }));
}

void CategoriesViewController_iPhone::handleReply(NSInteger page, const Value& reply) {
    hideLoading();
    GoodsListPaging::completeLoading(*tableView_, page);
    if (reply["code"].integerValue() != 200) {
        tableView_->reloadData();
        paging_.pageDidFail();
        updateFooter();
        return;
    }
    const Value banners = reply["banners"];
    bannerList_ = GoodsListBanners::bannersWithRecords(banners.isArray() ? banners : Value());
    bannerView_->setDataSource(bannerList_);
    if (!subcatesList_) {
        const Value subcates = reply["subcates"];
        if (subcates.isArray() && subcates.count() > 0) {
            subcatesList_ = subcates;
            sortBar_->filterButton()->setHidden(false);
        } else {
            // Without sub-categories the filter goes for the life of the screen.
            subcatesList_ = Value::mutableArray();
            sortBar_->hideFilterButton();
        }
    }
    sortBar_->view()->setHidden(false);
    if (!categoriesList_) categoriesList_ = Value::mutableArray();
    if (page == 0) categoriesList_.removeAllObjects();
    const Value goods = reply["goodses"];
    if (goods.isArray()) categoriesList_.addObjectsFromArray(goods);
    const Value pagination = reply["pagination"];
    paging_.takePageIndex(pagination);
    const bool hasNext = pagination["has_next"].integerValue() != 0;
    tableView_->reloadData();
    GoodsListPaging::setHasNextPage(*tableView_, hasNext);
    if (!hasNext && hasGoods()) tableView_->setTableFooterView(noMoreView());
    if (!hasGoods()) updateFooter();
    paging_.endLoading();
}

void CategoriesViewController_iPhone::handleFailure(NSInteger page) {
    hideLoading();
    GoodsListPaging::completeLoading(*tableView_, page);
    tableView_->reloadData();
    paging_.pageDidFail();
    updateFooter();
}

void CategoriesViewController_iPhone::filterButtonAction(UIControl& sender) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    if (!window) return;
    const CGFloat pointY = std::round(sender.convertPointToView(CGPointMake(0, CGRectGetMaxY(sender.bounds())), window).y);
    if (!filterView_) {
        filterView_ = make<CategoriesFilterView_iPhone>(&CategoriesFilterView_iPhone::initWithFrame, window->bounds());
        filterView_->setCategoryId(categoryId_);
        filterView_->setDelegate(std::weak_ptr<CategoriesFilterViewDelegate_iPhone>(sharedAs<CategoriesViewController_iPhone>()));
        filterView_->setSubCateList(subcatesList_);
        window->addSubview(filterView_);
    }
    filterView_->setTouchPointY(pointY);
    if (filterView_->isHidden()) {
        tableView_->setScrollsToTop(false);
        filterView_->show();
    } else {
        filterView_->dismiss();
    }
}

void CategoriesViewController_iPhone::didSelectWithSubCategoriesId(CategoriesFilterView_iPhone& /*view*/, int64_t subCategoriesId) {
    tableView_->setScrollsToTop(true);
    subCategoryId_ = subCategoriesId;
    refreshData();
}

void CategoriesViewController_iPhone::categoriesFilterViewDidDismiss(CategoriesFilterView_iPhone& /*view*/) {
    tableView_->setScrollsToTop(true);
}

// The empty list offline offers to load again.
void CategoriesViewController_iPhone::updateFooter() {
    if (hasGoods()) return;
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (delegate && delegate->networkStatus() != 0) {
        tableView_->setTableFooterView(emptyView(0.01));
        return;
    }
    const std::weak_ptr<CategoriesViewController_iPhone> weakSelf = sharedAs<CategoriesViewController_iPhone>();
    tableView_->setTableFooterView(ListStateView::noNetworkView(tableView_->bounds().size, weakSelf, [weakSelf](UIControl&) {
        if (const auto screen = weakSelf.lock()) screen->refreshData();
    }));
}

// Sorting, goods and banners.

void CategoriesViewController_iPhone::sortButtonAction(UIControl& sender) {
    if (filterView_ && !filterView_->isHidden()) filterView_->dismiss();
    if (sortBar_->sortButtonTouched(sender)) refreshData();
}

void CategoriesViewController_iPhone::didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& /*cell*/, const Value& goodsData) {
    GoodsTileActions::openGoodsDetail(*this, goodsData);
}

void CategoriesViewController_iPhone::addToCartButtonAction(UIControl& sender) {
    GoodsTileActions::showAddToCartSheet(*this, categoriesList_, sender.tag());
}

void CategoriesViewController_iPhone::didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) {
    GoodsListBanners::openBannerAtIndex(bannerView, index);
}

// Table.

NSInteger CategoriesViewController_iPhone::numberOfSectionsInTableView(UITableView&) { return 2; }

NSInteger CategoriesViewController_iPhone::numberOfRowsInSection(UITableView&, NSInteger section) {
    if (section == 0) return 0;
    return categoriesList_ ? static_cast<NSInteger>((categoriesList_.count() + 1) / 2) : 0;
}

std::shared_ptr<UITableViewCell> CategoriesViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) return cell;
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setDelegate(std::weak_ptr<GoodsInfoTableViewCell_iPhoneDelegate>(sharedAs<CategoriesViewController_iPhone>()));
    const std::weak_ptr<CategoriesViewController_iPhone> weakSelf = sharedAs<CategoriesViewController_iPhone>();
    GoodsTileRow::showGoods({cell->leftGoodsView(), cell->rightGoodsView()}, categoriesList_,
                            static_cast<NSUInteger>(std::max<NSInteger>(indexPath.row(), 0)) * 2, weakSelf, [weakSelf](UIControl& sender) {
                                if (const auto screen = weakSelf.lock()) screen->addToCartButtonAction(sender);
                            });
    return cell;
}

std::optional<CGFloat> CategoriesViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath&) {
    return (tableView.bounds().size.width - 24) / 2 + 85 + 8;
}

std::optional<CGFloat> CategoriesViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger section) {
    if (section == 0) return bannerList_.empty() ? 0.01 : bannerView_->frame().size.height;
    return kSortBarHeight;
}

std::shared_ptr<UIView> CategoriesViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger section) {
    if (section == 0) return bannerList_.empty() ? emptyView(0.01) : std::static_pointer_cast<UIView>(bannerView_);
    return sortBar_->view();
}

// Scrolling.

void CategoriesViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { paging_.scrollViewDidScroll(scrollView); }

void CategoriesViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool) { KZLibraries::detectDragging(scrollView); }

void CategoriesViewController_iPhone::scrollViewDidRefresh(UIScrollView&) { refreshData(); }

void CategoriesViewController_iPhone::scrollViewDidShowMore(UIScrollView&) { paging_.showMore(); }
