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
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class FilterView_iPhone;
class KZRequestOperation;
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
    static constexpr NSInteger kPageSize = 20;
    static constexpr NSInteger kNewestButtonTag = 501;
    static constexpr NSInteger kSalesButtonTag = 502;
    static constexpr NSInteger kPriceButtonTag = 503;
    static constexpr CGFloat kSortBarHeight = 34;

    ~GoodsListViewController_iPhone() override;
    void init() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void setKeyword(const std::string& keyword) override { keyword_ = keyword; }
    void setStoreCode(const std::string& storeCode) override { storeCode_ = storeCode; }
    void setGoodsSourceType(int64_t goodsSourceType) override { goodsSourceType_ = goodsSourceType; }
    const std::string& keyword() const { return keyword_; }
    const std::string& storeCode() const { return storeCode_; }
    int64_t goodsSourceType() const { return goodsSourceType_; }
    const Value& goodsList() const { return goodsList_; }

    void refreshData();
    void loadData();

    void sortButtonAction(UIControl& sender);
    void filterButtonAction(UIControl& sender);
    void addToCartButtonAction(UIControl& sender);
    void cartButtonAction(UIControl& sender);

    static std::string sortKey(NSInteger sortState);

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
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return isLoading_; }

    NSInteger pageIndex() const { return pageIndex_; }
    NSInteger sortState() const { return sortState_; }
    NSInteger categoryIndex() const { return categoryIndex_; }
    bool isLoading() const { return isLoading_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& sortBar() const { return sortBar_; }
    const std::shared_ptr<UIButton>& salesButton() const { return salesButton_; }
    const std::shared_ptr<UIButton>& newestButton() const { return newestButton_; }
    const std::shared_ptr<UIButton>& priceButton() const { return priceButton_; }
    const std::shared_ptr<UIButton>& filterButton() const { return filterButton_; }
    const std::shared_ptr<FilterView_iPhone>& filterView() const { return filterView_; }

private:
    void handleReply(NSInteger page, const Value& reply);
    void handleFailure(NSInteger page);
    void completeLoading(NSInteger page);
    void dropRequest();
    void layoutSortButtons(bool withFilter);
    void updateCartBadge();
    bool isMallMode() const;
    std::shared_ptr<UIView> emptyStateView(CGFloat height);

    Value goodsList_;
    std::string keyword_;
    std::string storeCode_;
    int64_t goodsSourceType_ = 1;

    Value categoryList_ = Value::mutableArray();
    NSInteger categoryIndex_ = 0;
    NSInteger pageIndex_ = 0;
    NSInteger priceSortState_ = 0;
    NSInteger sortState_ = 4;
    bool isLoading_ = false;
    bool observing_ = false;
    std::shared_ptr<KZRequestOperation> operation_;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> sortBar_;
    std::shared_ptr<UIButton> salesButton_;
    std::shared_ptr<UIButton> newestButton_;
    std::shared_ptr<UIButton> priceButton_;
    std::shared_ptr<UIButton> filterButton_;
    std::shared_ptr<UIView> filterDivider_;
    std::shared_ptr<FilterView_iPhone> filterView_;
};
