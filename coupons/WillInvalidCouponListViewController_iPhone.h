#pragma once

#include <memory>
#include <optional>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "app/CouponListTypeScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "coupons/CouponListPaging.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class KZRequestOperation;
class UITableView;

// The member's coupons of one source that are about to expire: one paged list of tickets with
// pull-down refresh, loading ahead while scrolling. listType 0 the store's coupons, 1 the merchants',
// anything else the online ones (which open nothing). At most one request runs: a new load cancels the
// one running. Opened by name ("WillInvalidCouponListViewController_iPhone"). Made with make(); main
// thread only.
class WillInvalidCouponListViewController_iPhone : public BaseViewController_iPhone,
                                                   public UITableViewDataSource,
                                                   public UITableViewDelegate,
                                                   public KZScrollViewDelegate,
                                                   public CouponListTypeScreen {
public:
    static constexpr CGFloat kRowHeight = 150;

    ~WillInvalidCouponListViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    int32_t listType() const { return listType_; }
    void setListType(int64_t listType) override { listType_ = static_cast<int32_t>(listType); }

    // From the first page, unless a request runs.
    void refreshData();
    void loadData();
    // "offline", "shanghu" or "online" for the list type.
    std::string couponSource() const;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidShowMore(UIScrollView& scrollView) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return isLoading_; }

    const Value& dataSource() const { return dataSource_; }
    const CouponListPaging& paging() const { return paging_; }
    bool isLoading() const { return isLoading_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

private:
    void load(CouponListPaging::Ticket ticket);
    void dropRequest();

    int32_t listType_ = 0;
    Value dataSource_;
    CouponListPaging paging_;
    bool isLoading_ = false;
    std::shared_ptr<KZRequestOperation> requestOperation_;
    std::shared_ptr<UITableView> tableView_;
};
