#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/PagedListKey.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"

class KZRequestOperation;
class UIScrollView;
class UITableView;
class UITableViewDataSource;
class UITableViewDelegate;
class Value;

// The pages of a goods list, asked one at a time: which page is asked, whether one is under way and
// the request asking it. Moves on a page when the member nears the end of the table or pulls up the
// show-more footer, ends the pull-down header's or the footer's loading state when a page is
// answered, and steps back a page when one fails, so that the next try asks the same page again.
// A list asked by a key (a sort, a filter, a sub-category) loses its rows at once when a first page
// goes out for another key than theirs (see PagedListKey). Owned by its screen, which answers the
// table's scroll delegate through it. Main thread only.
class GoodsListPaging {
public:
    // The next page is asked `prefetchDistance` table heights before the end of the list.
    explicit GoodsListPaging(CGFloat prefetchDistance) : prefetchDistance_(prefetchDistance) {}
    ~GoodsListPaging();
    GoodsListPaging(const GoodsListPaging&) = delete;
    GoodsListPaging& operator=(const GoodsListPaging&) = delete;

    // The table a goods list pages in: plain, without separators or selection, on a clear ground, and
    // with the pull-down header, which asks only while the network is there.
    static std::shared_ptr<UITableView> makeTableView(CGRect frame, const std::weak_ptr<UITableViewDataSource>& dataSource,
                                                      const std::weak_ptr<UITableViewDelegate>& delegate);

    // Asks for pageIndex(): the screen's own load.
    void setLoadPage(std::function<void()> loadPage) { loadPage_ = std::move(loadPage); }
    // For a list asked by a key: `key` reads the key the member has chosen, `dropRows` empties the
    // screen's rows when that key is not theirs; the table then loses its show-more and end line.
    void setKeyOfPages(const std::shared_ptr<UITableView>& tableView, std::function<std::string()> key,
                       std::function<void()> dropRows);
    // The rows of the old key are gone and the new key's first page is on its way: the list waits
    // for it, showing neither an empty list nor the end of one.
    bool isChangingKey() const { return key_.isChanging(); }
    // The rows went for another key and none of its rows have come yet, on the way or failed.
    bool isKeyChosenWithoutRows() const { return key_.isKeyChosenWithoutRows(); }

    NSInteger pageIndex() const { return pageIndex_; }
    bool isLoading() const { return isLoading_; }

    // From the first page.
    void refresh();
    // The first page is the one to ask, for a screen that loads more than the list before it.
    void resetPage() { pageIndex_ = 0; }
    // The next page, unless one is under way.
    void showMore();
    // Passes the scrolling on to the pull-down header and asks the next page near the end.
    void scrollViewDidScroll(UIScrollView& scrollView);

    // A load of pageIndex() starts; a running request is dropped. Gives the page asked.
    NSInteger beginLoading();
    // The request asking the page, cancelled should another take its place or the screen go.
    void setRequest(std::shared_ptr<KZRequestOperation> request) { request_ = std::move(request); }
    void dropRequest();
    void forgetRequest() { request_.reset(); }

    // The answer for `page` is in: the pull-down header (first page) or the show-more footer ends
    // its loading state.
    static void completeLoading(UIScrollView& scrollView, NSInteger page);
    // The page asked has come and its rows are in the screen's list.
    void pageLanded(NSInteger page);
    // The server's word on which page this was ("page_index" of the reply's "pagination").
    void takePageIndex(const Value& pagination);
    // After the page's rows: the show-more footer as far as there is a next page, under a blank table
    // footer (the screen puts its no-more line there when the list has ended).
    static void setHasNextPage(UITableView& tableView, bool hasNext);
    // The page's answer is dealt with: another may be asked.
    void endLoading() { isLoading_ = false; }
    // The page failed: the next try asks it again.
    void stepBackPage();
    // Both, as a failed page that leaves the table as it was ends.
    void pageDidFail() {
        stepBackPage();
        endLoading();
    }

private:
    CGFloat prefetchDistance_;
    std::function<void()> loadPage_;
    NSInteger pageIndex_ = 0;
    bool isLoading_ = false;
    std::shared_ptr<KZRequestOperation> request_;
    // The page of the load under way, or of the last one.
    NSInteger askedPage_ = 0;
    std::function<std::string()> keyOfPages_;
    std::function<void()> dropRows_;
    std::weak_ptr<UITableView> tableView_;
    PagedListKey key_;
};
