#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "common/BaseViewController_iPhone.h"
#include "common/ScreenRequests.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class UITableView;

// One won prize: its summary (opening the goods or coupon it stands for), the award code to show at
// the counter or, once received, when and where, and a row that opens its wheel again. Opened by the
// prize list and the wheel's result with the draw's id. Opened by name
// ("PrizeDetailViewController_iPhone"). Made with make(); main thread only.
class PrizeDetailViewController_iPhone : public BaseViewController_iPhone,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate {
public:
    ~PrizeDetailViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    int64_t logId() const { return logId_; }
    void setLogId(int64_t logId) { logId_ = logId; }

    void refreshData();
    bool backButtonAction(UIControl* sender) override;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const Value& prizeInfo() const { return prizeInfo_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

private:
    void openPrize();
    void openActivity();

    int64_t logId_ = 0;
    Value prizeInfo_;
    std::shared_ptr<UITableView> tableView_;
    // What the screen asked for itself: whatever is still out ends when the screen goes.
    ScreenRequests requests_;
};
