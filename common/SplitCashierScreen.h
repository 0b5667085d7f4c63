#pragma once

#include "platform/foundation/Value.h"

// What an opener hands the cashier of split orders (CashOrdersViewController_iPhone, found by that
// name) before presenting it: one record per order to pay, each with "order_no", "sub_order_no",
// "order_id", "merchant_type" or "source", "total_pay_amount" and "goods_quantity" or "goods". The
// cashier adopts it with its own setter.
class SplitCashierScreen {
public:
    virtual ~SplitCashierScreen() = default;

    virtual void setOrderList(const Value& orderList) = 0;
};
