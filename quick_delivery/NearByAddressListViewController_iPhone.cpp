/*
 * Fetches delivery addresses around the device one page at a time and appends them to a single
 * list behind the table. Refreshing asks for page 0, or waits for a position if there is none, and
 * scrolling near the end asks for the next page. Both go through loadData(), and the answer
 * returns through the request callbacks, which either take in the page or call pageFailed().
 * isLoading_ keeps two loads from overlapping, while pageIndex_ names the page being asked and,
 * once it has arrived, the last one received. A picked address goes to the delegate.
 */
#include "quick_delivery/NearByAddressListViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "quick_delivery/TavioAddressTableViewCell_iPhone.h"
#include "stores/StoreApi.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<NearByAddressListViewController_iPhone>("NearByAddressListViewController_iPhone");

constexpr const char* kCellIdentifier = "nearByAddressesCellIdentifier";
// Grouped tables replace a height of 0 with their default spacing, so this stands in for no
// height. viewForFooterInSection() also uses it as the limit below which no message is drawn.
constexpr CGFloat kNothing = 0.01;

// Latitude and longitude both exactly 0 count as no position yet. One zero is fine: a point on the
// equator at longitude 100 passes.
bool hasPosition() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate) return false;
    const auto c = delegate->currentCoordinate();
    return c.latitude != 0 || c.longitude != 0;
}

}  // namespace

NearByAddressListViewController_iPhone::~NearByAddressListViewController_iPhone() {
    // Both calls do nothing if there is no observer or request, so the destructor needs no checks
    // of its own.
    stopObserving();
    dropRequest();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void NearByAddressListViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    const auto self = sharedAs<NearByAddressListViewController_iPhone>();
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    view()->addSubview(tableView_);
}

void NearByAddressListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("CurrentAddressList"));
    const std::weak_ptr<NearByAddressListViewController_iPhone> weakSelf = sharedAs<NearByAddressListViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
    }));
}

void NearByAddressListViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    tableView_->reloadData();
}

