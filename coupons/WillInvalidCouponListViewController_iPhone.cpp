/*
 * Fills a paged table with the coupons of one source and opens a coupon's detail when its row is
 * tapped. Loads start when the view loads, on a pull-down or while scrolling towards the end, and
 * go through load() with a ticket taken from paging_. The reply handlers check that ticket before
 * they touch dataSource_, the paging state or the table. isLoading_ holds back refreshes and
 * loading ahead while a request is out. The list type has to be set before the view loads, since
 * its setter starts no load.
 */
#include "coupons/WillInvalidCouponListViewController_iPhone.h"

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/SessionRecord.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "coupons/CouponApi.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/foundation/NSBundle.h"

namespace {

// Runs during static initialisation, so the class can be found by this name before any screen is
// opened.
[[maybe_unused]] const bool registered =
    Class::registerClass<WillInvalidCouponListViewController_iPhone>("WillInvalidCouponListViewController_iPhone");

const std::string kCellIdentifier = "couponListIdentifier";
constexpr NSInteger kSessionExpired = 10003;

}  // namespace

// The request goes first, then the table's links back to this object, so neither calls into a
// screen that is being destroyed.
WillInvalidCouponListViewController_iPhone::~WillInvalidCouponListViewController_iPhone() {
    dropRequest();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void WillInvalidCouponListViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(UIColor::clearColor());
    // The table is owned by this screen and gets weak pointers back to it; strong ones would form
    // a cycle and the destructor would not run.
    const auto self = sharedAs<WillInvalidCouponListViewController_iPhone>();
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    view()->addSubview(tableView_);
}

void WillInvalidCouponListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("WillInvalid"));
    navigationItem()->setLeftBarButtonItem(CouponScreens::backItem(sharedAs<WillInvalidCouponListViewController_iPhone>()));
    refreshData();
}

// Read anew at each load. Type 0 gives "offline", 1 "shanghu", and any other number, say 2 or -1,
// "online".
std::string WillInvalidCouponListViewController_iPhone::couponSource() const {
    return listType_ == 0 ? "offline" : listType_ == 1 ? "shanghu" : "online";
}

void WillInvalidCouponListViewController_iPhone::refreshData() {
    if (isLoading_) return;
    load(paging_.refresh());
}

// Asks again for the page paging_ stands on. It does not look at isLoading_, so a running request
// gives way to this one.
void WillInvalidCouponListViewController_iPhone::loadData() { load(paging_.begin(paging_.pageIndex())); }

// Does nothing without a request. The delegate is detached before cancel(), so whatever the
// cancelling sets off finds no delegate to report to.
void WillInvalidCouponListViewController_iPhone::dropRequest() {
    if (!requestOperation_) return;
    requestOperation_->setDelegate({});
    requestOperation_->cancel();   // still queued or running: no answer of it may land now
    requestOperation_.reset();
}

