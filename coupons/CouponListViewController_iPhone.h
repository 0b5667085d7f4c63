#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/KZBannerViewDelegate.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/ScreenRequests.h"
#include "common/TouchBlock.h"
#include "coupons/CouponPageLoader.h"
#include "coupons/CouponTabControls.h"
#include "goods/FilterViewDelegate_iPhone.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "stores/StoreListViewController_iPhoneDelegate.h"

class FilterView_iPhone;
class KZBannerInfo;
class KZBannerView;
class UIButton;
class UITableView;

// The coupon tab: for one chosen store, the store's own coupons (Store, "offline"), those of the
// merchants in and around it (Nearby, "shanghu") and those of the online mall's shops (Online,
// "online"), each tab with its banners, a popularity or time sort, a category filter and its own
// paging. From a row the member takes a coupon (it flies to the my-coupons button), buys a paid one
// through order confirmation, or opens its detail or the shop's home. The store comes from the last
// one chosen here, else the nearest one; without either the store chooser opens by itself.
//
// Every touch block the screen begins is its own and ends on every path: a take's reply or failure,
// the store chooser's transitions after their second, a pull-down's reply, the screen going off screen
// or away. Opened by name ("CouponListViewController_iPhone"). Made with make(); main thread only.
class CouponListViewController_iPhone : public BaseViewController_iPhone,
                                        public UITableViewDataSource,
                                        public UITableViewDelegate,
                                        public KZScrollViewDelegate,
                                        public StoreListViewController_iPhoneDelegate,
                                        public FilterViewDelegate_iPhone,
                                        public KZBannerViewDelegate {
public:
    static constexpr NSInteger kStoreTab = 0;
    static constexpr NSInteger kNearbyTab = 1;
    static constexpr NSInteger kOnlineTab = 2;
    static constexpr NSInteger kHotButtonTag = 901;
    static constexpr NSInteger kTimeButtonTag = 902;
    static constexpr NSInteger kOperateButtonTagBase = 9000;
    static constexpr CGFloat kHeaderBarHeight = 40;
    static constexpr CGFloat kRowHeight = 150;
    static constexpr double kChooserWait = 1.0;
    static constexpr double kTransitionDuration = 0.5;
    static constexpr double kCouponButtonImageDelay = 2.0;

    // One tab's own state.
    struct TabState {
        Value couponList;                                      // nil until first loaded
        std::vector<std::shared_ptr<KZBannerInfo>> bannerList;
        Value categoryList = Value::mutableArray();
        Value filterList = Value::mutableArray();            // the Store tab's kind filters
        NSInteger sortState = 0;                             // 0 hot ↓, 1 hot ↑, 2 time ↓, 3 time ↑
        NSInteger categoryIndex = 0;
        NSInteger filterIndex = 0;
        std::shared_ptr<CouponPageLoader> loader;           // made with the screen
        bool showsNoMore = false;
    };

    ~CouponListViewController_iPhone() override;
    // The store last chosen here, else the nearest one.
    void init() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void refreshData();
    void loadData();
    void couponDidChanged();
    // A sign-in or a sign-out: the lists and the my-coupons mark are the member's, asked again.
    void memberDidChange();

    void tabButtonAction(UIControl& sender);
    void storeButtonAction(UIControl& sender);
    void sortButtonAction(UIControl& sender);
    void filterButtonAction(UIControl& sender);
    void operateButtonAction(UIControl& sender);
    void searchButtonAction(UIControl& sender);
    void myCouponButtonAction(UIControl& sender);
    // Back from the store chooser without a choice.
    void storeChooserCloseAction();
    // The my-coupons icon as stored, else asked of the server.
    void updateMyCouponButton();

    // While the keyboard is shown the table ends at its top.
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    void didSelectStoreWithInfo(StoreListViewController_iPhone& controller, const Value& storeInfo) override;
    void didSelectWithCategoryIndex(FilterView_iPhone& filterView, NSInteger categoryIndex, NSInteger filterIndex) override;
    void filterViewDidDismiss(FilterView_iPhone& filterView) override;
    void didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) override;

    static std::string couponSource(NSInteger tab);
    static std::string sortText(NSInteger sortState);

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidShowMore(UIScrollView& scrollView) override;
    // The shown tab's own pages, and a pull of any tab: its header is in refresh until its page.
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override {
        return isLoading() || controls_.isRefreshing();
    }

    NSInteger currentTab() const { return currentTab_; }
    const TabState& tabState(NSInteger tab) const { return tabs_[static_cast<size_t>(tab)]; }
    const Value& storeInfo() const { return storeInfo_; }
    bool isLoading() const { return tab().loader && tab().loader->isLoading(); }
    bool isBlockingTouches() const { return takeBlock_.isHeld() || chooserBlock_.isHeld() || refreshBlock_.isHeld(); }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& headerBar() const { return headerBar_; }
    const std::array<std::shared_ptr<UIButton>, 3>& tabButtons() const { return tabButtons_; }
    const std::shared_ptr<UIButton>& storeButton() const { return storeButton_; }
    const std::shared_ptr<UIButton>& hotButton() const { return hotButton_; }
    const std::shared_ptr<UIButton>& timeButton() const { return timeButton_; }
    const std::shared_ptr<UIButton>& filterButton() const { return filterButton_; }
    const std::vector<std::shared_ptr<UIView>>& sortSeparators() const { return sortSeparators_; }
    const std::shared_ptr<UIButton>& myCouponButton() const { return myCouponButton_; }
    const std::shared_ptr<KZBannerView>& bannerView() const { return bannerView_; }
    const std::shared_ptr<FilterView_iPhone>& filterView() const { return filterView_; }