bool NearByAddressListViewController_iPhone::backButtonAction(UIControl* sender) {
    if (const auto listener = delegate_.lock()) listener->nearByAddressListViewControllerDidCancel(*this);
    // A close without a sender pops without animation. The listener has been told by then, while
    // this list is still on the stack.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// Loading.

void NearByAddressListViewController_iPhone::stopObserving() {
    if (!observing_) return;
    // This also runs from the destructor, where shared_from_this() would throw, hence the raw
    // pointer. The cast matters because an object with several bases can have a different address
    // for each.
    NSNotificationCenter::defaultCenter().removeObserver(static_cast<UIResponder*>(this), NSUserDefaultsDidChangeNotification);
    observing_ = false;
}

// Ends in one of three ways: nothing while a page loads, a request for page 0, or waiting for a
// position. While waiting, isLoading_ stays false, which scrollViewDidRefresh() relies on to close
// its header.
void NearByAddressListViewController_iPhone::refreshData() {
    if (isLoading_) return;
    if (hasPosition()) {
        pageIndex_ = 0;
        loadData();
        return;
    }
    // Repeated pulls without a position restart the location updates but add no second observer.
    if (!observing_) {
        const std::weak_ptr<NearByAddressListViewController_iPhone> weakSelf = sharedAs<NearByAddressListViewController_iPhone>();
        NSNotificationCenter::defaultCenter().addObserver(shared_from_this(), NSUserDefaultsDidChangeNotification, nullptr,
                                                          [weakSelf](const NSNotification&) {
                                                              auto self = weakSelf.lock();
                                                              // The notification comes for changes to any user
                                                              // default, so the position is checked again and
                                                              // unrelated changes are passed over.
                                                              if (!self || !hasPosition()) return;
                                                              // Observing stops before the load starts, so further
                                                              // changes to the defaults don't trigger more
                                                              // refreshes. The locked self keeps the controller
                                                              // alive through both calls.
                                                              self->stopObserving();
                                                              self->refreshData();
                                                          });
        observing_ = true;
    }
    // The updates restart after the observer is in place, so a position that is kept at once is
    // still noticed.
    if (const auto delegate = AppDelegate::sharedAppDelegate()) {
        delegate->setLocationEnabled(false);
        delegate->setLocationEnabled(true);
    }
}

void NearByAddressListViewController_iPhone::loadNextPage() {
    if (isLoading_) return;
    // Counted up before the answer is known. If page 3 fails, pageFailed() goes back to 2 and the
    // next attempt asks for 3 again.
    ++pageIndex_;
    loadData();
}

void NearByAddressListViewController_iPhone::dropRequest() {
    if (!requestOperation_) return;
    // The delegate is cleared before cancel(), so a callback made while cancelling can't reach
    // this object.
    requestOperation_->setDelegate({});
    requestOperation_->cancel();   // still queued or running: no answer of it may land now
    requestOperation_.reset();
}

// Callers set pageIndex_ first. The loading flag goes up before anything else and comes down when
// the page is taken in or pageFailed() runs, also when no request could be made.
void NearByAddressListViewController_iPhone::loadData() {
    isLoading_ = true;
    dropRequest();
    const auto delegate = AppDelegate::sharedAppDelegate();
    // The next pages are asked where the first was: the phone may have moved meanwhile, and a list by
    // distance from two points would repeat some addresses and skip others.
    const auto c = pageIndex_ > 0 ? listedCoordinate_ : delegate ? delegate->currentCoordinate() : CLLocationCoordinate2D{};
    // Kept apart from listedCoordinate_ until the first page arrives. If a refresh fails after the
    // phone has moved, the old rows stay and their next pages are still asked from the old point.
    askedCoordinate_ = c;
    // The two blocks are empty because the answer is handled through the delegate set just below.
    requestOperation_ = std::make_shared<StoreApi>()->nearByAddressList(c.latitude, c.longitude, pageIndex_,
                                                                       [](const Value&) {}, [](const NSError&) {});
    if (requestOperation_)
        requestOperation_->setDelegate(std::weak_ptr<KZRequestOperationDelegate>(sharedAs<NearByAddressListViewController_iPhone>()));
    else
        pageFailed();
}

void NearByAddressListViewController_iPhone::pageFailed() {
    hideLoading();
    // The kind of pull is decided before the index is lowered. For a failed page 1 the index drops
    // to 0, and testing afterwards would end the refresh header instead of the show-more footer.
    if (pageIndex_ == 0) KZLibraries::refreshCompleted(*tableView_);
    else KZLibraries::showMoreCompleted(*tableView_);
    if (pageIndex_ > 0) --pageIndex_;
    tableView_->setHidden(false);
    isLoading_ = false;
}

void NearByAddressListViewController_iPhone::didFinishWithResponse(const std::shared_ptr<KZRequestOperation>& operation,
                                                                   const NSHTTPURLResponse& /*response*/, const NSData& receiveData) {
    // An answer from a request that has since been replaced or dropped is ignored, so it can't add
    // rows to a newer list or clear its loading flag.
    if (operation != requestOperation_) return;
    const Value reply = Value::JSONObjectWithData(receiveData);
    // A body that is no object is a page that did not come; the list stays refreshable.
    if (!reply.isDictionary()) {
        pageFailed();
        return;
    }
    if (reply["code"].integerValue() != 200) {
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
        pageFailed();
        return;
    }
    // Old rows are removed here, once a valid first page is in hand, and not when the refresh
    // starts, so a failed refresh leaves them on screen. Later pages are appended.
    if (!addressList_) addressList_ = Value::mutableArray();
    else if (pageIndex_ == 0) addressList_.removeAllObjects();
    if (pageIndex_ == 0) listedCoordinate_ = askedCoordinate_;
    if (const Value rang = reply["rang"]; rang.isArray()) {
        for (const Value& record : rang.allValues()) {
            // Records that are not dictionaries are skipped. If a first page has no usable record,
            // the list is empty and the footer shows its message.
            if (record.isDictionary()) addressList_.addObject(record);
        }
    }
    tableView_->reloadData();
    // Must come before pageIndex_ is overwritten below, since the page that was asked tells which
    // of the two pulls to end.
    if (pageIndex_ == 0) KZLibraries::refreshCompleted(*tableView_);
    else KZLibraries::showMoreCompleted(*tableView_);
    const Value pagination = reply["pagination"];
    if (pagination.isDictionary()) {
        const NSInteger page = pagination["page_index"].integerValue();
        // The service's own page number takes over, so after a reply with page_index 2 the next
        // request is for page 3. Negative numbers become 0 because the cast to unsigned would turn
        // -1 into a huge page. Without pagination the asked number stays.
        pageIndex_ = page > 0 ? static_cast<NSUInteger>(page) : 0;
    }
    // A reply without pagination counts as the last page: showing more is switched off and the
    // closing view appears under the rows.
    const bool hasNext = pagination.isDictionary() && pagination["has_next"].integerValue() != 0;
    KZLibraries::setPullUpShowMoreEnabled(*tableView_, hasNext);
    tableView_->setTableFooterView(hasNext ? make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kNothing)) : noMoreView());
    tableView_->setHidden(false);
    // Cleared last because reloading and changing the footer can cause scroll callbacks, which
    // could otherwise ask for another page before the index and the show-more state are settled.
    isLoading_ = false;
}

