#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/OrderDetailScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "orders/PickerSheetViewDelegate.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class CountdownView_iPhone;
struct NSNotification;
class UIButton;
class UITableView;
class UIView;

// One order of the signed-in member: its state, the latest logistics event, the address or pickup
// point, the shop and goods, the costs, the delivery way, the invoice, the store's telephone for an
// order of the quick-delivery mode, and the order's history. A bar under the list holds the buttons
// of the state (cancel and pay, tracking, confirm receipt, delete); a completed mall order offers a
// refund on its last goods row.
//
// An order waiting for payment counts the time left to pay in the first section's header; when it
// runs out the order is told to have changed. While the app's record of client-paid orders holds the
// order, the header says that the payment is being confirmed in place of the count, and the bar
// offers no payment. A store order waiting for payment lets the user choose its delivery day and
// two-hour slot again, and asks for it by itself while the server says the chosen time no longer
// stands (payment waits until then).
//
// It loads again when it hears that this order changed (the change notification with the order's id
// as a number in its userInfo). The cashier, the refund screen, goods detail, the web page and the
// cart are opened by their class names. Made with make(); main thread only.
//
// The screen, its table and its reply handling live here; the bar and its actions in
// OrderDetailViewController_iPhone+Actions.cpp; the countdown and the delivery time in
// OrderDetailViewController_iPhone+DeliveryTime.cpp.
class OrderDetailViewController_iPhone : public BaseViewController_iPhone,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate,
                                         public PickerSheetViewDelegate,
                                         public OrderDetailScreen {
public:
    static constexpr CGFloat kBarHeight = 49;
    static constexpr CGFloat kCountdownHeaderHeight = 36;
    static constexpr CGFloat kSectionGap = 8;
    static constexpr CGFloat kNothing = 0.01;
    static constexpr CGFloat kRowHeight = 50;
    static constexpr CGFloat kRefundRoom = 40;
    // Cancel, pay… and the follow-up of a successful change.
    static constexpr double kFollowUpDelay = 2;
    static constexpr NSInteger kConfirmAlertTag = 80;
    static constexpr NSInteger kCancelAlertTag = 90;
    static constexpr NSInteger kDeleteAlertTag = 100;
    static constexpr NSInteger kCallAlertTag = 110;
    static constexpr NSInteger kStateSection = 0;
    static constexpr NSInteger kLogisticsSection = 1;
    static constexpr NSInteger kAddressSection = 2;
    static constexpr NSInteger kOrderSection = 3;

    ~OrderDetailViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const std::string& orderId() const { return orderId_; }
    void setOrderId(const std::string& orderId) override { orderId_ = orderId; }

    // Asks for the order; the reply replaces the record as a whole.
    void refreshData();
    // A change of this order (its id as a number) loads it again; any other is not this screen's.
    void ordersDidChange(const NSNotification& notification);
    // The address row's text and the history row's text of the record.
    std::string addressStrings() const;
    std::string orderHistoryState() const;

    // The bar and its actions (+Actions).
    void updateTotalPriceAndButtons();
    void cancelButtonAction(UIControl& sender);
    void payButtonAction(UIControl& sender);
    void logisticsButtonAction(UIControl& sender);
    void confirmButtonAction(UIControl& sender);
    void deleteButtonAction(UIControl& sender);
    void refundButtonAction(UIControl& sender);
    void callButtonAction(UIControl& sender);
    // No control starts this one.
    void repurchaseButtonAction(UIControl& sender);
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    bool backButtonAction(UIControl* sender) override;

    // The payment countdown and the delivery time (+DeliveryTime).
    // The offer at the time t: the labels of the three days offered, and the slots still open on the
    // first of them.
    Value tavioSelectDaysAndTimes(double t) const;
    void showTavioDeliveryTimePickerView();
    void PickerSheetViewDidDismiss(PickerSheetView& sheet) override;
    void didSelectRowAtPickerView(PickerSheetView& sheet, const std::vector<std::string>& selection) override;
    // The slot s of the day d offered when the picker opened, stored and sent.
    void updateTavioDeliveryTime(int64_t slotIndex, int64_t dayIndex);

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    // What the screen holds, for whoever checks it.
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const Value& orderInfo() const { return orderInfo_; }
    const std::shared_ptr<UIButton>& refundButton() const { return refundButton_; }
    const std::shared_ptr<UIView>& operationContainer() const { return operationContainer_; }
    bool isTavioOrder() const { return isTavioOrder_; }
    const std::shared_ptr<UIButton>& tipButton() const { return tipButton_; }
    const std::shared_ptr<CountdownView_iPhone>& countdownView() const { return countdownView_; }
    const std::optional<NSDate>& tavioDeliveryDate() const { return tavioDeliveryDate_; }
    int64_t tavioStartHour() const { return tavioStartHour_; }
    int64_t tavioEndHour() const { return tavioEndHour_; }
    int64_t tavioDayIndex() const { return tavioDayIndex_; }
    int64_t tavioTimeIndex() const { return tavioTimeIndex_; }
    double currentTimeInterval() const { return currentTimeInterval_; }
    int64_t orderDeliveryStatus() const { return orderDeliveryStatus_; }
    const std::string& serviceTelephone() const { return serviceTelephone_; }

private:
    NSInteger orderStatus() const;
    std::vector<Value> goods() const;
    bool hasRecord() const { return static_cast<bool>(orderInfo_); }
    // The row index of section 3 that each part takes.
    NSInteger costRow() const;
    bool hasCallRow() const;
    bool isLastMallGoodsRow(NSInteger row) const;
    void handleReply(const Value& reply);
    std::shared_ptr<UIView> noNetworkView(CGFloat height);
    std::shared_ptr<UITableViewCell> baseCell(UITableView& tableView, const std::string& identifier,
                                              UITableViewCellStyle style);
    std::shared_ptr<UITableViewCell> stateCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> logisticsCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> addressCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> shopCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> goodsCell(UITableView& tableView, NSInteger row);
    std::shared_ptr<UITableViewCell> costCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> deliveryCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> invoiceCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> callCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> historyCell(UITableView& tableView);
    std::string deliveryText() const;
    void openLogistics();
    void pushScreen(const std::shared_ptr<UIViewController>& screen);
    void confirmAction(NSInteger tag, const std::string& messageKey);
    void runConfirmedAction(NSInteger tag);
    // The countdown in the header of the first section, made for the record when there is none.
    void placeCountdown(UIView& header);
    void dropCountdown();

    std::shared_ptr<UITableView> tableView_;
    Value orderInfo_;
    std::shared_ptr<UIButton> refundButton_;
    std::shared_ptr<UIView> operationContainer_;
    bool isTavioOrder_ = false;
    std::shared_ptr<UIButton> tipButton_;
    std::shared_ptr<CountdownView_iPhone> countdownView_;
    std::optional<NSDate> tavioDeliveryDate_;
    int64_t tavioStartHour_ = 0;
    int64_t tavioEndHour_ = 0;
    int64_t tavioDayIndex_ = 0;
    int64_t tavioTimeIndex_ = 0;
    double currentTimeInterval_ = 0;
    int64_t orderDeliveryStatus_ = 1;
    // A client reported the order paid, and the service still reads it as waiting for payment.
    bool paymentBeingConfirmed_ = false;
    std::string serviceTelephone_;
    std::string orderId_;
    bool observing_ = false;
};
