#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/BaseViewController_iPhone.h"
#include "common/SplitCashierScreen.h"
#include "orders/CashPayment.h"
#include "platform/clients/UPPayPluginDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class PaymentConfirmation;
class UIButton;
class UIImageView;
class UINavigationController;
class UITableView;

// The cashier of an order the server split into several, each paid on its own: a red header with the
// close button, one payment way chosen for all of them, and a pay button per order. Once a client
// reports an order paid, it goes to the app's record of client-paid orders and its button is disabled
// while that record holds it; the order counts as paid once the server reads it so. Each but the last
// brings an alert naming it, and the last leads to the payment success page on the navigation stack
// that presented this screen; an order the server has not read as paid after its rounds is said to be
// being confirmed, and its detail takes this screen's place. Presented modally; the close button
// dismisses it. Made with make(); main thread only.
class CashOrdersViewController_iPhone : public BaseViewController_iPhone,
                                        public SplitCashierScreen,
                                        public UITableViewDataSource,
                                        public UITableViewDelegate,
                                        public UPPayPluginDelegate {
public:
    static constexpr const char* kOrderNoCellIdentifier = "cashOrderNoCellIdentifier";
    static constexpr const char* kOrderInfoCellIdentifier = "cashOrderInfoCellIdentifier";
    static constexpr CGFloat kPanelHeight = 120;
    static constexpr CGFloat kWayButtonSize = 70;

    ~CashOrdersViewController_iPhone() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    const Value& orderList() const { return orderList_; }
    // A copy is kept: the opener's selection may change afterwards.
    void setOrderList(const Value& orderList) override { orderList_ = orderList.copy(); }

    // The header's height on this system: 140 from 6.0 on, 120 before.
    static CGFloat headerHeight();
    // Whether an order record is overseas: its "merchant_type", else its "source", in any case, is
    // "hwht" or "ht_hw".
    static bool isOverSeasOrder(const Value& order);

    void closeButtonAction(UIControl& sender);
    void alipayButtonAction(UIControl& sender);
    void wechatButtonAction(UIControl& sender);
    void unionPayButtonAction(UIControl& sender);
    // The sender's tag is the order's index in the list.
    void purchaseButtonAction(UIControl& sender);
    void payWithOrderInfo(const Value& orderInfo);
    // A client reported the order being paid taken: the success event, then, once the server agrees,
    // the alert or the success page, and the notification.
    void paySucceed();
    void payWithWechatDidFinish(const NSNotification& notification);
    void UPPayPluginResult(const std::string& result) override;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIButton>& alipayButton() const { return alipayButton_; }
    const std::shared_ptr<UIButton>& wechatButton() const { return wechatButton_; }
    const std::shared_ptr<UIButton>& unionPayButton() const { return unionPayButton_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    const std::shared_ptr<UIImageView>& selectTagView() const { return selectTagView_; }
    const std::vector<std::string>& completedOrderIdList() const { return completedOrderIdList_; }
    NSInteger currentPayWay() const { return currentPayWay_; }
    bool isConfirmingPayment() const { return confirmation_ != nullptr; }

private:
    void chooseWay(NSInteger payWay);
    void layoutWayButtons();
    void paymentDidEnd(CashPayment::Outcome outcome);
    // Paid on this screen by the server's reading, or held by the app's record of client-paid orders.
    bool isPaid(const std::string& subOrderNo, const std::string& orderId) const;
    void orderWasPaid(const std::string& subOrderNo);
    void paymentIsBeingConfirmed(const std::string& orderId);
    std::shared_ptr<UINavigationController> presentingNavigation() const;
    void showPaidAlert(const std::string& paidOrderNo);
    void showSuccessPage();

    Value orderList_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> headerView_;
    std::shared_ptr<UIView> panelView_;
    std::shared_ptr<UIButton> closeButton_;
    std::shared_ptr<UIButton> alipayButton_;
    std::shared_ptr<UIButton> wechatButton_;
    std::shared_ptr<UIButton> unionPayButton_;
    std::shared_ptr<UIImageView> selectTagView_;
    std::vector<std::string> completedOrderIdList_;
    std::string currenPayOrderNo_;
    // The order whose payment went to a client: its number, its "order_id" (which the server is asked
    // about) and whether it is overseas.
    std::string paymentOrderNo_;
    std::string paymentOrderId_;
    bool paymentIsOverSeas_ = false;
    std::string tipsContent_;
    NSInteger currentPayWay_ = CashPayment::kPayWayAlipay;
    bool isOverSeasOrder_ = false;
    uint64_t requestSerial_ = 0;
    NSInteger requestedPayWay_ = 0;
    std::unique_ptr<CashPayment> payment_;
    std::shared_ptr<PaymentConfirmation> confirmation_;
};
