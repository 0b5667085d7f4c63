#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "KZLibraries/KZBannerViewDelegate.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "app/ThemeScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "goods/GoodsListPaging.h"
#include "goods/GoodsSortBar.h"
#include "goods/ThemesInfoTableViewCell_iPhoneDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class KZBannerInfo;
class KZBannerView;
class UIButton;
class UITableView;

// The goods of one theme in two-tile rows under the theme's banners, with a pinned sort bar (sales,
// newest, price), pull-down refresh and endless paging. Opened by name ("ThemesViewController_iPhone")
// for links of type "theme". Made with make(); main thread only; one request at a time.
class ThemesViewController_iPhone : public BaseViewController_iPhone,
                                    public ThemeScreen,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public ThemesInfoTableViewCell_iPhoneDelegate,
                                    public KZScrollViewDelegate,
                                    public KZBannerViewDelegate {
public:
    static constexpr NSInteger kNewestButtonTag = GoodsSortBar::kNewestButtonTag;
    static constexpr NSInteger kSalesButtonTag = GoodsSortBar::kSalesButtonTag;
    static constexpr NSInteger kPriceButtonTag = GoodsSortBar::kPriceButtonTag;
    static constexpr CGFloat kSortBarHeight = GoodsSortBar::kHeight;

    ~ThemesViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void setThemeId(int64_t themeId) override { themeId_ = themeId; }
    int64_t themeId() const { return themeId_; }

    void refreshData();
    void loadData();
    void sortButtonAction(UIControl& sender);
    void addToCartButtonAction(UIControl& sender);
    void cartButtonAction(UIControl& sender);

    void didSelectGoodsWithData(ThemesInfoTableViewCell_iPhone& cell, const Value& goodsData) override;
    void didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) override;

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

    const Value& themesList() const { return themesList_; }
    NSInteger pageIndex() const { return paging_.pageIndex(); }
    bool isLoading() const { return paging_.isLoading(); }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KZBannerView>& bannerView() const { return bannerView_; }
    std::shared_ptr<UIView> sortBar() const { return sortBar_ ? sortBar_->view() : nullptr; }
    std::shared_ptr<UIButton> salesButton() const { return sortBar_ ? sortBar_->salesButton() : nullptr; }
    std::shared_ptr<UIButton> newestButton() const { return sortBar_ ? sortBar_->newestButton() : nullptr; }
    std::shared_ptr<UIButton> priceButton() const { return sortBar_ ? sortBar_->priceButton() : nullptr; }

private:
    void handleReply(NSInteger page, const Value& reply);
    void handleFailure(NSInteger page);
    void updateCartBadge();
    void updateFooter();
    bool hasGoods() const { return themesList_ && themesList_.count() > 0; }

    int64_t themeId_ = 0;
    Value themesList_;
    std::vector<std::shared_ptr<KZBannerInfo>> bannerList_;
    // The next page is asked four table heights before the end.
    GoodsListPaging paging_{4};
    bool observing_ = false;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<KZBannerView> bannerView_;
    std::shared_ptr<GoodsSortBar> sortBar_;
};
