#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/BaseViewController_iPhone.h"
#include "common/CashierScreen.h"
#include "common/MoneyAmount.h"
#include "common/WebViewController_iPhoneDelegate.h"
#include "orders/CashPayment.h"
#include "platform/clients/UPPayPluginDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class PaymentConfirmation;
class UILabel;
class UITableView;

// The cashier: the amount due and the payment ways (WeChat Pay while WeChat is there, Alipay,
// UnionPay). A tap on a way asks the server for that way's payment parameters ("order/pay") and hands
// them to the way's client. Once a client reports success the order is never offered for payment
// here again, and it goes to the app's record of client-paid orders, so that no cashier offers an
// order held there. A goods order then counts as paid once the server reads its orders as paid (the
// client's word alone is not enough) and the payment success page takes the cashier's place; when the
// server has not read it so after its rounds, the cashier says the payment is being confirmed and
// gives way to the order's detail. A coupon order leads to the user's coupons. Pushed by order
// confirmation, the order list and the order detail; the back button pops it. Made with make(); main
// thread only.
class CashViewController_iPhone : public BaseViewController_iPhone,
                                  public CashierScreen,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public UPPayPluginDelegate,
                                  public WebViewController_iPhoneDelegate {
public:
    static constexpr const char* kCellIdentifier = "cashCellIdentifier";
    static constexpr CGFloat kRowHeight = 55;
    static constexpr CGFloat kBarHeight = 44;

    ~CashViewController_iPhone() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // What the opener hands over.
    const std::string& orderId() const { return orderId_; }
    void setOrderId(const std::string& orderId) override { orderId_ = orderId; }
    const std::string& subOrderId() const { return subOrderId_; }
    void setSubOrderId(const std::string& subOrderId) override { subOrderId_ = subOrderId; }
    const MoneyAmount& totalAmount() const { return totalAmount_; }
    void setTotalAmount(const MoneyAmount& totalAmount) override;
    bool isOverSeasOrder() const { return isOverSeasOrder_; }
    void setIsOverSeasOrder(bool isOverSeasOrder) override { isOverSeasOrder_ = isOverSeasOrder; }
    NSInteger orderType() const { return orderType_; }
    void setOrderType(NSInteger orderType) override { orderType_ = orderType; }
    NSInteger isBatch() const { return isBatch_; }
    void setIsBatch(NSInteger isBatch) override { isBatch_ = isBatch; }
    const std::vector<std::string>& orderIds() const { return orderIds_; }
    void setOrderIds(const std::vector<std::string>& orderIds) override { orderIds_ = orderIds; }

    // The signed Alipay order string of the payment parameters, for the overseas or the domestic
    // merchant account. The subject and the body go with a quote as the full-width quote and without
    // control characters; any other value that would break out of its quotes, or a signature that
    // could not be made, gives nothing.
    static std::optional<std::string> alipayOrderString(const Value& orderInfo, bool isOverSeas);
    // The order string before its signature, on the same terms.
    static std::optional<std::string> unsignedAlipayOrderString(const Value& orderInfo, bool isOverSeas);
    // "￥1,234.5": the amount rounded to cents, trailing zeros dropped, grouped in thousands.
    static std::string totalAmountText(const MoneyAmount& amount);
    // Whether the WeChat row is shown: WeChat is installed and supports the client, asked afresh.
    static bool isWechatEnabled();
    // The pay-way code of a row as the rows stand now.
    static NSInteger payWayForRow(NSInteger row);

    // Hands the parameters to the client of the pay way whose code went to the server.
    void payWithOrderInfo(const Value& orderInfo);
    // A client reported the payment taken: the success event, then the next screen once the server
    // agrees (goods orders), and the notifications.
    void paySucceed();
    void payWithWechatDidFinish(const NSNotification& notification);
    bool backButtonAction(UIControl* sender) override;

    void UPPayPluginResult(const std::string& result) override;
    // A web payment page's answers.
    std::optional<bool> shouldStartLoadWithUrl(WebViewController_iPhone& controller, const std::string& url) override;
    void didFailLoadWithError(WebViewController_iPhone& controller, const NSError& error) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& operationContainer() const { return operationContainer_; }
    const std::shared_ptr<UILabel>& totalLabel() const { return totalLabel_; }
    NSInteger currentSelectedIndex() const { return currentSelectedIndex_; }
    // The server is being asked whether the payment was taken.
    bool isConfirmingPayment() const { return confirmation_ != nullptr; }
    bool isPaidByClient() const { return paidByClient_; }

private:
    void requestPayment(NSInteger payWay);
    void paymentDidEnd(CashPayment::Outcome outcome);
    void confirmPayment(std::vector<std::string> orderIds);
    void showSuccessPage();
    // The server has not read the order as paid yet: its detail takes the cashier's place.
    void paymentIsBeingConfirmed(const std::string& orderId);
    void showCouponList();

    std::string orderId_;
    std::string subOrderId_;
    MoneyAmount totalAmount_;
    bool isOverSeasOrder_ = false;
    NSInteger orderType_ = 0;
    NSInteger isBatch_ = 0;
    std::vector<std::string> orderIds_;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> operationContainer_;
    std::shared_ptr<UILabel> totalLabel_;
    NSInteger currentSelectedIndex_ = 0;
    // The pay way whose parameters were asked for, and the request's number, so that only the latest
    // request's parameters start a client.
    NSInteger requestedPayWay_ = 0;
    uint64_t requestSerial_ = 0;
    std::unique_ptr<CashPayment> payment_;
    std::shared_ptr<PaymentConfirmation> confirmation_;
    // A client reported this cashier's payment taken.
    bool paidByClient_ = false;
};
