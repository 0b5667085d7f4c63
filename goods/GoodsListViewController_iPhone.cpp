/*
 * Searches goods by keyword and shows them two to a row under a sort bar. loadView builds the
 * table and the sort bar and gives paging_ its callbacks, so it has to run before viewDidLoad asks
 * for the first page. Pulling down, sorting, choosing a category and scrolling on all go through
 * paging_, whose page loader is loadData; the answer comes back to handleReply or handleFailure,
 * and both close the round with endLoading. The table methods then derive rows and footer from
 * goodsList_ and from whether paging_ is changing its key.
 */
#include "goods/GoodsListViewController_iPhone.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "app/AppDelegate.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "goods/FilterView_iPhone.h"
#include "goods/GoodsApi.h"
#include "goods/GoodsListCart.h"
#include "common/ListStateView.h"
#include "goods/GoodsTileActions.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "goods/GoodsTileRow.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Evaluated during static initialisation for its side effect, the registration; nothing reads the
// constant, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<GoodsListViewController_iPhone>("GoodsListViewController_iPhone");

const std::string kCellIdentifier = "goodsListIdentifier";
constexpr CGFloat kTileTextHeight = 85;
constexpr CGFloat kRowGap = 8;

// Takes a number as well as a string, so a category key or message sent as 12 comes out as text. A
// missing field, or one of another type, gives an empty string instead of an error.
std::string textOf(const Value& value) { return value.isString() ? value.stringValue() : value.isNumber() ? value.description() : std::string(); }

std::shared_ptr<UIView> emptyView(CGFloat height) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 1, height));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

// Prefers the delegate's own window and falls back to the key window, which may be null too, so
// callers have to check the result.
std::shared_ptr<UIWindow> applicationWindow() {
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->window()) return delegate->window();
    return UIApplication::sharedApplication()->keyWindow();
}

// Without an app delegate the answer is 1, the value isMallMode tests for.
NSInteger applicationSourceType() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->goodsSourceType() : 1;
}

}  // namespace

// The filter view hangs in the window, not in this screen's view, so it would outlive the screen
// if it were not removed here. The running request is dropped before the views are detached, and
// the observer is removed only when viewDidLoad got as far as adding it.
GoodsListViewController_iPhone::~GoodsListViewController_iPhone() {
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(this);
    paging_.dropRequest();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (filterView_) {
        filterView_->setDelegate({});
        filterView_->removeFromSuperview();
    }
}

void GoodsListViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    // Only a starting value: setGoodsSourceType may replace it afterwards, and loadData sends
    // whatever stands here at the time of the request.
    goodsSourceType_ = applicationSourceType();
}

// Asks the application's current source type, not goodsSourceType_, so a screen searching another
// source still shows the cart that fits the application.
bool GoodsListViewController_iPhone::isMallMode() const { return applicationSourceType() == 1; }

void GoodsListViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<GoodsListViewController_iPhone>();
    // The closures below are kept by members of this screen; holding the screen strongly in them
    // would form a cycle and the destructor would never run. Each one locks the pointer and does
    // nothing once the screen is gone.
    const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = self;

    tableView_ = GoodsListPaging::makeTableView(b, std::weak_ptr<UITableViewDataSource>(self), std::weak_ptr<UITableViewDelegate>(self));
    // Stays hidden until the first answer, good or bad, so that the empty state in the footer is
    // not seen while the first page is still loading.
    tableView_->setHidden(true);
    tableView_->registerClass<GoodsInfoTableViewCell_iPhone>(kCellIdentifier);
    view()->addSubview(tableView_);

    sortBar_ = std::make_shared<GoodsSortBar>(
        b.size.width,
        GoodsSortBar::Style{StyleGuide_iPhone::themeBackgroundColor(), StyleGuide_iPhone::summaryFontStyle(), false}, weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->sortButtonAction(sender);
        });
    sortBar_->addFilterButton(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->filterButtonAction(sender);
    });
    paging_.setLoadPage([weakSelf] {
        if (const auto screen = weakSelf.lock()) screen->loadData();
    });
    // The key names the list being paged: sort key, line break, category index. Going from
    // category 0 to 2 under the same sort turns the ending from "\n0" into "\n2", so a change of
    // either part gives a different key. The keyword and the store are not part of it. The second
    // callback empties the old goods and shows the loading sign, so goods of the former sort or
    // category don't stand under the new choice.
    paging_.setKeyOfPages(
        tableView_,
        [weakSelf] {
            const auto screen = weakSelf.lock();
            return screen ? screen->sortBar_->sortKey() + "\n" + std::to_string(screen->categoryIndex_) : std::string();
        },
        [weakSelf] {
            if (const auto screen = weakSelf.lock()) {
                // goodsList_ is null until a first successful reply, so it is tested before it is
                // emptied.
                if (screen->goodsList_) screen->goodsList_.removeAllObjects();
                screen->showLoading();
            }
        });
}

void GoodsListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<GoodsListViewController_iPhone>();
    const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = self;
    const auto item = navigationItem();
    item->setTitle(keyword_.empty() ? NSLocalizedString("GoodsList") : keyword_);
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->backButtonAction(&sender);
    });
    item->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                     : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    if (isMallMode()) {
        GoodsListCart::addCartButton(*item, weakSelf, [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->cartButtonAction(sender);
        });
    }
    // Set before refreshData, because both the paging key and loadData read it.
    categoryIndex_ = 0;
    showLoading();
    refreshData();
    setViewForScrollingToTop(tableView_);
    NSNotificationCenter::defaultCenter().addObserver(self, userShoppingCartDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification&) {
                                                          if (const auto screen = weakSelf.lock()) screen->updateCartBadge();
                                                      });
    // Tells the destructor that there is an observer to take off; it stays false for a screen
    // whose view was never loaded.
    observing_ = true;
}

void GoodsListViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void GoodsListViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    // Source type 2 has a cart bar over the list in place of the button in the navigation bar, so
    // there is no badge to refresh. viewWillDisappear takes the bar down under the same test.
    if (applicationSourceType() == 2) {
        GoodsListCart::showCartBar(view(), tableView_);
        return;
    }
    updateCartBadge();
}

void GoodsListViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    if (applicationSourceType() == 2) {
        GoodsListCart::hideCartBar(view(), tableView_);
    }
    // Since the filter view lies in the window, it would stay on top of the next screen if it were
    // left open.
    if (filterView_ && !filterView_->isHidden()) filterView_->dismiss();
}

void GoodsListViewController_iPhone::updateCartBadge() {
    // The cart button exists only in mall mode and is added in viewDidLoad; the cart notification
    // may arrive at other times, so both conditions are checked here and not by the callers.
    if (!isMallMode() || !isViewLoaded()) return;
    GoodsListCart::updateCartBadge(*navigationItem());
}

void GoodsListViewController_iPhone::cartButtonAction(UIControl& /*sender*/) { GoodsListCart::openShoppingCart(*this); }

// Requests.

void GoodsListViewController_iPhone::refreshData() { paging_.refresh(); }

void GoodsListViewController_iPhone::loadData() {
    // beginLoading names the page to ask for. That number travels with the callbacks, so the
    // answer is filed under the page it was requested for, whatever pageIndex says by then.
    const NSInteger page = paging_.beginLoading();
    std::string category;
    // Before the first reply categoryList_ is empty, so the first search goes out with an empty
    // category. An index outside the list, negative ones included, does the same.
    if (categoryIndex_ >= 0 && static_cast<NSUInteger>(categoryIndex_) < categoryList_.count())
        category = textOf(categoryList_[static_cast<NSUInteger>(categoryIndex_)]["key"]);
    const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = sharedAs<GoodsListViewController_iPhone>();
    auto api = std::make_shared<GoodsApi>();
    paging_.setRequest(api->seachGoods(
        keyword_, static_cast<NSInteger>(goodsSourceType_), category, storeCode_, sortBar_->sortKey(), page, kPageSize,
        [weakSelf, api, page](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleReply(page, reply);
        },
        [weakSelf, api, page](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->handleFailure(page);
        }));
}

