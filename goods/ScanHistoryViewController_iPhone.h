#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "common/BaseViewController_iPhone.h"
#include "goods/ScanHistoryDao.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class UITableView;

// The signed-in member's earlier scans that led to a goods, latest first; a row opens its goods, the
// delete button clears the list after a confirmation. Opened from the scanner's history button. Made
// with make(); main thread only.
class ScanHistoryViewController_iPhone : public BaseViewController_iPhone,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate {
public:
    ~ScanHistoryViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    void refreshData();
    void deleteButtonAction(UIControl& sender);

    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::optional<ScanHistoryDao::Records>& records() const { return records_; }

private:
    static int64_t userId();
    bool hasRecords() const { return records_ && !records_->empty(); }

    std::shared_ptr<UITableView> tableView_;
    std::optional<ScanHistoryDao::Records> records_;
};
