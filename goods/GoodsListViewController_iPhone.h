/*
 * Declares the search result screen together with the read access other code has to its state. The
 * table, the sort bar and the filter view are created late, the first two in loadView and the last
 * at the first touch on the filter button, so the accessors must cope with their absence. Paging
 * state is kept in paging_ and sort state in sortBar_; the screen itself holds the goods, the
 * categories and the search terms. Keyword, store and source are meant to be set before the view
 * loads, because the first request leaves from viewDidLoad.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/GoodsListScreen.h"
#include "goods/FilterViewDelegate_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhoneDelegate.h"
#include "goods/GoodsListPaging.h"
#include "goods/GoodsSortBar.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class FilterView_iPhone;
class UIButton;
class UITableView;

// The goods a keyword search finds, two to a row, sorted by sales, newest or price, narrowed by the
// server's category filter and paged 20 at a time as the member scrolls. Opened by name
// ("GoodsListViewController_iPhone") by every screen with a search field. Made with make(); main
// thread only; one search at a time (a new one cancels the running one).
class GoodsListViewController_iPhone : public BaseViewController_iPhone,
                                       public GoodsListScreen,
                                       public UITableViewDataSource,
                                       public UITableViewDelegate,
                                       public GoodsInfoTableViewCell_iPhoneDelegate,
                                       public KZScrollViewDelegate,
                                       public FilterViewDelegate_iPhone {
public:
    // Used both in the request and in working out whether a next page exists; the two have to
    // agree, or pages would be skipped or asked for in vain.
    static constexpr NSInteger kPageSize = 20;
    static constexpr NSInteger kNewestButtonTag = GoodsSortBar::kNewestButtonTag;
    static constexpr NSInteger kSalesButtonTag = GoodsSortBar::kSalesButtonTag;
    static constexpr NSInteger kPriceButtonTag = GoodsSortBar::kPriceButtonTag;
    static constexpr CGFloat kSortBarHeight = GoodsSortBar::kHeight;

    ~GoodsListViewController_iPhone() override;
    void init() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The title is taken from the keyword once, in viewDidLoad. A later change reaches the next
    // request but not the title, and starts no search by itself.
    void setKeyword(const std::string& keyword) override { keyword_ = keyword; }
    void setStoreCode(const std::string& storeCode) override { storeCode_ = storeCode; }
    // Call it after init(), which overwrites the value with the application's source type.
    void setGoodsSourceType(int64_t goodsSourceType) override { goodsSourceType_ = goodsSourceType; }
    const std::string& keyword() const { return keyword_; }
    const std::string& storeCode() const { return storeCode_; }
    int64_t goodsSourceType() const { return goodsSourceType_; }
    // Null until the first successful reply, and emptied when the sort or category changes.
    const Value& goodsList() const { return goodsList_; }

    void refreshData();
    // Loads the page paging_ names; to start again from the top, call refreshData instead.
    void loadData();

    void sortButtonAction(UIControl& sender);
    void filterButtonAction(UIControl& sender);
    void addToCartButtonAction(UIControl& sender);
    void cartButtonAction(UIControl& sender);

    static std::string sortKey(NSInteger sortState) { return GoodsSortBar::sortKey(sortState); }

    void didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& cell, const Value& goodsData) override;
    void didSelectWithCategoryIndex(FilterView_iPhone& filterView, NSInteger categoryIndex, NSInteger filterIndex) override;
    void filterViewDidDismiss(FilterView_iPhone& filterView) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidShowMore(UIScrollView& scrollView) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return paging_.isLoading(); }

    NSInteger pageIndex() const { return paging_.pageIndex(); }
    // Before loadView there is no sort bar, and the default order is reported.
    NSInteger sortState() const { return sortBar_ ? sortBar_->sortStatus() : GoodsSortBar::kSortTotalSalesDesc; }
    NSInteger categoryIndex() const { return categoryIndex_; }
    bool isLoading() const { return paging_.isLoading(); }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    // This and the four button accessors give null until loadView has run.
    std::shared_ptr<UIView> sortBar() const { return sortBar_ ? sortBar_->view() : nullptr; }
    std::shared_ptr<UIButton> salesButton() const { return sortBar_ ? sortBar_->salesButton() : nullptr; }
    std::shared_ptr<UIButton> newestButton() const { return sortBar_ ? sortBar_->newestButton() : nullptr; }
    std::shared_ptr<UIButton> priceButton() const { return sortBar_ ? sortBar_->priceButton() : nullptr; }
    std::shared_ptr<UIButton> filterButton() const { return sortBar_ ? sortBar_->filterButton() : nullptr; }
    // Null until the filter button is first touched.
    const std::shared_ptr<FilterView_iPhone>& filterView() const { return filterView_; }

private:
    // Both handlers must end in endLoading on every path, or paging_ would go on reporting a
    // running load.
    void handleReply(NSInteger page, const Value& reply);
    void handleFailure(NSInteger page);
    void updateCartBadge();
    bool isMallMode() const;
    std::shared_ptr<UIView> emptyStateView(CGFloat height);

    // The goods of all pages landed so far in one flat list; table rows are pairs cut from it by
    // index.
    Value goodsList_;
    std::string keyword_;
    std::string storeCode_;
    int64_t goodsSourceType_ = 1;

    // Records with "key", sent to the server, and "val", shown to the member.
    Value categoryList_ = Value::mutableArray();
    // A position in categoryList_, not a server key; loadData translates it at each request.
    NSInteger categoryIndex_ = 0;
    // The next page is asked three and a half table heights before the end.
    GoodsListPaging paging_{3.5};
    bool observing_ = false;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<GoodsSortBar> sortBar_;
    std::shared_ptr<FilterView_iPhone> filterView_;
};