void GoodsListViewController_iPhone::handleReply(NSInteger page, const Value& reply) {
    hideLoading();
    if (reply["code"].integerValue() == 200) {
        // The categories are replaced by each successful reply, later pages included. If the reply
        // brings none, there is nothing to choose from and the filter button goes.
        categoryList_.removeAllObjects();
        const Value filter = reply["filter"];
        const bool hasFilter = filter.isArray() && filter.count() > 0;
        if (hasFilter) {
            categoryList_.addObjectsFromArray(filter);
        } else if (!sortBar_->filterButton()->isHidden()) {
            sortBar_->hideFilterButton();
        }
        if (!goodsList_) goodsList_ = Value::mutableArray();
        // Old goods are cleared only now that page 0 has arrived, so a refresh that fails leaves
        // the former list standing. Later pages are appended.
        if (page == 0) goodsList_.removeAllObjects();
        const Value matches = reply["matches"];
        if (matches.isArray()) goodsList_.addObjectsFromArray(matches);
        paging_.pageLanded(page);
        tableView_->reloadData();
        GoodsListPaging::completeLoading(*tableView_, page);
        // The search answers with its total: a next page as long as this one ends short of it.
        const bool hasNext = static_cast<long long>(page) * kPageSize + kPageSize < reply["total"].longLongValue();
        GoodsListPaging::setHasNextPage(*tableView_, hasNext);
        // An empty result gets no such line, because the section footer then shows the empty
        // state.
        if (!hasNext && goodsList_.count() > 0) tableView_->setTableFooterView(noMoreView());
    } else {
        TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
        GoodsListPaging::completeLoading(*tableView_, page);
        // Undoes the step to the page that did not arrive, so that it can be asked for again.
        paging_.stepBackPage();
        // A list emptied for another sort or category now says so.
        tableView_->reloadData();
    }
    tableView_->setHidden(false);
    paging_.endLoading();
}

// Ends the round as a refused reply does, but without a tip. If the list is empty, reloadData
// brings up the empty state, which tells a lost network from a search without results.
void GoodsListViewController_iPhone::handleFailure(NSInteger page) {
    hideLoading();
    GoodsListPaging::completeLoading(*tableView_, page);
    paging_.stepBackPage();
    tableView_->reloadData();
    tableView_->setHidden(false);
    paging_.endLoading();
}

// Sorting and the filter.

void GoodsListViewController_iPhone::sortButtonAction(UIControl& sender) {
    // Reloads only when the bar reports that the touch calls for it.
    if (sortBar_->sortButtonTouched(sender)) refreshData();
}

void GoodsListViewController_iPhone::filterButtonAction(UIControl& sender) {
    const auto window = applicationWindow();
    if (!window) return;
    // The lower edge of the button in window coordinates, rounded to whole points, because the
    // filter view is laid out in the window and opens from there.
    const CGFloat pointY = std::round(sender.convertPointToView(CGPointMake(0, CGRectGetMaxY(sender.bounds())), window).y);
    // Built at the first touch and kept. The names go in the order of categoryList_, since the
    // position chosen in the view is the index loadData uses to find the "key".
    if (!filterView_) {
        filterView_ = make<FilterView_iPhone>(&FilterView_iPhone::initWithFrame, window->bounds());
        filterView_->setDelegate(std::weak_ptr<FilterViewDelegate_iPhone>(sharedAs<GoodsListViewController_iPhone>()));
        filterView_->setCellHeight(44);
        std::vector<std::string> names;
        for (const Value& entry : categoryList_.allValues()) names.push_back(textOf(entry["val"]));
        filterView_->setCategoryList(names);
        // Has to be hidden before the test below, or the first touch would dismiss the new view
        // instead of showing it.
        filterView_->setHidden(true);
        window->addSubview(filterView_);
    }
    filterView_->setTouchPointY(pointY);
    if (filterView_->isHidden()) {
        filterView_->show();
        sortBar_->filterButton()->setImage(UIImage::imageNamed("icon_arrow_up_default"), UIControlStateNormal);
    } else {
        filterView_->dismiss();
        sortBar_->filterButton()->setImage(UIImage::imageNamed("icon_arrow_down_default"), UIControlStateNormal);
    }
}

void GoodsListViewController_iPhone::didSelectWithCategoryIndex(FilterView_iPhone& filterView, NSInteger categoryIndex,
                                                                NSInteger /*filterIndex*/) {
    // Stored ahead of refreshData at the end, which needs the new index for the key and the
    // request. An index outside the names leaves the button without a title.
    categoryIndex_ = categoryIndex;
    const auto& names = filterView.categoryList();
    const std::string title =
        categoryIndex >= 0 && static_cast<size_t>(categoryIndex) < names.size() ? names[static_cast<size_t>(categoryIndex)] : std::string();
    sortBar_->filterButton()->setTitle(title, UIControlStateNormal);
    sortBar_->filterButton()->setImage(UIImage::imageNamed("icon_arrow_down_default"), UIControlStateNormal);
    const CGFloat titleWidth = sizeWithFont(title, sortBar_->filterButton()->titleLabel()->font()).width;
    sortBar_->filterButton()->setTitleEdgeInsets(UIEdgeInsets{0, -10, 0, 10});
    // A button puts its image before its title; these insets move it behind. For a title 40 wide
    // the left inset is 45 and the right one -45, which shifts the image 45 to the right without
    // squeezing it.
    sortBar_->filterButton()->setImageEdgeInsets(UIEdgeInsets{0, titleWidth + 5, 0, -(titleWidth + 5)});
    refreshData();
}