private:
    TabState& tab() { return tabs_[static_cast<size_t>(currentTab_)]; }
    const TabState& tab() const { return tabs_[static_cast<size_t>(currentTab_)]; }
    std::string mallId() const;
    // The request of the tab's page; false when there is no store to ask about.
    bool sendPage(NSInteger tab, NSInteger page, CouponPageLoader::ResponseBlock response,
                  CouponPageLoader::FailureBlock failure);
    // The tab's latest request answered, or failed.
    void handleReply(NSInteger tab, CouponPageLoader::Ticket ticket, const Value& reply);
    void pageFailed(NSInteger tab);
    void finishLoad(NSInteger tab);
    // The tab's rows were of another sort, category or kind than the one chosen: they go.
    void dropList(NSInteger tab);
    // The lists were of another store or member: every tab's is emptied and asked again.
    void startListsOver();
    void applyBanners();
    void updateTableFooter();
    void changeRightItems();
    void layoutHeaderBar();
    void updateStoreButton();
    void updateSortArrows();
    void updateFilterButton(bool open);
    void openStoreChooser();
    void take(NSInteger row);
    void didTake();
    std::shared_ptr<UIWindow> applicationWindow() const;

    std::array<TabState, 3> tabs_;
    // The table's header and footer are shared by the tabs: each ends with the load it started.
    CouponTabControls controls_;
    NSInteger currentTab_ = kStoreTab;
    Value storeInfo_;
    bool observing_ = false;
    // The member whose coupon counts are on their way, if any.
    std::optional<int64_t> countsAskedFor_;

    std::shared_ptr<UIView> titleView_;
    std::array<std::shared_ptr<UIButton>, 3> tabButtons_;
    std::shared_ptr<UIButton> myCouponButton_;
    std::shared_ptr<UIView> headerBar_;
    std::shared_ptr<UIButton> storeButton_;
    std::shared_ptr<UIButton> hotButton_;
    std::shared_ptr<UIButton> timeButton_;
    std::shared_ptr<UIButton> filterButton_;
    std::vector<std::shared_ptr<UIView>> sortSeparators_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<KZBannerView> bannerView_;
    std::shared_ptr<FilterView_iPhone> filterView_;
    std::weak_ptr<UIViewController> storeChooser_;

    TouchBlock takeBlock_;
    TouchBlock chooserBlock_;
    TouchBlock refreshBlock_;
    // What the screen asked for itself: whatever is still out ends when the screen goes.
    ScreenRequests requests_;
};
