/*
 * Runs a paged list of goods, two to a row, with a sort bar and banners. Pull to refresh, a new
 * sort and the first load all go through refreshData to paging_, which calls back into loadData;
 * requestPage then asks for a page, and handleReply or handleFailure ends it. goodsList_ gathers
 * the pages and feeds the table, which has to be reloaded after it changes. The application's
 * goods source type decides how the cart appears: 1 gives a button with a badge in the navigation
 * bar, 2 a cart bar while the screen is showing.
 */
#include "goods/GoodsTileListViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "app/AppDelegate.h"
#include "common/ListStateView.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "goods/GoodsListBanners.h"
#include "goods/GoodsListCart.h"
#include "goods/GoodsTileActions.h"
#include "home/HomeApi.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"

namespace {

NSInteger applicationSourceType() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // Without an application delegate the screen behaves as for source type 1, with the cart
    // button.
    return delegate ? delegate->goodsSourceType() : 1;
}

}  // namespace

std::shared_ptr<UIView> GoodsTileListViewController_iPhone::emptyView(CGFloat height) {
    // The width of 1 does not matter for a table footer, which the table stretches to its own
    // width.
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 1, height));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

// The screen can go before its view was ever loaded, hence the flag and the null checks. What may
// still call the screen is cut off here: the notification, the running request, and the table and
// banner view, which others may hold a little longer.
GoodsTileListViewController_iPhone::~GoodsTileListViewController_iPhone() {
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

void GoodsTileListViewController_iPhone::loadView() {
    // Goes first: it provides the view whose bounds lay out the rest.
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<GoodsTileListViewController_iPhone>();
    const std::weak_ptr<GoodsTileListViewController_iPhone> weakSelf = self;

    tableView_ = GoodsListPaging::makeTableView(b, std::weak_ptr<UITableViewDataSource>(self), std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);

    // The banner is two fifths as high as wide, in whole points: 320 gives 128, and 414 gives
    // 165.6, rounded to 166.
    bannerView_ = GoodsListBanners::makeBannerView(CGRectMake(0, 0, b.size.width, std::round(b.size.width * 0.4)), std::weak_ptr<KZBannerViewDelegate>(self));

    // The style leaves out `bordered`, so the bar keeps its default border.
    sortBar_ = std::make_shared<GoodsSortBar>(
        b.size.width, GoodsSortBar::Style{StyleGuide_iPhone::themeBackgroundColor(), StyleGuide_iPhone::normalFontStyle()}, weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->sortButtonAction(sender);
        });
    // paging_ is a member of this screen, so a closure in it that held the screen strongly would
    // keep both alive for ever; the weak pointer avoids that.
    paging_.setLoadPage([weakSelf] {
        if (const auto screen = weakSelf.lock()) screen->loadData();
    });
    // The first closure names the set of pages now wanted, and the second clears away the goods of
    // the former set and shows the loading state. goodsList_ is null until the first good reply,
    // so it is checked before being emptied.
    paging_.setKeyOfPages(
        tableView_,
        [weakSelf] {
            const auto screen = weakSelf.lock();
            return screen ? screen->keyOfPages() : std::string();
        },
        [weakSelf] {
            if (const auto screen = weakSelf.lock()) {
                if (screen->goodsList_) screen->goodsList_.removeAllObjects();
                screen->showLoading();
            }
        });
}

// The sort alone tells one set of pages from another here; a page of one sort must not be added to
// goods listed by another.
std::string GoodsTileListViewController_iPhone::keyOfPages() const { return sortBar_->sortKey(); }

void GoodsTileListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<GoodsTileListViewController_iPhone>();
    const std::weak_ptr<GoodsTileListViewController_iPhone> weakSelf = self;
    const auto item = navigationItem();
    // A title set before the view loads wins over the one that titleKey_ stands for.
    item->setTitle(title().empty() ? NSLocalizedString(titleKey_) : title());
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
    // Shown before the request starts; handleReply and handleFailure both take it away again.
    showLoading();
    refreshData();
    setViewForScrollingToTop(tableView_);
    // The closure holds the screen weakly, so being registered does not keep the screen alive.
    // observing_ then tells the destructor that there is something to unregister.
    NSNotificationCenter::defaultCenter().addObserver(self, userShoppingCartDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification&) {
                                                          if (const auto screen = weakSelf.lock()) screen->updateCartBadge();
                                                      });
    observing_ = true;
}

void GoodsTileListViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    // Source types other than 1 and 2 get neither badge nor bar, as updateCartBadge checks the
    // type itself.
    if (applicationSourceType() != 2) {
        updateCartBadge();
        return;
    }
    GoodsListCart::showCartBar(view(), tableView_);
}

void GoodsTileListViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    // Overlays go whatever the source type; the cart bar is taken down just for type 2, the one
    // that put it up.
    dismissOverlays();
    if (applicationSourceType() != 2) return;
    GoodsListCart::hideCartBar(view(), tableView_);
}

void GoodsTileListViewController_iPhone::updateCartBadge() {
    // A cart notification can come at any time, so the type and the loaded view are checked here
    // and not by each caller.
    if (applicationSourceType() != 1 || !isViewLoaded()) return;
    GoodsListCart::updateCartBadge(*navigationItem());
}

void GoodsTileListViewController_iPhone::cartButtonAction(UIControl& /*sender*/) { GoodsListCart::openShoppingCart(*this); }

// Requests.

void GoodsTileListViewController_iPhone::refreshData() { paging_.refresh(); }

void GoodsTileListViewController_iPhone::loadData() {
    // The page number is captured by both closures, so an answer is handled as the page it was
    // asked for. Pages count from 0.
    const NSInteger page = paging_.beginLoading();
    const std::weak_ptr<GoodsTileListViewController_iPhone> weakSelf = sharedAs<GoodsTileListViewController_iPhone>();
    // Both closures also capture `api`, which keeps the request object alive after this method
    // returns.
    auto api = std::make_shared<HomeApi>();
    paging_.setRequest(requestPage(
        *api, page, sortBar_->sortKey(),
        [weakSelf, api, page](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleReply(page, reply);
        },
        [weakSelf, api, page](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->handleFailure(page);
        }));
}

void GoodsTileListViewController_iPhone::handleReply(NSInteger page, const Value& reply) {
    hideLoading();
    GoodsListPaging::completeLoading(*tableView_, page);
    // An answer that arrived but reports another code than 200 is treated like a failed request,
    // and the goods already listed stay.
    if (reply["code"].integerValue() != 200) {
        pageDidFail();
        return;
    }
    const Value banners = reply["banners"];
    // Each good reply replaces the banners, also that of a later page; "banners" that is not an
    // array counts as none.
    bannerList_ = GoodsListBanners::bannersWithRecords(banners.isArray() ? banners : Value());
    bannerView_->setDataSource(bannerList_);
    // Runs before the goods are merged, so goodsList_ still holds the earlier pages at this point.
    takeReply(reply);
    if (!goodsList_) goodsList_ = Value::mutableArray();
    // Page 0 starts the list afresh and later pages are added at the end: 20 goods and then 20
    // more make 40. The old goods go only now, so a failed refresh leaves them on screen.
    if (page == 0) goodsList_.removeAllObjects();
    const Value goods = reply["goodses"];
    if (goods.isArray()) goodsList_.addObjectsFromArray(goods);
    paging_.pageLanded(page);
    const Value pagination = reply["pagination"];
    paging_.takePageIndex(pagination);
    const bool hasNext = pagination["has_next"].integerValue() != 0;
    tableView_->reloadData();
    GoodsListPaging::setHasNextPage(*tableView_, hasNext);
    // The closing footer is for a last page under some goods; an empty list gets its footer from
    // updateFooter instead.
    if (!hasNext && hasGoods()) tableView_->setTableFooterView(noMoreView());
    if (!hasGoods()) updateFooter();
    paging_.endLoading();
}

void GoodsTileListViewController_iPhone::handleFailure(NSInteger page) {
    hideLoading();
    GoodsListPaging::completeLoading(*tableView_, page);
    pageDidFail();
}

