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
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class CategoriesFilterView_iPhone;
class KZBannerInfo;
class KZBannerView;
class KZRequestOperation;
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
    static constexpr NSInteger kNewestButtonTag = 501;
    static constexpr NSInteger kSalesButtonTag = 502;
    static constexpr NSInteger kPriceButtonTag = 503;
    static constexpr CGFloat kSortBarHeight = 34;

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
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return isLoading_; }

    const Value& categoriesList() const { return categoriesList_; }
    NSInteger pageIndex() const { return pageIndex_; }
    bool isLoading() const { return isLoading_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KZBannerView>& bannerView() const { return bannerView_; }
    const std::shared_ptr<UIView>& sortBar() const { return sortBar_; }
    const std::shared_ptr<UIButton>& salesButton() const { return salesButton_; }
    const std::shared_ptr<UIButton>& newestButton() const { return newestButton_; }
    const std::shared_ptr<UIButton>& priceButton() const { return priceButton_; }
    const std::shared_ptr<UIButton>& filterButton() const { return filterButton_; }
    const std::shared_ptr<CategoriesFilterView_iPhone>& filterView() const { return filterView_; }

private:
    void handleReply(NSInteger page, const Value& reply);
    void handleFailure(NSInteger page);
    void dropRequest();
    void updateCartBadge();
    void updateFooter();
    bool hasGoods() const { return categoriesList_ && categoriesList_.count() > 0; }
    void layoutWithoutFilter();

    int64_t categoryId_ = 0;
    int64_t isIndexCate_ = 0;
    bool isClassificationType_ = false;
    Value webParams_;
    int64_t subCategoryId_ = 0;
    Value categoriesList_;
    Value subcatesList_;
    std::vector<std::shared_ptr<KZBannerInfo>> bannerList_;
    NSInteger sortStatus_ = 4;
    NSInteger priceSortStatus_ = 0;
    NSInteger pageIndex_ = 0;
    bool isLoading_ = false;
    bool observing_ = false;
    std::shared_ptr<KZRequestOperation> requestOperation_;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<KZBannerView> bannerView_;
    std::shared_ptr<UIView> sortBar_;
    std::shared_ptr<UIButton> salesButton_;
    std::shared_ptr<UIButton> newestButton_;
    std::shared_ptr<UIButton> priceButton_;
    std::shared_ptr<UIButton> filterButton_;
    std::shared_ptr<CategoriesFilterView_iPhone> filterView_;
};
