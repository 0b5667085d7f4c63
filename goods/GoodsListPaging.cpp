/*
 * Keeps the page counter, the loading flag and the running request of a goods list. refresh,
 * showMore and scrolling set the page and call the screen's loadPage_, which is to call
 * beginLoading and hand over its request with setRequest. On an answer the screen reports the page
 * through completeLoading, pageLanded and setHasNextPage, then calls endLoading; on a failure
 * stepBackPage takes the counter back first. Until endLoading no further page is asked, though a
 * refresh may still replace the load.
 */
#include "goods/GoodsListPaging.h"

#include <algorithm>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UITableView.h"

GoodsListPaging::~GoodsListPaging() { dropRequest(); }

std::shared_ptr<UITableView> GoodsListPaging::makeTableView(CGRect frame, const std::weak_ptr<UITableViewDataSource>& dataSource,
                                                            const std::weak_ptr<UITableViewDelegate>& delegate) {
    auto tableView = make<UITableView>(&UITableView::initWithFrameStyle, frame, UITableViewStyle::Plain);
    tableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView->setBackgroundColor(UIColor::clearColor());
    tableView->setAllowsSelection(false);
    tableView->setDataSource(dataSource);
    tableView->setDelegate(delegate);
    KZLibraries::setRefreshClass(*tableView, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView, true);
    return tableView;
}

// Not held back by a load under way: beginLoading drops the older request when the screen starts
// the new one.
void GoodsListPaging::refresh() {
    pageIndex_ = 0;
    if (loadPage_) loadPage_();
}

void GoodsListPaging::showMore() {
    if (isLoading_) return;
    // The counter moves before the load, and the loading flag is set only in beginLoading; a
    // loadPage_ that skipped it would let the next scroll event move on another page.
    ++pageIndex_;
    if (loadPage_) loadPage_();
}

void GoodsListPaging::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    const CGFloat height = scrollView.bounds().size.height;
    // With a prefetch distance of 2, a table 500 high and content of 3000, the next page is asked
    // from offset 2000 on.
    if (!isLoading_ && KZLibraries::pullUpShowMoreEnabled(scrollView) &&
        scrollView.contentOffset().y >= scrollView.contentSize().height - prefetchDistance_ * height) {
        ++pageIndex_;
        if (loadPage_) loadPage_();
    }
}

void GoodsListPaging::setKeyOfPages(const std::shared_ptr<UITableView>& tableView, std::function<std::string()> key,
                                    std::function<void()> dropRows) {
    tableView_ = tableView;
    keyOfPages_ = std::move(key);
    dropRows_ = std::move(dropRows);
}

NSInteger GoodsListPaging::beginLoading() {
    dropRequest();
    isLoading_ = true;
    // Remembered apart from pageIndex_, which may change before the answer, so that stepBackPage
    // can tell whether a first page failed.
    askedPage_ = pageIndex_;
    // Only a first page can change the key. The rows are emptied before reloadData, so that the
    // table reads the empty list.
    if (askedPage_ == 0 && keyOfPages_ && key_.firstPageAsked(keyOfPages_())) {
        if (dropRows_) dropRows_();
        if (const auto tableView = tableView_.lock()) {
            tableView->reloadData();
            setHasNextPage(*tableView, false);
        }
    }
    return pageIndex_;
}

void GoodsListPaging::pageLanded(NSInteger page) {
    if (page == 0) key_.firstPageLanded();
}

void GoodsListPaging::dropRequest() {
    if (!request_) return;
    // The delegate is cleared before the cancel, so the cancelled request has nobody to report to.
    // The loading flag stays as it is; beginLoading or endLoading sets it.
    request_->setDelegate({});
    request_->cancel();   // still queued or running: no answer of it may land now
    request_.reset();
}

void GoodsListPaging::completeLoading(UIScrollView& scrollView, NSInteger page) {
    if (page == 0) KZLibraries::refreshCompleted(scrollView);
    else KZLibraries::showMoreCompleted(scrollView);
}

void GoodsListPaging::takePageIndex(const Value& pagination) {
    // The next page counts from the server's number: a reply saying 4 makes showMore ask 5. A
    // negative number becomes 0, and a reply without one leaves the counter alone.
    if (pagination.isDictionary() && pagination["page_index"]) pageIndex_ = std::max<NSInteger>(pagination["page_index"].integerValue(), 0);
}

void GoodsListPaging::setHasNextPage(UITableView& tableView, bool hasNext) {
    // Replaces any footer the screen had put there, so its no-more line must be set after this
    // call.
    auto blank = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 1, 0.01));
    blank->setBackgroundColor(UIColor::clearColor());
    tableView.setTableFooterView(blank);
    // After the new rows: the show-more row goes under the content as it now stands.
    KZLibraries::setPullUpShowMoreEnabled(tableView, hasNext);
}

void GoodsListPaging::stepBackPage() {
    if (askedPage_ == 0) key_.firstPageFailed();
    // A failed page 3 goes back to 2, and showMore then asks 3 again; a failed first page stays at
    // 0.
    pageIndex_ = std::max<NSInteger>(pageIndex_ - 1, 0);
}
