#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/BaseViewController_iPhone.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class KZLabel;
class UITableView;

// How far the refund of a bought coupon has got: the amount, where the money goes and how long that
// takes, and the refund's three steps beside a progress track (reached steps red, the current one
// yellow, later ones grey). While the refund is between its first and last step, the current step
// offers to withdraw it. Pushed by the store coupon's detail with the order and the coupon code.
// Opened by name ("RefundDetailViewController_iPhone"). Made with make(); main thread only.
class RefundDetailViewController_iPhone : public BaseViewController_iPhone,
                                          public UITableViewDataSource,
                                          public UITableViewDelegate {
public:
    static constexpr NSInteger kStepCount = 3;
    static constexpr NSInteger kTrackPieceTag = 500;
    static constexpr NSInteger kTrackCircleTag = 503;
    static constexpr NSInteger kCancelAlertTag = 90;
    static constexpr CGFloat kTrackTop = 156;
    static constexpr CGSize kTrackSize{50, 220};

    ~RefundDetailViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    const std::string& orderId() const { return orderId_; }
    void setOrderId(const std::string& orderId) { orderId_ = orderId; }
    const std::string& couponCode() const { return couponCode_; }
    void setCouponCode(const std::string& couponCode) { couponCode_ = couponCode; }

    // Asks for the refund's progress; nothing without both the order and the code.
    void refreshData();
    // The refund help page.
    void helpButtonAction(UIControl& sender);
    // The withdraw button: asks whether to withdraw the refund.
    void cancleButtonAction(UIControl& sender);
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    // The amount as shown: rounded to cents, without trailing zero decimals ("12.5", "12", "1.01").
    static std::string amountText(const Value& amount);

    const Value& dataSource() const { return dataSource_; }
    int64_t currentRefundStep() const { return currentRefundStep_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& refundScheduleContainer() const { return refundScheduleContainer_; }
    const std::shared_ptr<KZLabel>& refundAmountLabel() const { return refundAmountLabel_; }
    const std::shared_ptr<KZLabel>& refundAcctountLabel() const { return refundAcctountLabel_; }
    const std::shared_ptr<KZLabel>& refundSpendTimeLaebl() const { return refundSpendTimeLaebl_; }

private:
    // The node of a step row; nil for a row past the reply's nodes.
    Value nodeAt(NSInteger row) const;
    void showRefundAmount();
    void drawRefundSchedule();
    void changeRefundScheduleStatus();
    std::shared_ptr<UITableViewCell> amountCell(UITableView& tableView, NSInteger row);
    void cancelRefund();

    std::string orderId_;
    std::string couponCode_;
    Value dataSource_;
    int64_t currentRefundStep_ = 0;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<KZLabel> refundAmountLabel_;
    std::shared_ptr<KZLabel> refundAcctountLabel_;
    std::shared_ptr<KZLabel> refundSpendTimeLaebl_;
    std::shared_ptr<UIView> refundScheduleContainer_;
};
