#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "app/CouponListTypeScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "coupons/CouponPageLoader.h"
#include "coupons/CouponTabControls.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class UIButton;
class UITableView;

// The member's own coupons in three tabs, one per source: Store ("offline"), Nearby ("shanghu") and
// Online ("online"). Each tab keeps its state filter (unused, used, expired and, on Store, refunded),
// its paged list, its paging and its list end, and the number of its coupons about to expire, which a
// header button leads to. A tab is loaded when first shown and kept until a refresh (pull-down, a
// filter, Reload or the coupon notification). Opened by name ("MyCouponListViewController_iPhone").
// Made with make(); main thread only.
class MyCouponListViewController_iPhone : public BaseViewController_iPhone,
                                          public UITableViewDataSource,
                                          public UITableViewDelegate,
                                          public KZScrollViewDelegate,
                                          public CouponListTypeScreen {
public:
    static constexpr NSInteger kFilterTagBase = 1200;
    static constexpr NSInteger kFilterSeparatorTag = 1111;
    static constexpr CGFloat kFilterBarHeight = 44;
    static constexpr CGFloat kRowHeight = 150;
    static constexpr CGFloat kWillInvalidHeaderHeight = 46;

    // One tab's own state.
    struct TabState {
        Value dataSource;                  // nil until the tab was first loaded
        int64_t categoryIndex = 0;         // the chosen filter
        int64_t timeoutingCount = 0;       // coupons about to expire, from the tab's last reply
        std::shared_ptr<CouponPageLoader> loader;   // made with the screen
        bool showsNoMore = false;          // the tab's list has ended
    };

    ~MyCouponListViewController_iPhone() override;
    void init() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The tab to open on (0 Store, 1 Nearby, 2 Online), set before the view loads.
    int32_t listType() const { return listType_; }
    void setListType(int64_t listType) override { listType_ = static_cast<int32_t>(listType); }

    void refreshData();
    void loadData();
    void couponDidChanged();

    void couponButtonAction(UIControl& sender);
    void categoryButtonAction(UIControl& sender);
    void addButtonAction(UIControl& sender);
    void searchButtonAction(UIControl& sender);
    void willInvalidButtonAction(UIControl& sender);
    void changeRightNavigationItems();

    // The list type a tab's filter sends: "all", "used", "timeout", "refund" (Store and Nearby) or
    // "valid", "used", "expired" (Online); empty for a filter the tab has not.
    static std::string filterValue(NSInteger tab, int64_t categoryIndex);
    static std::string couponSource(NSInteger tab);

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
    // The shown tab's own pages, and a pull of any tab: its header is in refresh until its page.
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override {
        return isLoading() || controls_.isRefreshing();
    }

    const TabState& tabState(NSInteger tab) const { return tabs_[static_cast<size_t>(tab)]; }
    const Value& shopDataSource() const { return tabs_[0].dataSource; }
    const Value& nearbyDataSource() const { return tabs_[1].dataSource; }
    const Value& onlineDataSource() const { return tabs_[2].dataSource; }
    bool isLoading() const { return shownTab() && shownTab()->loader->isLoading(); }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& filterBar() const { return filterBar_; }
    const std::array<std::shared_ptr<UIButton>, 3>& tabButtons() const { return tabButtons_; }
    const std::array<std::shared_ptr<UIButton>, 4>& filterButtons() const { return filterButtons_; }

private:
    bool isShownTab() const { return listType_ >= 0 && listType_ <= 2; }
    TabState* shownTab() { return isShownTab() ? &tabs_[static_cast<size_t>(listType_)] : nullptr; }
    const TabState* shownTab() const { return isShownTab() ? &tabs_[static_cast<size_t>(listType_)] : nullptr; }
    NSUInteger shownCount() const;
    void selectTab(NSInteger tab);
    void layoutFilterButtons();
    // The table's pull-up switch and list end as the shown tab left them.
    void applyTabPaging();
    bool sendPage(NSInteger tab, NSInteger page, CouponPageLoader::ResponseBlock response,
                  CouponPageLoader::FailureBlock failure);
    // The tab's latest request answered, or failed.
    void handleReply(NSInteger tab, CouponPageLoader::Ticket ticket, const Value& reply);
    void pageFailed(NSInteger tab);
    // The tab's rows were of another filter than the one chosen: they go.
    void dropList(NSInteger tab);

    int32_t listType_ = 0;
    std::array<TabState, 3> tabs_;
    // The table's header and footer are shared by the tabs: each ends with the load it started.
    CouponTabControls controls_;
    bool observing_ = false;
    std::shared_ptr<UIView> titleView_;
    std::array<std::shared_ptr<UIButton>, 3> tabButtons_;
    std::shared_ptr<UIView> filterBar_;
    std::array<std::shared_ptr<UIButton>, 4> filterButtons_;
    std::shared_ptr<UITableView> tableView_;
};
