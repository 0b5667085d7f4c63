#pragma once

#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class UITableView;

// The signed-in member's message box: pages of ten messages in the server's order, one section each.
// A tap marks a message read at once and opens the coupon it is about; a swipe deletes one; the bar
// button clears them all. Read and delete replies post "userMessagesDidChangeNotificationName" for the
// badges. Rebuilt from the first page at every appearance; signed out, it offers the login. Opened by
// name ("MessageListViewController_iPhone"). Made with make(); main thread only.
class MessageListViewController_iPhone : public BaseViewController_iPhone,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate,
                                         public KZScrollViewDelegate {
public:
    static constexpr NSInteger kPageSize = 10;
    static constexpr CGFloat kRowHeight = 70;
    static constexpr NSInteger kClearAllAlertTag = 1310;

    ~MessageListViewController_iPhone() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void refreshData();
    void loadData();
    void readMessage(const Value& messageId);
    void deleteMessage(const Value& messageId);
    void deleteAllMessage();
    std::shared_ptr<UIView> noMessageView();
    std::shared_ptr<UIView> noLoginView();
    void showClearAllButton(bool show);
    void clearButtonAction(UIControl& sender);
    void loginButtonAction(UIControl& sender);
    bool backButtonAction(UIControl* sender) override;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<bool> canEditRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style, const NSIndexPath& indexPath) override;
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

    // The swipe back begins only on the left half of the table, which leaves the right half to the
    // rows' swipe to delete.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const Value& dataSource() const { return dataSource_; }
    NSUInteger pageIndex() const { return pageIndex_; }
    bool isLoading() const { return isLoading_; }

private:
    void pageFailed(NSUInteger requested);
    void completeRefresh(NSUInteger requested);
    void showEmptyState();

    std::shared_ptr<UITableView> tableView_;
    Value dataSource_ = Value::mutableArray();
    NSUInteger pageIndex_ = 0;
    bool isLoading_ = false;
};
