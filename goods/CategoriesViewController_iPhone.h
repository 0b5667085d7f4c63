#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/CategoryScreen.h"
#include "goods/CategoriesFilterViewDelegate_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhoneDelegate.h"
#include "goods/GoodsTileListViewController_iPhone.h"
#include "platform/foundation/Value.h"

class CategoriesFilterView_iPhone;
class UIButton;
class UITableView;

// The goods of one category in two-tile rows under the category's banners, with a pinned sort bar
// (sales, newest, price, and a sub-category drop-down when the category has sub-categories), pull-down
// refresh and endless paging. Opened by name ("CategoriesViewController_iPhone") for links of type
// "category" and from the category tree. Made with make(); main thread only; one request at a time.
class CategoriesViewController_iPhone : public GoodsTileListViewController_iPhone,
                                         public CategoryScreen,
                                         public GoodsInfoTableViewCell_iPhoneDelegate,
                                         public CategoriesFilterViewDelegate_iPhone {
public:
    // The next page is asked three and a half table heights before the end.
    CategoriesViewController_iPhone() : GoodsTileListViewController_iPhone(3.5, "Categories") {}
    ~CategoriesViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    void setCategoryId(int64_t categoryId) override { categoryId_ = categoryId; }
    void setIsIndexCate(int64_t isIndexCate) override { isIndexCate_ = isIndexCate; }
    void setWebParams(const Value& webParams) override { webParams_ = webParams.copy(); }
    void setIsClassificationType(bool isClassificationType) { isClassificationType_ = isClassificationType; }
    int64_t categoryId() const { return categoryId_; }
    int64_t subCategoryId() const { return subCategoryId_; }

    void filterButtonAction(UIControl& sender);

    void didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& cell, const Value& goodsData) override;
    void didSelectWithSubCategoriesId(CategoriesFilterView_iPhone& view, int64_t subCategoriesId) override;
    void categoriesFilterViewDidDismiss(CategoriesFilterView_iPhone& view) override;
    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;

    const Value& categoriesList() const { return goodsList(); }
    std::shared_ptr<UIButton> filterButton() const { return sortBarControl() ? sortBarControl()->filterButton() : nullptr; }
    const std::shared_ptr<CategoriesFilterView_iPhone>& filterView() const { return filterView_; }

protected:
    RowCell dequeueRowCell(UITableView& tableView) override;
    std::shared_ptr<KZRequestOperation> requestPage(HomeApi& api, NSInteger page, const std::optional<std::string>& sort,
                                                    BaseModel::ResponseBlock response, BaseModel::FailureBlock failure) override;
    void takeReply(const Value& reply) override;
    void pageDidFail() override;
    void dismissOverlays() override;
    std::string keyOfPages() const override;

private:
    int64_t categoryId_ = 0;
    int64_t isIndexCate_ = 0;
    bool isClassificationType_ = false;
    Value webParams_;
    int64_t subCategoryId_ = 0;
    Value subcatesList_;

    std::shared_ptr<CategoriesFilterView_iPhone> filterView_;
};
