/*
 * Fetches the whole prize list in one request and shows it in a grouped table, one section with
 * one row for each prize. The first load, the pull-down and the retry in the empty view all go
 * through refreshData(), and isLoading_ lets one request run at a time. Both outcomes end in the
 * same closing step, which puts away the loading signs and reveals the table. With no prizes a
 * single section without rows remains, and its footer carries the empty view.
 */
#include "coupons/MyPrizesViewController_iPhone.h"

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "account/SessionRecord.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "coupons/CouponScreens.h"
#include "coupons/MyPrizesTableViewCell_iPhone.h"
#include "coupons/PrizeDetailViewController_iPhone.h"
#include "coupons/WheelApi.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/foundation/NSBundle.h"

namespace {

// Registration happens as a side effect of initialising this constant, which nothing reads
// afterwards.
[[maybe_unused]] const bool registered = Class::registerClass<MyPrizesViewController_iPhone>("MyPrizesViewController_iPhone");

const std::string kCellIdentifier = "myPrizesCellIdentifier";
constexpr CGFloat kGap = 8;

}  // namespace

MyPrizesViewController_iPhone::~MyPrizesViewController_iPhone() {
    // There is no table if the view was never loaded.
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void MyPrizesViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    // The table stays hidden behind the loading view until the first request has ended, well or
    // badly.
    tableView_->setHidden(true);
    // The table gets weak references because the controller owns it; strong ones would keep both
    // alive. sharedAs() needs the controller to be held by a shared pointer already.
    const auto self = sharedAs<MyPrizesViewController_iPhone>();
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    view()->addSubview(tableView_);
}

void MyPrizesViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("MyPrizes"));
    navigationItem()->setLeftBarButtonItem(CouponScreens::backItem(sharedAs<MyPrizesViewController_iPhone>()));
    // The loading view goes up before the request starts, since the request's end is what takes it
    // down. A later pull-down does not show it again.
    showLoading();
    refreshData();
}

bool MyPrizesViewController_iPhone::backButtonAction(UIControl* sender) {
    // The pop is animated only when a control sent the action; a call with null leaves at once.
    // The result is true even without a navigation controller.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// Needs a loaded view, because the closing step uses tableView_ unchecked.
void MyPrizesViewController_iPhone::refreshData() {
    if (isLoading_) return;
    isLoading_ = true;
    const std::weak_ptr<MyPrizesViewController_iPhone> weakSelf = sharedAs<MyPrizesViewController_iPhone>();
    // Shared by success and failure, so no path leaves the pull-down header spinning or isLoading_
    // set, which would block later refreshes. It does nothing once the screen has gone.
    const auto finish = [weakSelf] {
        const auto self = weakSelf.lock();
        if (!self) return;
        self->hideLoading();
        KZLibraries::refreshCompleted(*self->tableView_);
        self->tableView_->setHidden(false);
        self->isLoading_ = false;
    };
    auto api = std::make_shared<WheelApi>();
    // Both handlers capture api, which keeps the WheelApi object alive for as long as they are
    // held.
    requests_.add(api->myPrizes(
        SessionRecord::userId(), SessionRecord::accessToken(),
        [weakSelf, api, finish](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // Any other code leaves the previous list on screen and just ends the loading. A 200
            // without an awards array gives an empty list instead.
            if (reply["code"].integerValue() == 200) {
                // The list is built afresh, so a refresh replaces the prizes and does not append
                // to them.
                self->dataSource_ = Value::mutableArray();
                const Value awards = reply["awards"];
                if (awards.isArray()) {
                    for (const Value& award : awards.allValues()) self->dataSource_.addObject(award);
                }
                self->tableView_->reloadData();
            }
            finish();
        },
        [api, finish](const NSError&) { finish(); }));
}

NSInteger MyPrizesViewController_iPhone::prizeCount() const {
    // Before the first successful reply dataSource_ is not an array, and this counts it as no
    // prizes.
    return dataSource_.isArray() ? static_cast<NSInteger>(dataSource_.count()) : 0;
}

NSInteger MyPrizesViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    // Three prizes give three sections of one row. None still gives one section of no rows,
    // because the empty view needs a footer to sit in.
    return std::max<NSInteger>(prizeCount(), 1);
}

NSInteger MyPrizesViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return prizeCount() > 0 ? 1 : 0;
}

std::shared_ptr<UITableViewCell> MyPrizesViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                     const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MyPrizesTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = make<MyPrizesTableViewCell_iPhone>(&MyPrizesTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                                  kCellIdentifier);
    }
    // The section picks the prize, as the row is 0 for each of them. Rows exist only when
    // prizeCount() is above 0, so dataSource_ is an array here.
    cell->setPrizeInfo(dataSource_[static_cast<NSUInteger>(indexPath.section())]);
    return cell;
}

std::optional<CGFloat> MyPrizesViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                              const NSIndexPath& /*indexPath*/) {
    return MyPrizesTableViewCell_iPhone::kRowHeight;
}

std::optional<CGFloat> MyPrizesViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/, NSInteger section) {
    // Only the first section has a gap above it; the gaps further down come from the footers.
    // UIKit's grouped tables take a height of 0 as a request for their default, hence 0.01.
    return section == 0 && prizeCount() > 0 ? kGap : 0.01;
}

std::optional<CGFloat> MyPrizesViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Two prizes take 8 + 75 + 8 + 75 + 8 points, apart from the 0.01 header between them. With
    // none, the footer is as tall as the screen to make room for the empty view.
    return prizeCount() > 0 ? kGap : UIScreen::mainScreen()->bounds().size.height;
}

std::shared_ptr<UIView> MyPrizesViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    // The height is taken from the method that also answers the table, so the view and the space
    // reserved for it agree.
    const CGFloat height = heightForFooterInSection(tableView, section).value_or(kGap);
    if (prizeCount() > 0) return CouponScreens::emptyView(height);
    // The table holds this view and the controller holds the table, so a strong capture in the
    // callback would form a cycle.
    const std::weak_ptr<MyPrizesViewController_iPhone> weakSelf = sharedAs<MyPrizesViewController_iPhone>();
    return CouponScreens::emptyListView(CGRectMake(0, 0, tableView.bounds().size.width, height), CouponScreens::isNetworkReachable(),
                                        {"icon_myprize_default", "NoPrizessYet", 80, 27}, [weakSelf] {
                                            if (const auto self = weakSelf.lock()) self->refreshData();
                                        });
}

void MyPrizesViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const Value prize = dataSource_[static_cast<NSUInteger>(indexPath.section())];
    // refreshData() adds the awards without checking their type. An entry that is no dictionary
    // still gets a row, but a tap on it opens nothing.
    if (!prize.isDictionary()) return;
    auto detail = make<PrizeDetailViewController_iPhone>();
    detail->setLogId(prize["log_id"].longLongValue());
    CouponScreens::push(*this, detail);
}

// Pull-down detection is fed from both scroll callbacks, this one for movement and the next for
// the end of a drag.
void MyPrizesViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { KZLibraries::detectScrolling(scrollView); }

void MyPrizesViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

// If a request is already running this starts no second one, and the end of the running request
// also completes the pulled header.
void MyPrizesViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) { refreshData(); }
