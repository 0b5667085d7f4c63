#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/MoneyAmount.h"
#include "common/OrderListScreen.h"
#include "orders/OrderSummaryTableViewCell_iPhoneDelegate.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

struct NSNotification;
class UIButton;
class UITableView;
class UIView;

// The signed-in member's orders of one state, ten a page, with pull-down refresh and the next page
// asked for well before the end. Each order is a section: the shop and the state, up to four goods
// rows (the fourth a row of pictures for five goods or more) and the total with the buttons of the
// order's status. From here orders are opened, paid one at a time or several together (ticked in
// the "to pay" list), cancelled, confirmed, deleted and traced. An order held by the app's record of
// client-paid orders is offered for payment neither by its row nor for paying together.
//
// A change of the orders anywhere only marks the list; it loads again when it is next shown. The
// order detail, the cashiers, the web page and the cart are opened by their class names. Made with
// make(); main thread only.
class OrdersViewController_iPhone : public BaseViewController_iPhone,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public KZScrollViewDelegate,
                                    public OrderSummaryTableViewCell_iPhoneDelegate,
                                    public OrderListScreen {
public:
    static constexpr NSInteger kPageSize = 10;
    // The next page is asked for this many table heights before the end.
    static constexpr CGFloat kShowMoreAhead = 2.5;
    static constexpr CGFloat kBarHeight = 49;
    static constexpr CGFloat kHeaderRowHeight = 44;
    static constexpr CGFloat kGoodsRowHeight = 80;
    static constexpr CGFloat kSectionGap = 8;
    static constexpr CGFloat kNothing = 0.01;
    static constexpr double kBarAnimationDuration = 0.23;
    // The alerts that confirm an action, told apart by tag.
    static constexpr NSInteger kConfirmAlertTag = 80;
    static constexpr NSInteger kCancelAlertTag = 90;
    static constexpr NSInteger kDeleteAlertTag = 100;
    // The parts of a header row.
    static constexpr NSInteger kTickTag = 1001;
    static constexpr NSInteger kShopIconTag = 1002;
    static constexpr NSInteger kShopNameTag = 1003;
    static constexpr NSInteger kStateTag = 1004;

    ~OrdersViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The state filter ("order_status" of the list request); setting it titles the screen and loads
    // nothing.
    NSInteger state() const { return state_; }
    void setState(NSInteger state) override;
    // 0 online, 1 store orders: selects one of the segment pair, which the screen never shows.
    NSInteger sourceOrder() const { return sourceOrder_; }
    void setSourceOrder(NSInteger sourceOrder);

    // The first page again, unless a page is on its way.
    void refreshData() override;
    // The page pageIndex.
    void loadData();
    // The bottom bar rises while orders are ticked and goes below the view when none is.
    void layoutOperationContainer();
    // Any change of orders: the list loads again when it is next shown.
    void ordersDidChange(const NSNotification& notification);

    bool backButtonAction(UIControl* sender) override;
    void lookAroundButtonAction(UIControl& sender);
    void chooseButtonAction(UIControl& sender);
    void batchedPayButtonAction(UIControl& sender);
    void orderButtonAction(UIControl& sender);

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidShowMore(UIScrollView& scrollView) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& scrollView) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

    void orderSummaryTableViewCellDidCancel(OrderSummaryTableViewCell_iPhone& cell) override;
    void orderSummaryTableViewCellDidPay(OrderSummaryTableViewCell_iPhone& cell) override;
    void orderSummaryTableViewCellDidViewLogistics(OrderSummaryTableViewCell_iPhone& cell) override;
    void orderSummaryTableViewCellDidConfirm(OrderSummaryTableViewCell_iPhone& cell) override;
    void orderSummaryTableViewCellDidDelete(OrderSummaryTableViewCell_iPhone& cell) override;
    void orderSummaryTableViewCellDidRepurchase(OrderSummaryTableViewCell_iPhone& cell) override;

    // A confirmed cancel (tag 90), receipt (80) or delete (100) of the order the alert carries.
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    // What the screen holds, for whoever checks it.
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const Value& dataSource() const { return dataSource_; }
    const Value& selectedOrdersList() const { return selectedOrdersList_; }
    const std::shared_ptr<UIView>& operationContainer() const { return operationContainer_; }
    const std::shared_ptr<UIButton>& batchedPayButton() const { return batchedPayButton_; }
    const std::shared_ptr<UIButton>& theOnlineOrderButton() const { return theOnlineOrderButton_; }
    const std::shared_ptr<UIButton>& storesTheOrderButton() const { return storesTheOrderButton_; }
    bool isLoading() const { return isLoading_; }
    bool isNeedRefresh() const { return isNeedRefresh_; }
    NSUInteger pageIndex() const { return pageIndex_; }

    // The rows of an order with this many goods: the header, the goods (a picture row from the
    // fourth on when there are five or more) and the summary.
    static NSInteger rowCountForGoodsCount(NSInteger goodsCount);

private:
    // What the cashier is handed for paying one order or several together.
    struct Payment {
        NSInteger isBatch = 0;
        std::string orderId;
        std::string subOrderId;
        bool isOverSeasOrder = false;
        MoneyAmount totalAmount;
        std::vector<std::string> orderIds;
    };

    Value orderAt(NSInteger section) const;
    // The order whose summary row this is; nil when the row is no longer in the table.
    Value orderOfCell(OrderSummaryTableViewCell_iPhone& cell);
    // The listed order of that id; nil when none is.
    Value orderWithId(const std::string& orderId) const;
    static NSInteger deliveryStatusOf(const Value& order);
    // A client reported the order paid and the service has not read it so yet.
    static bool isPaymentBeingConfirmed(const Value& order);
    // Whether the order may be ticked for paying together.
    bool isTickable(const Value& order) const;
    // The order can no longer be paid from what the list shows: said so, and the list drawn afresh.
    void refuseRepeatedPayment();
    std::shared_ptr<UITableViewCell> headerCell(UITableView& tableView, const Value& order);
    std::shared_ptr<UIView> emptyStateView(CGFloat height);
    void finishPage(bool succeeded);
    void openOrderDetail(const Value& order);
    void openLogistics(const Value& order);
    void confirmAction(const Value& order, NSInteger tag, const std::string& messageKey);
    // The payment check of the ids, then the cashier (or, for several overseas orders, the split
    // cashier with these records).
    void verifyAndPay(const std::string& ids, Payment payment, const Value& splitOrders);
    void pushCashier(const Payment& payment);
    void presentSplitCashier(const Value& orders);
    void pushScreen(const std::shared_ptr<UIViewController>& screen);
    void goToShoppingCart();

    std::shared_ptr<UITableView> tableView_;
    Value dataSource_;
    Value selectedOrdersList_;
    std::shared_ptr<UIView> operationContainer_;
    std::shared_ptr<UIButton> batchedPayButton_;
    std::shared_ptr<UIButton> theOnlineOrderButton_;
    std::shared_ptr<UIButton> storesTheOrderButton_;
    NSInteger state_ = 0;
    NSInteger sourceOrder_ = 0;
    bool isLoading_ = false;
    bool isNeedRefresh_ = false;
    NSUInteger pageIndex_ = 0;
    bool observing_ = false;
};
