#pragma once

#include <string>
#include <vector>

#include "common/MoneyAmount.h"
#include "platform/foundation/NSObjCRuntime.h"

// What an opener hands the cashier of one payment (CashViewController_iPhone, found by that name)
// before pushing it: order confirmation after a submission or a coupon purchase, the order list, the
// order detail. The cashier adopts it with its own setters.
class CashierScreen {
public:
    virtual ~CashierScreen() = default;

    // Sent as "order_no": the order's number; several orders of the list paid together are their ids
    // joined by "_".
    virtual void setOrderId(const std::string& orderId) = 0;
    // Sent as "sub_order_no" when not empty.
    virtual void setSubOrderId(const std::string& subOrderId) = 0;
    // The amount due, shown at the bottom.
    virtual void setTotalAmount(const MoneyAmount& totalAmount) = 0;
    virtual void setIsOverSeasOrder(bool isOverSeasOrder) = 0;
    // 0 goods order (the default), 1 coupon order.
    virtual void setOrderType(NSInteger orderType) = 0;
    // 1 when several orders of the list are paid together.
    virtual void setIsBatch(NSInteger isBatch) = 0;
    // The "order_id" of every order this payment pays. A payment client's word is not proof of
    // payment: a goods order counts as paid once the server reads each of these orders as paid.
    virtual void setOrderIds(const std::vector<std::string>& orderIds) = 0;
};
