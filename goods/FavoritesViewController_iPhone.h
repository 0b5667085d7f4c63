#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhoneDelegate.h"
#include "goods/GoodsListPaging.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

struct NSNotification;
class UITableView;

// The signed-in member's favourite goods, two to a row, ten to a page, each with a remove button that
// asks first. Empty, it invites to look around the home page (or, offline, to load again). Reloads at
// its next appearance after a favourite changed elsewhere ("userFavoritesDidChangeNotificationName").
// Opened by name ("FavoritesViewController_iPhone") from the account tab, after its sign-in check.
// Made with make(); main thread only.
class FavoritesViewController_iPhone : public BaseViewController_iPhone,
                                       public UITableViewDataSource,
                                       public UITableViewDelegate,
                                       public GoodsInfoTableViewCell_iPhoneDelegate,
                                       public KZScrollViewDelegate {
public:
    static constexpr NSInteger kPageSize = 10;
    static constexpr NSInteger kRemoveAlertTag = 80;

    ~FavoritesViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Nothing while loading; else from the first page.
    void refreshData();
    void loadData();

    void deleteButtonAction(UIControl& sender);
    void lookAroundButtonAction(UIControl& sender);
    void favoritesDidChangedNotification(const NSNotification& notification);

    void didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& cell, const Value& goodsData) override;
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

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

    const Value& goodsList() const { return goodsList_; }
    NSInteger pageIndex() const { return paging_.pageIndex(); }
    bool isLoading() const { return paging_.isLoading(); }
    bool needsRefresh() const { return needsRefresh_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

private:
    void handleReply(NSInteger page, const Value& reply);
    void handleFailure(NSInteger page);
    void removeFavorite(int64_t goodsId);
    void handleRemoval(int64_t goodsId, const Value& reply);
    void dismissProgress();
    std::shared_ptr<UIView> emptyStateView(bool reachable);
    bool isReachable() const;

    Value goodsList_ = Value::mutableArray();
    // The next page is asked three and a half table heights before the end.
    GoodsListPaging paging_{3.5};
    bool needsRefresh_ = false;
    bool observing_ = false;
    // The wait box shown for a removal, until this screen dismisses it.
    // The content box of the wait box as shown for a removal; the shared box makes a new one at every showing.
    std::weak_ptr<UIView> progressBox_;
    std::shared_ptr<UITableView> tableView_;
};