void GoodsTileListViewController_iPhone::pageDidFail() {
    // Read before paging_.pageDidFail(), which may end the change of key.
    const bool changingKey = paging_.isChangingKey();
    paging_.pageDidFail();
    // The list emptied for another sort shows how its page failed.
    if (changingKey) tableView_->reloadData();
    updateFooter();
}

// The empty list offline offers to load again.
void GoodsTileListViewController_iPhone::updateFooter() {
    // With goods on screen a failed page leaves the footer as it is.
    if (hasGoods()) return;
    const auto delegate = AppDelegate::sharedAppDelegate();
    // A status of 0 counts as offline, and so does a missing delegate. Any other status gives a
    // footer of next to no height, which also replaces a no-network view left from before.
    if (delegate && delegate->networkStatus() != 0) {
        tableView_->setTableFooterView(emptyView(0.01));
        return;
    }
    const std::weak_ptr<GoodsTileListViewController_iPhone> weakSelf = sharedAs<GoodsTileListViewController_iPhone>();
    // The view is as large as the table, so it fills the empty list; its button goes through
    // refreshData like any other refresh.
    tableView_->setTableFooterView(ListStateView::noNetworkView(tableView_->bounds().size, weakSelf, [weakSelf](UIControl&) {
        if (const auto screen = weakSelf.lock()) screen->refreshData();
    }));
}

// Sorting, goods and banners.

void GoodsTileListViewController_iPhone::sortButtonAction(UIControl& sender) {
    // Overlays close even if the touch leaves the sort as it was.
    dismissOverlays();
    if (sortBar_->sortButtonTouched(sender)) refreshData();
}

void GoodsTileListViewController_iPhone::addToCartButtonAction(UIControl& sender) {
    // The button's tag is read as a position in the whole of goodsList_, across pages, not within
    // a row.
    GoodsTileActions::showAddToCartSheet(*this, goodsList_, sender.tag());
}

void GoodsTileListViewController_iPhone::didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) {
    GoodsListBanners::openBannerAtIndex(bannerView, index);
}

// Table.

NSInteger GoodsTileListViewController_iPhone::numberOfRowsInSection(UITableView&, NSInteger) {
    // Rounds up so that an odd last goods gets its own row: 5 goods make 3 rows, and none, or no
    // list yet, make 0.
    return goodsList_ ? static_cast<NSInteger>((goodsList_.count() + 1) / 2) : 0;
}

std::shared_ptr<UITableViewCell> GoodsTileListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    const RowCell row = dequeueRowCell(tableView);
    if (!row.cell) return row.cell;
    row.cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    const std::weak_ptr<GoodsTileListViewController_iPhone> weakSelf = sharedAs<GoodsTileListViewController_iPhone>();
    // A row starts at twice its number: row 3 shows goods 6 and 7. With 5 goods, row 2 starts at 4
    // and its second place lies past the end of the list.
    GoodsTileRow::showGoods(row.tiles, goodsList_, static_cast<NSUInteger>(std::max<NSInteger>(indexPath.row(), 0)) * 2, weakSelf,
                            [weakSelf](UIControl& sender) {
                                if (const auto screen = weakSelf.lock()) screen->addToCartButtonAction(sender);
                            });
    return row.cell;
}

std::optional<CGFloat> GoodsTileListViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath&) {
    // Half the width left after 24 points, plus 93 fixed points: a table 320 wide gives 148 + 93 =
    // 241.
    return (tableView.bounds().size.width - 24) / 2 + 85 + 8;
}

// Scrolling.

void GoodsTileListViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { paging_.scrollViewDidScroll(scrollView); }

void GoodsTileListViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool) { KZLibraries::detectDragging(scrollView); }

// Starts over by the same path as the first load, while scrollViewDidShowMore asks paging_ to go
// on from the pages already there.
void GoodsTileListViewController_iPhone::scrollViewDidRefresh(UIScrollView&) { refreshData(); }

void GoodsTileListViewController_iPhone::scrollViewDidShowMore(UIScrollView&) { paging_.showMore(); }
