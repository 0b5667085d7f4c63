#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "KZLibraries/KZBannerViewDelegate.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "app/CategoryScreen.h"
#include "goods/CategoriesFilterViewDelegate_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhoneDelegate.h"
#include "goods/GoodsListPaging.h"
#include "goods/GoodsSortBar.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class CategoriesFilterView_iPhone;
class KZBannerInfo;
class KZBannerView;
class UIButton;
class UITableView;

// The goods of one category in two-tile rows under the category's banners, with a pinned sort bar
// (sales, newest, price, and a sub-category drop-down when the category has sub-categories), pull-down
// refresh and endless paging. Opened by name ("CategoriesViewController_iPhone") for links of type
// "category" and from the category tree. Made with make(); main thread only; one request at a time.
class CategoriesViewController_iPhone : public BaseViewController_iPhone,
                                    public CategoryScreen,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public GoodsInfoTableViewCell_iPhoneDelegate,
                                        public CategoriesFilterViewDelegate_iPhone,
                                    public KZScrollViewDelegate,
                                    public KZBannerViewDelegate {
public:
    static constexpr NSInteger kNewestButtonTag = GoodsSortBar::kNewestButtonTag;
    static constexpr NSInteger kSalesButtonTag = GoodsSortBar::kSalesButtonTag;
    static constexpr NSInteger kPriceButtonTag = GoodsSortBar::kPriceButtonTag;
    static constexpr CGFloat kSortBarHeight = GoodsSortBar::kHeight;

    ~CategoriesViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void setCategoryId(int64_t categoryId) override { categoryId_ = categoryId; }
    void setIsIndexCate(int64_t isIndexCate) override { isIndexCate_ = isIndexCate; }
    void setWebParams(const Value& webParams) override { webParams_ = webParams.copy(); }
    void setIsClassificationType(bool isClassificationType) { isClassificationType_ = isClassificationType; }
    int64_t categoryId() const { return categoryId_; }
    int64_t subCategoryId() const { return subCategoryId_; }

    void refreshData();
    void loadData();
    void sortButtonAction(UIControl& sender);
    void addToCartButtonAction(UIControl& sender);
    void cartButtonAction(UIControl& sender);
    void filterButtonAction(UIControl& sender);

    void didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& cell, const Value& goodsData) override;
    void didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) override;
    void didSelectWithSubCategoriesId(CategoriesFilterView_iPhone& view, int64_t subCategoriesId) override;
    void categoriesFilterViewDidDismiss(CategoriesFilterView_iPhone& view) override;
    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidShowMore(UIScrollView& scrollView) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return paging_.isLoading(); }

    const Value& categoriesList() const { return categoriesList_; }
    NSInteger pageIndex() const { return paging_.pageIndex(); }
    bool isLoading() const { return paging_.isLoading(); }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KZBannerView>& bannerView() const { return bannerView_; }
    std::shared_ptr<UIView> sortBar() const { return sortBar_ ? sortBar_->view() : nullptr; }
    std::shared_ptr<UIButton> salesButton() const { return sortBar_ ? sortBar_->salesButton() : nullptr; }
    std::shared_ptr<UIButton> newestButton() const { return sortBar_ ? sortBar_->newestButton() : nullptr; }
    std::shared_ptr<UIButton> priceButton() const { return sortBar_ ? sortBar_->priceButton() : nullptr; }
    std::shared_ptr<UIButton> filterButton() const { return sortBar_ ? sortBar_->filterButton() : nullptr; }
    const std::shared_ptr<CategoriesFilterView_iPhone>& filterView() const { return filterView_; }

private:
    void handleReply(NSInteger page, const Value& reply);
    void handleFailure(NSInteger page);
    void updateCartBadge();
    void updateFooter();
    bool hasGoods() const { return categoriesList_ && categoriesList_.count() > 0; }

    int64_t categoryId_ = 0;
    int64_t isIndexCate_ = 0;
    bool isClassificationType_ = false;
    Value webParams_;
    int64_t subCategoryId_ = 0;
    Value categoriesList_;
    Value subcatesList_;
    std::vector<std::shared_ptr<KZBannerInfo>> bannerList_;
    // The next page is asked three and a half table heights before the end.
    GoodsListPaging paging_{3.5};
    bool observing_ = false;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<KZBannerView> bannerView_;
    std::shared_ptr<GoodsSortBar> sortBar_;
    std::shared_ptr<CategoriesFilterView_iPhone> filterView_;
};
