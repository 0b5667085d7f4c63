#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/BaseViewController_iPhone.h"
#include "common/ScreenRequests.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "stores/StoreListView_iPhoneDelegate.h"
#include "stores/StoreListViewController_iPhoneDelegate.h"

class NSTimer;
class UIButton;
class UILabel;
class UITableView;
class UITapGestureRecognizer;
class UIPanGestureRecognizer;
class NSIndexPath;

// Lets the user pick one store of the chain: the store located for the user's position, a grid of
// hot stores, and every store under its city, the cities filed under an A–Z and "#" strip at the
// right edge. A pick goes to the delegate, which closes the chooser; the chooser never closes itself
// on a pick. Leaving it by its back button after a sign-in that still lacks a store discards that
// session. Opened after such sign-ins and by the coupon screens, by name
// ("StoreListViewController_iPhone"). Made with make(); main thread only.
class StoreListViewController_iPhone : public BaseViewController_iPhone,
                                       public UITableViewDataSource,
                                       public UITableViewDelegate,
                                       public StoreListView_iPhoneDelegate {
public:
    static constexpr CGFloat kIndexViewWidth = 28;
    static constexpr CGFloat kIndexTitleHeight = 22;
    static constexpr CGFloat kTipSide = 50;
    static constexpr double kTipDuration = 2.0;
    static constexpr CGFloat kCityRowHeight = 44;
    static constexpr CGFloat kHeaderHeight = 30;
    // The sections before the cities': the located store and the hot stores.
    static constexpr NSInteger kLocatedSection = 0;
    static constexpr NSInteger kHotSection = 1;
    static constexpr NSInteger kFirstCitySection = 2;

    ~StoreListViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    std::shared_ptr<StoreListViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<StoreListViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    void refreshData();
    // The city records filed by the strip's keys; fills titleIndexList_ and dataSource_.
    void groupStoreList(const Value& cityGroups);
    // The record behind a row: the located store's list, the hot stores, a city, or a city's stores;
    // nil for a row past the data.
    Value cellDataForIndexPath(const NSIndexPath& indexPath) const;
    void reloadIndexView();
    void titleButtonAction(UIControl& sender);
    void indexGestureRecognizerAction(UIGestureRecognizer& recognizer);
    void userDefaultsDidChanged();
    // Leaving without a pick undoes a sign-in that still lacks its store.
    bool backButtonAction(UIControl* sender) override;

    // Table.
    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;

    void didSelectItemWithInfo(StoreListView_iPhone& view, const Value& storeInfo) override;
    // The strip's recognizers only while it has keys; every other one as the base screen says.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    // The located store, or the placeholder that picks nothing while there is none.
    static Value locatedStore();

    const std::vector<std::string>& titleIndexList() const { return titleIndexList_; }
    const Value& dataSource() const { return dataSource_; }
    const Value& hotStoresList() const { return hotStoresList_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& indexView() const { return indexView_; }
    const std::shared_ptr<UILabel>& tipLabel() const { return tipLabel_; }
    bool isObservingDefaults() const { return observingDefaults_; }

private:
    std::string headerTitleForSection(NSInteger section) const;
    void hideTips();
    void cancelTipsHiding();
    void stopObservingDefaults();

    std::shared_ptr<UITableView> tableView_;
    std::vector<std::string> titleIndexList_;
    Value dataSource_ = Value::mutableArray();
    Value hotStoresList_ = Value::mutableArray();
    std::shared_ptr<UIView> indexView_;
    std::shared_ptr<UILabel> tipLabel_;
    std::shared_ptr<UITapGestureRecognizer> indexTapRecognizer_;
    std::shared_ptr<UIPanGestureRecognizer> indexPanRecognizer_;
    std::shared_ptr<NSTimer> hideTipsTimer_;
    std::weak_ptr<StoreListViewController_iPhoneDelegate> delegate_;
    bool observingDefaults_ = false;
    // What the screen asked for itself: whatever is still out ends when the screen goes.
    ScreenRequests requests_;
};
