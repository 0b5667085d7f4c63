#pragma once

#include <memory>
#include <optional>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/ScreenRequests.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class UITableView;

// The prizes the member has won on lottery wheels, one section each, refreshed by pulling down; a
// prize opens its detail. Opened by the wheel. Opened by name ("MyPrizesViewController_iPhone").
// Made with make(); main thread only.
class MyPrizesViewController_iPhone : public BaseViewController_iPhone,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate,
                                      public KZScrollViewDelegate {
public:
    ~MyPrizesViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    // Nothing while a request runs.
    void refreshData();
    bool backButtonAction(UIControl* sender) override;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return isLoading_; }
    void scrollViewDidRefresh(UIScrollView& scrollView) override;

    const Value& dataSource() const { return dataSource_; }
    bool isLoading() const { return isLoading_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

private:
    NSInteger prizeCount() const;

    Value dataSource_;
    bool isLoading_ = false;
    std::shared_ptr<UITableView> tableView_;
    // What the screen asked for itself: whatever is still out ends when the screen goes.
    ScreenRequests requests_;
};
