#pragma once

#include <memory>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/ScreenRequests.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

struct NSNotification;
class UITableView;

// The second tab of the queueing section: the member's queue numbers, one ticket each, newest as the
// service orders them. It loads when first shown, when pulled down and whenever a number was taken or
// given back; a ticket's button gives its number back after a confirmation. Made with make(); main
// thread only.
class MyQueueViewController_iPhone : public BaseViewController_iPhone,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate,
                                     public KZScrollViewDelegate {
public:
    static constexpr CGFloat kHeaderHeight = 8;
    // The confirmation of a number given back.
    static constexpr NSInteger kCancelAlertTag = 4301;

    ~MyQueueViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    // The member's numbers, unless a load runs, nobody is signed in or the session has no mobile number.
    void refreshData();
    void queueOrdersDidChangeNotification(const NSNotification& notification);
    // The ticket's button: its tag is the row.
    void cancelButtonAction(UIControl& sender);
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    void cancelQueueRequest(const Value& record);
    // The restaurants' tab.
    void takeNumberAction(UIControl& sender);
    // Pops the whole queueing section.
    bool backButtonAction(UIControl* sender) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return isLoading_; }
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

    const Value& dataSource() const { return dataSource_; }
    bool isLoading() const { return isLoading_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

private:
    std::shared_ptr<UIView> emptyStateView();

    Value dataSource_ = Value::mutableArray();
    bool isLoading_ = false;
    bool pulling_ = false;   // a pull-down asked for the load, so its header waits for the end
    bool observing_ = false;
    std::shared_ptr<UITableView> tableView_;
    // What the screen asked for itself: whatever is still out ends when the screen goes.
    ScreenRequests requests_;
};