// The one place where a request starts. The caller takes the ticket from paging_ first; it names
// the page and lets the handlers tell the newest load from an overtaken one.
void WillInvalidCouponListViewController_iPhone::load(CouponListPaging::Ticket ticket) {
    dropRequest();
    // Stays true until the reply or failure handler of the latest ticket clears it.
    isLoading_ = true;
    showLoading();
    // The handlers hold the screen weakly, so a slow reply does not keep a closed screen alive.
    // They hold api by value, which keeps the CouponApi alive as long as they are.
    const std::weak_ptr<WillInvalidCouponListViewController_iPhone> weakSelf = sharedAs<WillInvalidCouponListViewController_iPhone>();
    auto api = std::make_shared<CouponApi>();
    requestOperation_ = api->myCouponList(
        SessionRecord::userId(), SessionRecord::accessToken(), "timeouting", couponSource(), "", ticket.page,
        [weakSelf, api, ticket](const Value& reply) {
            const auto self = weakSelf.lock();
            // An overtaken reply leaves without clearing isLoading_ or requestOperation_, because
            // both now belong to the newer load.
            if (!self || !self->paging_.isLatest(ticket)) return;
            self->hideLoading();
            const NSInteger code = reply["code"].integerValue();
            if (code == 200) {
                self->paging_.landed(ticket);
                // dataSource_ is null until the first good reply; numberOfRowsInSection counts
                // that as no rows.
                if (!self->dataSource_) self->dataSource_ = Value::mutableArray();
                // Page 0 replaces the list and later pages append to it. The old rows go only once
                // a good reply is here, so a failed refresh leaves them on screen.
                if (ticket.page == 0) self->dataSource_.removeAllObjects();
                const Value list = reply["couponlist"];
                if (list.isArray() && list.count() > 0) self->dataSource_.addObjectsFromArray(list);
                self->tableView_->reloadData();
                if (ticket.page > 0) {
                    KZLibraries::showMoreCompleted(*self->tableView_);
                } else {
                    KZLibraries::refreshCompleted(*self->tableView_);
                }
                // Takes away a "no more" footer left by an earlier load. It comes back below only
                // when the last page is in and there are rows, so an empty list does not claim to
                // have ended.
                self->tableView_->setTableFooterView(CouponScreens::emptyView(0.01));
                const bool hasNext = reply["has_next"].integerValue() != 0;
                // The flag is kept twice: paging_ answers for loading ahead in
                // scrollViewDidScroll, the table for its own show-more control. Both have to
                // change together.
                self->paging_.setPullUpEnabled(hasNext);
                KZLibraries::setPullUpShowMoreEnabled(*self->tableView_, hasNext);
                if (!hasNext && self->dataSource_.count() > 0) self->tableView_->setTableFooterView(self->noMoreView());
                self->tableView_->setHidden(false);
            } else {
                self->paging_.failed(ticket);
                // Only this code brings up the message of the reply; other codes end the load
                // without a tip.
                if (code == kSessionExpired)
                    TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                KZLibraries::refreshCompleted(*self->tableView_);
                // The footer stops, or it spins on under a page that is not coming.
                if (ticket.page > 0) KZLibraries::showMoreCompleted(*self->tableView_);
            }
            self->isLoading_ = false;
            self->requestOperation_.reset();
        },
        [weakSelf, api, ticket](const NSError&) {
            const auto self = weakSelf.lock();
            // The same test as for a reply: a failure of an overtaken request must not end the
            // loading state of the one that followed.
            if (!self || !self->paging_.isLatest(ticket)) return;
            self->paging_.failed(ticket);
            self->hideLoading();
            KZLibraries::refreshCompleted(*self->tableView_);
            if (ticket.page > 0) KZLibraries::showMoreCompleted(*self->tableView_);
            self->isLoading_ = false;
            self->requestOperation_.reset();
        });
}

// Table.

NSInteger WillInvalidCouponListViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return dataSource_ ? static_cast<NSInteger>(dataSource_.count()) : 0;
}

std::shared_ptr<UITableViewCell> WillInvalidCouponListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                                  const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    // The clear background is set once per new cell, while the type and the coupon below are set
    // on reused cells too, or a recycled row would show its previous coupon.
    if (!cell) {
        cell = make<CouponListTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, kCellIdentifier);
        cell->setBackgroundColor(UIColor::clearColor());
    }
    cell->setCellType(2);
    cell->setCouponInfo(dataSource_[static_cast<NSUInteger>(indexPath.row())]);
    return cell;
}

std::optional<CGFloat> WillInvalidCouponListViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}
// The header and footer heights, 4 and 8, are repeated in the views made below; change them in
// pairs.
std::optional<CGFloat> WillInvalidCouponListViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return 4; }
std::optional<CGFloat> WillInvalidCouponListViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return 8; }
std::shared_ptr<UIView> WillInvalidCouponListViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) {
    return CouponScreens::emptyView(4);
}
std::shared_ptr<UIView> WillInvalidCouponListViewController_iPhone::viewForFooterInSection(UITableView&, NSInteger) {
    return CouponScreens::emptyView(8);
}

void WillInvalidCouponListViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Online coupons have no detail to open, so their rows just lose the highlight.
    if (listType_ != 0 && listType_ != 1) return;
    const Value record = dataSource_[static_cast<NSUInteger>(indexPath.row())];
    if (!record.isDictionary()) return;
    CouponScreens::pushCouponDetail(*this, listType_ == 1, std::to_string(record["cp_id"].longLongValue()),
                                    CouponRecord::textOf(record["cp_code"]),
                                    std::to_string(record["order_id"].longLongValue()));
}

// Scrolling.

void WillInvalidCouponListViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    const CGFloat height = scrollView.bounds().size.height;
    // Loads ahead once less than 2.5 screens remain below the visible part. With a height of 600
    // and 30 rows of 150, the content is 4500 and the load starts at offset 4500 - 2100 = 2400.
    // Content shorter than 3.5 screens qualifies at offset 0. isLoading_ keeps the many scroll
    // events from starting a load each.
    if (!isLoading_ && paging_.pullUpEnabled() && scrollView.contentOffset().y >= scrollView.contentSize().height - 3.5 * height)
        load(paging_.next());
}

void WillInvalidCouponListViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

void WillInvalidCouponListViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) { refreshData(); }

// Goes straight to the next page; load() drops a request that is still running.
void WillInvalidCouponListViewController_iPhone::scrollViewDidShowMore(UIScrollView& /*scrollView*/) { load(paging_.next()); }