void NearByAddressListViewController_iPhone::didFailWithError(const std::shared_ptr<KZRequestOperation>& operation, const NSError&) {
    if (operation != requestOperation_) return;
    pageFailed();
}

// Scrolling.

void NearByAddressListViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    // The next page is asked for ahead, before the user reaches the end.
    const CGFloat height = scrollView.bounds().size.height;
    // With a view 600 high and content of 5000, the next page is asked from offset 2900 on, that
    // is 5000 minus 3.5 times 600. Content shorter than 3.5 views gives a negative limit, so any
    // scroll callback at offset 0 or beyond is enough.
    if (!isLoading_ && KZLibraries::pullUpShowMoreEnabled(scrollView) &&
        scrollView.contentOffset().y >= scrollView.contentSize().height - kPagesAhead * height) {
        loadNextPage();
    }
}
void NearByAddressListViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
    KZLibraries::detectDragging(scrollView);
}
std::optional<bool> NearByAddressListViewController_iPhone::scrollViewIsLoading(UIScrollView&) { return isLoading_; }
void NearByAddressListViewController_iPhone::scrollViewDidRefresh(UIScrollView& scrollView) {
    // The header is out and waits for this refresh. A next page asked ahead meanwhile gives way to it;
    // otherwise the refresh would be refused as a load already running and the header never go back.
    if (isLoading_ && pageIndex_ > 0) {
        // Dropping the request leaves isLoading_ set. pageFailed() clears it and ends the
        // show-more pull, and refreshData() then starts over at page 0.
        dropRequest();
        pageFailed();
    }
    refreshData();
    // Nothing asked (no position yet): nothing will end the refresh but this.
    if (!isLoading_) KZLibraries::refreshCompleted(scrollView);
}
// Scrolling may already have asked for this page ahead of time, in which case loadNextPage()
// returns without counting further.
void NearByAddressListViewController_iPhone::scrollViewDidShowMore(UIScrollView&) { loadNextPage(); }

// The table.

NSInteger NearByAddressListViewController_iPhone::numberOfRowsInSection(UITableView&, NSInteger) {
    // The list is null until the first accepted reply, so no rows can mean either no reply yet or
    // an empty one.
    return addressList_ ? static_cast<NSInteger>(addressList_.count()) : 0;
}
std::optional<CGFloat> NearByAddressListViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return kNothing; }
std::optional<CGFloat> NearByAddressListViewController_iPhone::heightForFooterInSection(UITableView& tableView, NSInteger section) {
    if (numberOfRowsInSection(tableView, section) > 0) return kNothing;
    // Without rows the footer fills the space from the table's top to the bottom of the view,
    // giving the message room to be centred. The lower bound keeps the height positive when the
    // view has no size yet.
    return std::max<CGFloat>(view()->bounds().size.height - tableView.frame().origin.y, kNothing);
}
std::shared_ptr<UIView> NearByAddressListViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    const CGFloat height = heightForFooterInSection(tableView, section).value_or(kNothing);
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, height));
    footer->setBackgroundColor(UIColor::clearColor());
    if (height <= kNothing) return footer;
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 280, 80));
    label->setCenter(CGPointMake(footer->bounds().size.width / 2, height / 2));
    label->setNumberOfLines(0);
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(NSLocalizedString("NoAdressMatchedNearBy"));
    footer->addSubview(label);
    return footer;
}
std::optional<CGFloat> NearByAddressListViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}
std::shared_ptr<UITableViewCell> NearByAddressListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                              const NSIndexPath& indexPath) {
    // A reused cell of another class becomes null in the cast and is replaced by a new one.
    auto cell = std::dynamic_pointer_cast<TavioAddressTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = make<TavioAddressTableViewCell_iPhone>(&TavioAddressTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                                      std::string(kCellIdentifier));
    }
    const auto row = static_cast<NSUInteger>(indexPath.row());
    // A row beyond the list passes an empty Value instead of reading past the end.
    cell->setAddressInfo(addressList_ && row < addressList_.count() ? addressList_[row] : Value());
    return cell;
}
void NearByAddressListViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<NSUInteger>(indexPath.row());
    if (!addressList_ || indexPath.row() < 0 || row >= addressList_.count()) return;
    // Unlike backButtonAction(), this does not pop the list. Closing it after a choice is left to
    // the listener.
    if (const auto listener = delegate_.lock()) listener->didSelectAddress(*this, addressList_[row]);
}