void GoodsListViewController_iPhone::filterViewDidDismiss(FilterView_iPhone& /*filterView*/) {
    // Also turns the arrow back when the view closes without a touch on the filter button, as in
    // viewWillDisappear.
    sortBar_->filterButton()->setImage(UIImage::imageNamed("icon_arrow_down_default"), UIControlStateNormal);
}

// Goods.

void GoodsListViewController_iPhone::didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& /*cell*/, const Value& goodsData) {
    GoodsTileActions::openGoodsDetail(*this, goodsData);
}

void GoodsListViewController_iPhone::addToCartButtonAction(UIControl& sender) {
    GoodsTileActions::showAddToCartSheet(*this, goodsList_, sender.tag());
}

// Table.

NSInteger GoodsListViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Rounds up, so an odd last goods gets a row of its own: 5 goods make 3 rows, none make 0.
    return goodsList_ ? static_cast<NSInteger>((goodsList_.count() + 1) / 2) : 0;
}

std::shared_ptr<UITableViewCell> GoodsListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                      const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) return cell;
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    // Cells are reused, so delegate and goods are set at each call.
    cell->setDelegate(std::weak_ptr<GoodsInfoTableViewCell_iPhoneDelegate>(sharedAs<GoodsListViewController_iPhone>()));
    const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = sharedAs<GoodsListViewController_iPhone>();
    // Row r shows goods 2r and 2r + 1, so row 2 starts at goods 4. A negative row is raised to 0
    // first, because the cast to unsigned would turn it into a huge index.
    GoodsTileRow::showGoods({cell->leftGoodsView(), cell->rightGoodsView()}, goodsList_,
                            static_cast<NSUInteger>(std::max<NSInteger>(indexPath.row(), 0)) * 2, weakSelf, [weakSelf](UIControl& sender) {
                                if (const auto screen = weakSelf.lock()) screen->addToCartButtonAction(sender);
                            });
    return cell;
}

std::optional<CGFloat> GoodsListViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& /*indexPath*/) {
    // The tile picture is a square as wide as half the table after 24 points of margins. At a
    // width of 320 that is 148, plus 85 for text and 8 of gap: 241.
    return (tableView.bounds().size.width - 24) / 2 + kTileTextHeight + kRowGap;
}

std::optional<CGFloat> GoodsListViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return kSortBarHeight; }

std::shared_ptr<UIView> GoodsListViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) { return sortBar_->view(); }

std::optional<CGFloat> GoodsListViewController_iPhone::heightForFooterInSection(UITableView& tableView, NSInteger) {
    // With goods, or while the list is being changed, the footer shrinks to almost nothing;
    // otherwise it fills the table below the sort bar. viewForFooterInSection has to test the same
    // condition, or height and view would not match.
    if ((goodsList_ && goodsList_.count() > 0) || paging_.isChangingKey()) return 0.01;
    return tableView.bounds().size.height - kSortBarHeight;
}

std::shared_ptr<UIView> GoodsListViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger) {
    if ((goodsList_ && goodsList_.count() > 0) || paging_.isChangingKey()) return emptyView(0.01);
    return emptyStateView(tableView.bounds().size.height - kSortBarHeight);
}

std::shared_ptr<UIView> GoodsListViewController_iPhone::emptyStateView(CGFloat height) {
    const CGSize size = CGSizeMake(tableView_->bounds().size.width, height);
    const auto delegate = AppDelegate::sharedAppDelegate();
    // Only a missing network offers a way to try again; an unknown state, with no delegate to ask,
    // counts as one.
    if (!delegate || delegate->networkStatus() == 0) {
        const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = sharedAs<GoodsListViewController_iPhone>();
        return ListStateView::noNetworkView(size, weakSelf, [weakSelf](UIControl&) {
            if (const auto screen = weakSelf.lock()) screen->refreshData();
        });
    }
    ListStateView state(size, "icon_nosearch", 60);
    state.addText("NoResultSearched", state.pictureView()->frame().size.width + 150);
    return state.view();
}

// Scrolling.

void GoodsListViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { paging_.scrollViewDidScroll(scrollView); }

void GoodsListViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

void GoodsListViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) { refreshData(); }

void GoodsListViewController_iPhone::scrollViewDidShowMore(UIScrollView& /*scrollView*/) { paging_.showMore(); }
