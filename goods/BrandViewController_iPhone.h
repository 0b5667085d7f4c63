#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "KZLibraries/KZBannerViewDelegate.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class BrandHeaderView_iPhone;
class UITableView;

// The brand street: streets of brands, each under a picture header that folds it open or shut, with
// an optional banner row and the brands' logos three to a row. A logo opens the brand's goods page, a
// banner goes through the link router. Only the first street is open after each load. Opened by name
// ("BrandViewController_iPhone") for links of type "brand_street". Made with make(); main thread only.
class BrandViewController_iPhone : public BaseViewController_iPhone,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public KZScrollViewDelegate,
                                   public KZBannerViewDelegate {
public:
    ~BrandViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    // Nothing while a load is under way.
    void refreshData();
    void loadData();

    // A logo: the street is tag / 10000, the brand 3 × (row − 1) + column of the tag's rest.
    void brandButtonAction(UIControl& sender);
    // A tap on a street's header folds it open or shut.
    void tapGestureAction(UIGestureRecognizer& recognizer) override;
    void didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) override;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return isLoading_; }

    const Value& brandCateList() const { return brandCateList_; }
    bool isLoading() const { return isLoading_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    // The header view of the street, once built.
    std::shared_ptr<BrandHeaderView_iPhone> headerViewOfStreet(NSInteger section) const;

private:
    void handleReply(const Value& reply);
    void finishLoading();
    Value streetAt(NSInteger section) const;
    NSInteger brandCount(NSInteger section) const;
    bool hasBanners(NSInteger section) const;
    NSInteger logoRowCount(NSInteger section) const;
    CGFloat bannerHeight() const;

    Value brandCateList_ = Value::mutableArray();
    std::vector<std::shared_ptr<BrandHeaderView_iPhone>> headerViews_;
    bool isLoading_ = false;
    std::shared_ptr<UITableView> tableView_;
};
